// Root water uptake through the hydraulic network of a plant's root system. Every node stands
// for the segment from it to the next node: water enters radially from the soil through the
// segment's radial conductance K, driven by the soil's head H at the root surface against the
// xylem potential x, and flows axially through the lateral conductance k from node to node to
// the collar, which is tied through Kc = 15 cm3/day/hPa to the collar potential psi_c. The model
// searches psi_c at which the total uptake sum K (H - x) meets the potential transpiration, and
// writes each segment's uptake, each node's xylem potential and psi_c into time tables. A head
// in cm counts as hPa (1 cm of water is 0.98 hPa), as the conductances were calibrated that way.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "FunctionLibrary/Atmosphere/TreeSystem.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/Prefetch.h"
#include "tools/Text.h"
#include "tools/Time.h"

namespace ostrel {
namespace {

/// The collar's conductance, also the cap and the default of every lateral conductance: the
/// xylem of a segment never conducts better than the link to the shoot.
constexpr double collarConductance = 15;  // cm3/day/hPa
/// The lowest lateral conductance used, cm3/day/hPa.
constexpr double leastLateral = 1e-6;
/// The driest collar potential searched, hPa.
constexpr double driestCollar = -15000;
/// Heads below this mark a node outside the soil (the soil model writes -1e8 cm).
constexpr double outsideSoil = -1e7;
/// A demand below this (cm3/day: a nanolitre a day, far below a seedling's) is met by nothing;
/// the search could not resolve much smaller ones against heads of hundreds of cm.
constexpr double negligibleDemand = 1e-9;

const Name hypocotyl("hypocotyl");
const Name primaryRoot("primaryRoot");
const Name dataPoints("dataPoints");

/// How many nodes ahead the loops over the network start fetching a node's objects, and then,
/// half as far ahead, what those objects point to: the model functions of its conductances and
/// the newest rows of its tables. They lie scattered through memory and each is read once a
/// solve: without this, the loops mostly wait for them. Fetching reads nothing of the model and
/// makes nothing.
constexpr std::size_t fetchAhead = 8;
constexpr std::size_t fetchPointedAhead = fetchAhead / 2;

/// Starts fetching where a table's next row will be written.
void fetchNewestRow(const OstrelTable<double>* table) {
    if (table) prefetch(table->getTable().newestSharedValue());
}

/// Starts fetching the model function of an object that has one, if it was made already.
void fetchFunction(const OstrelBase* object, bool dynamic) {
    if (dynamic) prefetchObject(static_cast<const OstrelDynamic*>(object)->madeRateCalculator());
}

/// The root of a node: node / "dataPoints" / root.
OstrelBase& rootOfNode(OstrelBase& node) { return *node.getParent(2); }

/// How many branch levels lie between a root and its plant.
int branchDepth(OstrelBase& root) {
    int depth = 0;
    for (OstrelBase* o = &root; o; o = o->getParent()) {
        if (o->getName() == "branches") ++depth;
        if (o->getName() == "plantPosition") break;
    }
    return depth;
}

class WaterUptakeDoussanModel final : public DerivativeBase {
public:
    explicit WaterUptakeDoussanModel(OstrelDynamic* owner)
        : DerivativeBase(owner),
          plant_(*owner->getParent()),
          demand_(child(child(child(plant_, "plantPosition"), "shoot"), "potentialTranspiration",
                        Unit("cm3"))),
          collarTable_(
              plant_.getChildren().existing(Name("waterPotentialAtTheCollar"), Unit("hPa"))) {
        Database::signalMeAboutNewObjects(owner);
        connectExisting();
        if (collarTable_) collarTable_->set(owner->getStartTime(), 0);
    }

    void addObject(OstrelBase* object) override {
        if (object->getName().compare(0, 9, "dataPoint") != 0) {
            msg::warning("WaterUptakeDoussanModel: Ignoring node with name " + object->getName());
            return;
        }
        if (findPlant(*object) != &plant_) return;   // a node of another plant's network
        if (joinedEarly_.erase(object) > 0) return;  // joined already, see connect()
        // Nodes made while an evaluation reads the model join when it has finished, so that
        // the assembly and the tables being written keep the nodes they began with.
        if (depth_ > 0) {
            pending_.push_back(object);
            recordAbsence(uptakeTable(*object));
            return;
        }
        connect(*object);
    }

    void calculate(Time t, double& value) override {
        // Nodes are made when their root is next asked, and the transpiration may ask for the
        // uptake before anything has asked the roots: a network without nodes first brings the
        // model up to t, so that it starts with the roots the plant has.
        if (nodes_.empty()) Database::updateAll(t);
        // The soil, stepped while the heads are read, may ask for the uptake again: only the
        // outermost evaluation lets the waiting nodes join.
        ++depth_;
        if (readings_.size() < static_cast<std::size_t>(depth_))
            readings_.push_back(std::make_unique<Readings>());
        evaluate(t, *readings_[static_cast<std::size_t>(depth_ - 1)], value);
        --depth_;
        // A waiting node takes no part in the solutions until it joins, and the soil may read
        // its uptake before that.
        if (depth_ > 0) {
            for (OstrelBase* node : pending_) recordAbsence(uptakeTable(*node));
        } else {
            connectPending();
        }
    }
    std::string getName() const override { return "waterUptakeDoussanModel"; }

private:
    struct Node {
        OstrelTable<double>* uptake;
        OstrelTable<double>* xylem;  // may be absent
        OstrelBase* lateral;         // absent for the hypocotyl's collar
        OstrelBase* radial;
        OstrelBase* head;
        // Only fetched ahead, never asked, and each may be absent: what the radial
        // conductance of the shipped templates reads of its segment, its surface and the
        // diameters at both ends.
        const OstrelBase* surface;
        const OstrelBase* diameter;
        const OstrelBase* followingDiameter;  // the diameter at the segment's far end
    };
    /// What one evaluation reads of the model, and the system it assembles from that. Reading a
    /// head can step the soil past t, and the soil's sink then asks for the uptake at the end of
    /// its step: an evaluation at that later time runs inside this one. Each evaluation under
    /// way therefore reads into its own set, so that the nested one cannot leave its
    /// conductances and heads in the rows of this one (a node born between the two times would
    /// take up water before its start). Kept between evaluations, so that they allocate nothing
    /// once the network has stopped growing.
    struct Readings {
        std::vector<double> H;  // cm, at the assembly
        std::vector<double> K;  // cm3/day/hPa
        std::vector<double> diagonal;
        std::vector<double> rhs;
        std::vector<double> edge;
    };

    /// Which of a node's objects have model functions, to fetch those ahead as well; kept
    /// beside the nodes, so that a node stays at eight words.
    static constexpr std::uint8_t radialMade = 1, lateralMade = 2, surfaceMade = 4,
                                  diameterMade = 8;

    /// The nodes of the plant that exist already, each after its neighbour: the hypocotyl from
    /// its last node, then every root from its first node, roots in order of branching.
    void connectExisting() {
        Database::Positions positions;
        Database::getAllPositions(positions);
        std::vector<OstrelBase*> roots;
        for (const auto& [where, node] : positions) {
            if (node->getName().compare(0, 9, "dataPoint") != 0) continue;
            if (findPlant(*node) != &plant_) continue;
            OstrelBase* root = &rootOfNode(*node);
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
        }
        auto rank = [](OstrelBase* root) {
            if (root->name() == hypocotyl) return -2;
            if (root->name() == primaryRoot) return -1;
            return branchDepth(*root);
        };
        std::stable_sort(roots.begin(), roots.end(),
                         [&](OstrelBase* a, OstrelBase* b) { return rank(a) < rank(b); });
        std::vector<OstrelBase*> nodes;
        for (OstrelBase* root : roots) {
            nodes.clear();
            root->getChildren().get(dataPoints, anyTime).getChildren().getAll(nodes);
            if (root->name() == hypocotyl) std::reverse(nodes.begin(), nodes.end());
            for (OstrelBase* node : nodes) addObject(node);
        }
    }

    /// Connects the nodes that waited for an evaluation to end. A node may hang on one that
    /// was made after it (a crown root's first node on a newer hypocotyl node), so a node whose
    /// neighbour is waiting too is connected after it.
    void connectPending() {
        std::vector<OstrelBase*> pending;
        pending.swap(pending_);
        auto waiting = [&](OstrelBase* node) {
            return node && !numbers_.contains(node) &&
                   std::find(pending.begin(), pending.end(), node) != pending.end();
        };
        std::vector<OstrelBase*> chain;
        for (OstrelBase* node : pending) {
            chain.clear();
            for (OstrelBase* next = node; waiting(next);) {
                if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
                chain.push_back(next);
                bool hypocotylCollar = false;
                next = neighbourOf(*next, hypocotylCollar);
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) connect(**it);
        }
    }

    /// The neighbour towards the collar, or null when the node becomes the collar.
    OstrelBase* neighbourOf(OstrelBase& node, bool& hypocotylCollar) {
        hypocotylCollar = false;
        OstrelBase& root = rootOfNode(node);
        Database& nodes = root.getChildren().get(dataPoints, anyTime).getChildren();
        if (root.name() == hypocotyl) {
            OstrelBase* next = nodes.getNext(node.name());
            hypocotylCollar = next == nullptr;
            return next;
        }
        if (OstrelBase* previous = nodes.getPrevious(node.name())) return previous;
        if (root.name() == primaryRoot) {
            OstrelBase& h = root.getParent()->getChildren().get(hypocotyl, anyTime);
            return h.getChildren().get(dataPoints, anyTime).getChildren().getFirst();
        }
        // A branch's first node drains into the parent root's node nearest to its base.
        OstrelBase* parentRoot = root.getParent(3);
        OstrelBase* parentNodes =
            parentRoot ? parentRoot->getChildren().existing(dataPoints) : nullptr;
        std::vector<OstrelBase*> candidates;
        if (parentNodes) parentNodes->getChildren().getAll(candidates);
        if (candidates.empty()) msg::error("WaterUptakeDoussan: can't connect branch");
        Coordinate base;
        root.get(base);
        double best = 1e10;  // cm2
        OstrelBase* nearest = nullptr;
        for (OstrelBase* candidate : candidates) {
            Coordinate position;
            candidate->get(position);
            position -= base;
            const double distance = position.squareSum();
            if (distance < best) {
                best = distance;
                nearest = candidate;
            }
        }
        return nearest;
    }

    bool waitingToJoin(const OstrelBase& node) const {
        return std::find(pending_.begin(), pending_.end(), &node) != pending_.end();
    }

    void connect(OstrelBase& node) {
        bool hypocotylCollar = false;
        OstrelBase* neighbour = neighbourOf(node, hypocotylCollar);
        if (neighbour && !numbers_.contains(neighbour) && !waitingToJoin(*neighbour)) {
            // Nodes read from a model file are announced root by root as each root's node list
            // first runs, and a branch may come before the root it grows from: the neighbour
            // joins first, and its own announcement later finds it there.
            connect(*neighbour);
            joinedEarly_.insert(neighbour);
        }
        const auto n = static_cast<std::int32_t>(nodes_.size());
        std::int32_t p = -1;
        if (neighbour) {
            const auto found = numbers_.find(neighbour);
            if (found == numbers_.end()) {
                msg::error(
                    "WaterUptakeDoussanModel::addObject: program bug detected: previous root node "
                    "not found in neighbor map.");
            }
            p = found->second;
        } else if (collar_ >= 0) {
            neighbours_[collar_] = n;  // the old collar drains into the new one
        }
        if (!neighbour) collar_ = n;
        numbers_[&node] = n;
        neighbours_.push_back(p);

        Node entry{};
        std::uint8_t functions = 0;
        Database& below = node.getChildren();
        if (!hypocotylCollar) {
            entry.lateral =
                &below.get(Name("rootSegmentLateralHydraulicConductivity"), Unit("cm3/day/hPa"));
            entry.radial =
                &below.get(Name("rootSegmentRadialHydraulicConductivity"), Unit("cm3/day/hPa"));
            entry.head = &below.get(Name("hydraulicHeadAtRootSurface"), Unit("cm"));
            entry.surface = below.existing(Name("rootSegmentSurfaceArea"));
            entry.diameter = below.existing(Name("rootDiameter"));
            functions =
                dynamicBit(entry.radial, radialMade) | dynamicBit(entry.lateral, lateralMade) |
                dynamicBit(entry.surface, surfaceMade) | dynamicBit(entry.diameter, diameterMade);
        }
        entry.uptake = &uptakeTable(node);
        entry.xylem =
            dynamic_cast<OstrelTable<double>*>(below.existing(Name("xylemWaterPotential")));
        if (neighbour && &rootOfNode(*neighbour) == &rootOfNode(node)) {
            if (rootOfNode(node).name() == hypocotyl) {
                entry.followingDiameter = nodes_[static_cast<std::size_t>(p)].diameter;
            } else {
                nodes_[static_cast<std::size_t>(p)].followingDiameter = entry.diameter;
            }
        }
        nodes_.push_back(entry);
        functions_.push_back(functions);
        recordAbsence(*entry.uptake);
    }

    static std::uint8_t dynamicBit(const OstrelBase* object, std::uint8_t bit) {
        return dynamic_cast<const OstrelDynamic*>(object) ? bit : 0;
    }

    static OstrelTable<double>& uptakeTable(OstrelBase& node) {
        auto* table = dynamic_cast<OstrelTable<double>*>(
            &node.getChildren().get(Name("rootSegmentWaterUptakeRate"), anyTime));
        if (!table) {
            msg::error(
                "WaterUptakeDoussanModel: failed to find table with name "
                "rootSegmentWaterUptakeRate for storing data");
        }
        return *table;
    }

    /// A node often joins after the network has been solved at times when the node already
    /// existed (roots grow when others ask for them). It took no part in those solutions, so
    /// its table records no uptake from its start to the last solution. Without these rows the
    /// table's first request would make the network solve that past again, now with the new
    /// node, and rewrite rows at times whose totals others have already read. A node born a
    /// hair after the last solution (times summed in other orders) was not in it either, and
    /// the plant's total answers its start from that solution without solving again: it gets
    /// its 0 at its start alone.
    void recordAbsence(OstrelTable<double>& uptake) const {
        const Time start = uptake.getStartTime();
        if (!(solvedUntil_ >= start)) {
            if (solvedUntil_ > start - timeTolerance) uptake.set(start, 0);
            return;
        }
        if (!uptake.evaluateTime(solvedUntil_)) return;
        uptake.set(start, 0);
        uptake.set(solvedUntil_, 0);
    }

    /// Reads the conductances and heads at t and assembles the system.
    void build(Time t, Readings& r) {
        const std::size_t n = nodes_.size();
        std::vector<double>& H = r.H;
        std::vector<double>& K = r.K;
        std::vector<double>& diagonal = r.diagonal;
        std::vector<double>& rhs = r.rhs;
        std::vector<double>& edge = r.edge;
        H.assign(n, 0);
        K.assign(n, 0);
        if (x_.size() == n && n > 0) msg::warning("using same matrix");
        x_.resize(n, 0);
        diagonal.assign(n, 0);
        rhs.assign(n, 0);
        edge.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (i + fetchAhead < n) {
                prefetchObject(nodes_[i + fetchAhead].radial);
                prefetchObject(nodes_[i + fetchAhead].head);
                prefetchObject(nodes_[i + fetchAhead].surface);
                prefetchObject(nodes_[i + fetchAhead].diameter);
                prefetchObject(nodes_[i + fetchAhead].followingDiameter);
            }
            if (i + fetchPointedAhead < n) {
                const Node& ahead = nodes_[i + fetchPointedAhead];
                const std::uint8_t made = functions_[i + fetchPointedAhead];
                fetchFunction(ahead.radial, made & radialMade);
                fetchFunction(ahead.surface, made & surfaceMade);
                fetchFunction(ahead.diameter, made & diameterMade);
            }
            const Node& node = nodes_[i];
            H[i] = -100;
            if (node.radial && node.radial->evaluateTime(t)) {
                const double radial = node.radial->valueAt(t);
                const double head = node.head->valueAt(t);
                // A node outside the soil has no soil to draw from.
                if (!(head < outsideSoil)) {
                    H[i] = head;
                    K[i] = radial;
                }
            }
            diagonal[i] = K[i];
            rhs[i] = K[i] * H[i];
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + fetchAhead < n) prefetchObject(nodes_[i + fetchAhead].lateral);
            if (i + fetchPointedAhead < n) {
                fetchFunction(nodes_[i + fetchPointedAhead].lateral,
                              functions_[i + fetchPointedAhead] & lateralMade);
            }
            const std::int32_t p = neighbours_[i];
            if (p < 0) {
                diagonal[i] += collarConductance;
                continue;
            }
            const Node& node = nodes_[i];
            double k = collarConductance;
            if (node.lateral && node.lateral->evaluateTime(t)) {
                k = std::clamp(node.lateral->valueAt(t), leastLateral, collarConductance);
            }
            edge[i] = k;
            diagonal[i] += k;
            diagonal[p] += k;
        }
        system_.assemble(neighbours_, edge, diagonal, rhs, collar_);
    }

    /// The total uptake (cm3/day) at the present collar potential.
    double solve(const Readings& r) {
        system_.solve(psi_ * collarConductance, x_);
        double total = 0;
        for (std::size_t j = 0; j < x_.size(); ++j) total += r.K[j] * (r.H[j] - x_[j]);
        return total;
    }

    void evaluate(Time t, Readings& r, double& value) {
        const double demand = demand_.rateAt(t);
        // The search stops within 0.01 cm3/day, or 1e-4 of large demands, but never further
        // off than half a percent: a small plant's uptake 0.01 short of its demand would be
        // taken for drought by the transpiration, which allows 1 %. Only a negligible demand
        // is met by nothing. Demands under 0.01 cm3/day are solved as well (kept on purpose):
        // were they met by nothing, the shoot would transpire them without uptake and, in the
        // step that crosses 0.01, the uptake's mean rate would fall short of the demand's and be
        // taken for drought.
        const double tolerance = std::max(1e-4 * demand, std::min(0.01, 0.005 * demand));
        const std::size_t n = nodes_.size();
        if (!(demand >= negligibleDemand)) {
            if (n > 0) {
                r.K.assign(n, 0);
                r.H.assign(n, 0);
                x_.assign(n, 0);
                psi_ = 0;
                writeValues(t, r);
            }
            value = 0;
            return;
        }
        if (n == 0) {
            value = 0;
            cannotMeet(t);
            return;
        }
        build(t, r);
        // Prepared after the reads: an evaluation nested in them has moved it on, and this one
        // starts from where that ended, as it would after an evaluation that came before it.
        if (psi_ < driestCollar + 1) psi_ += 100;
        if (psi_ > -20) psi_ = -20;
        double q = solve(r);
        value = q;
        double q1 = 0;
        double psi1 = 0;
        for (int j = 0; std::abs(q - demand) > tolerance; ++j) {
            if (j == 0) {
                q1 = q;
                psi1 = psi_;
                psi_ += demand > q ? -10 : 10;
            } else {
                if (j == 20) {
                    msg::error(
                        "WaterUptakeDoussan: did not find solution for psi collar within 20 "
                        "iterations");
                }
                const double psi2 = psi_;
                linearInterpolation(q1, q, demand, psi1, psi2, psi_);  // secant step
                if (q == q1) {
                    q1 = q;
                    psi1 = psi2;
                    psi_ += demand > q ? -100 : 100;
                } else if (q < q1 && psi1 > psi2) {
                    psi_ = (psi1 + psi_) / 2;
                } else if (std::abs(q - demand) < std::abs(q1 - demand)) {
                    q1 = q;
                    psi1 = psi2;
                }
            }
            if (psi_ < driestCollar) psi_ = driestCollar;
            q = solve(r);
            value = q;
            if (psi_ < driestCollar + 1 && q < demand) {
                cannotMeet(t);
                break;
            }
        }
        writeValues(t, r);
    }

    static void cannotMeet(Time t) {
        msg::warning("WaterUptakeDoussan: root system can not take up enough water at day " +
                     convertToString(static_cast<int>(t)));
    }

    void writeValues(Time t, const Readings& r) {
        for (std::size_t i = 0; i < nodes_.size() && i < x_.size(); ++i) {
            if (i + fetchAhead < nodes_.size()) {
                prefetchObject(nodes_[i + fetchAhead].uptake);
                prefetchObject(nodes_[i + fetchAhead].xylem);
            }
            if (i + fetchPointedAhead < nodes_.size()) {
                fetchNewestRow(nodes_[i + fetchPointedAhead].uptake);
                fetchNewestRow(nodes_[i + fetchPointedAhead].xylem);
            }
            const double u = (r.H[i] - x_[i]) * r.K[i];
            const Node& node = nodes_[i];
            if (node.uptake->evaluateTime(t)) {
                node.uptake->set(t, u);
                if (node.xylem) node.xylem->set(t, x_[i]);
            } else if (u > 1e-10) {
                msg::error(
                    "WaterUptakeDoussanModel: uptake from a root segment outside it's lifetime");
            }
        }
        if (collarTable_) collarTable_->set(t, psi_);
        solvedUntil_ = std::max(solvedUntil_, t);
    }

    OstrelBase& plant_;
    OstrelBase& demand_;       // cm3, rate cm3/day
    OstrelBase* collarTable_;  // hPa
    std::vector<Node> nodes_;
    std::vector<std::uint8_t> functions_;  // by node, see radialMade
    std::vector<std::int32_t> neighbours_;
    // Only looked up, so hashed: fewer bytes a node than in a sorted tree.
    std::unordered_map<const OstrelBase*, std::int32_t> numbers_;
    std::set<const OstrelBase*> joinedEarly_;  // joined before they were announced
    std::int32_t collar_ = -1;
    // One set for each evaluation under way, the outermost first; held by pointer, as a nested
    // evaluation may add one while an outer one holds its own.
    std::vector<std::unique_ptr<Readings>> readings_;
    // Shared by all evaluations: only used once the reads are done, which nests nothing.
    std::vector<double> x_;  // hPa, the xylem potentials
    TreeSystem system_;
    double psi_ = -100;  // hPa
    /// The latest time whose values have been written; none yet at first.
    Time solvedUntil_ = -std::numeric_limits<Time>::infinity();
    int depth_ = 0;  // evaluations under way, the outermost included
    std::vector<OstrelBase*> pending_;
};

/// The plant's "rootWaterUptakeCheck" at t, which brings the network's model up to t.
class GetValuesFromPlantWaterUptake final : public DerivativeBase {
public:
    explicit GetValuesFromPlantWaterUptake(OstrelDynamic* owner)
        : DerivativeBase(owner), check_(child(plantAbove(*owner), "rootWaterUptakeCheck")) {}

    void calculate(Time t, double& value) override { value = check_.valueAt(t); }
    std::string getName() const override { return "getValuesFromPlantWaterUptake"; }

private:
    static OstrelBase& plantAbove(OstrelDynamic& owner) {
        OstrelBase* parent = owner.getParent();
        if (parent->getChildren().existing(Name("plantPosition"))) return *parent;
        return plant(*parent);
    }

    OstrelBase& check_;
};

const AutoRegister registered{
    {"waterUptakeDoussanModel", newInstantiation<WaterUptakeDoussanModel>},
    {"getValuesFromPlantWaterUptake", newInstantiation<GetValuesFromPlantWaterUptake>}};

}  // namespace
}  // namespace ostrel
