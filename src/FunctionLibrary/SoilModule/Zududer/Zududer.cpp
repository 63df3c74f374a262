#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"
#include "tools/Units.h"

namespace ostrel {

Zududer* ZududerSimulator = nullptr;

namespace {

constexpr double sameTime = 1e-5;  // day

OstrelTable<double>* balanceTable(Database* list, const char* name, const char* unit,
                                  const std::string& nutrient) {
    OstrelBase* found = nullptr;
    if (list) found = unit ? list->existing(Name(name), Unit(unit)) : list->existing(Name(name));
    auto* table = dynamic_cast<OstrelTable<double>*>(found);
    if (!table)
        msg::warning(std::string("Zududer: No table for ") + name + " for " + nutrient +
                         " found: not writing the output",
                     0);
    return table;
}

}  // namespace

Zududer::Zududer(OstrelDynamic* owner) : DerivativeBase(owner) {
    Database::signalMeAboutNewObjects(owner);
}

Zududer::~Zududer() {
    if (layer_ && layer_->open) layer_->closeQuietly();
    if (ZududerSimulator == this) ZududerSimulator = nullptr;
}

void Zududer::terminate() noexcept {
    if (ZududerSimulator && ZududerSimulator->layer_ && ZududerSimulator->layer_->open)
        ZududerSimulator->layer_->closeQuietly();
}

void Zududer::finish() {
    if (ZududerSimulator && ZududerSimulator->layer_ && ZududerSimulator->layer_->open) {
        zududer::RoutineLayer& layer = *ZududerSimulator->layer_;
        layer.vuzi3z(layer.clock.time, layer.clock.dt, 2);
    }
}

void Zududer::addObject(OstrelBase* object) {
    // Only queued here: registering reads positions, which may integrate and announce more.
    const std::string& name = object->getName();
    if (name == "growthpoint") {
        const OstrelBase* parent = object->getParent();
        const std::string parentName = parent ? parent->getName() : std::string();
        if (!parentName.ends_with("Template")) queue_.push_back(object);
    } else if (name.starts_with("dataPoint")) {
        queue_.push_back(object);
    }
}

void Zududer::calculate(Time t, double& out) {
    out = 0;
    if (!ZududerSimulator) {
        ZududerSimulator = this;
        initializeRoutineLayer();
    } else if (ZududerSimulator != this) {
        msg::error("Zududer: Only one instantiation of the zududer code allowed");
    }
    updateLists(t);
    // Once closed the soil is not stepped again: its files are finished.
    while (layer_->open && t > time_ + sameTime) layer_->vuzi3z(time_, dt_, 1);
}

void Zududer::initializeRoutineLayer() {
    OstrelBase& any = *owner_;
    OstrelBase& root = soil::treeRoot(any);
    Database& top = root.getChildren();
    OstrelBase& controls = top.get(Name("simulationControls"), Unit("na"));
    OstrelBase& vuzi = controls.getChildren().get(Name("VUZI3Z"), Unit("na"));
    vuzi.getChildren().get(Name("nutrientToSimulate"), Unit("na")).get(nutrient_);
    OstrelBase* soilObject = top.existing(Name("soil"));
    OstrelBase* tables = soilObject ? soilObject->getChildren().existing(Name(nutrient_)) : nullptr;
    Database* list = tables ? &tables->getChildren() : nullptr;
    d90_ = balanceTable(list, "D90", nullptr, nutrient_);
    nonRooted_ = balanceTable(list, "numberOfNonRootedFEMNodes", "100%", nutrient_);
    nonRootedSolute_ = balanceTable(list, "soluteInNonRootedFEMNodes", "umol", nutrient_);
    leachingRisk_ = balanceTable(list, "leachingRisk", nullptr, nutrient_);

    layer_ = std::make_unique<zududer::RoutineLayer>(root, *this);
    zududer::Boundary& b = layer_->boundary;
    using soil::optional;
    using soil::required;
    b.residual = &required(any, "/environment/soil/water/residualWaterContent", "100%");
    b.saturated = &required(any, "/environment/soil/water/saturatedWaterContent", "100%");
    b.airDry = optional(any, "/environment/soil/water/waterContentAirDrySoil");
    b.fieldCapacity = optional(any, "/environment/soil/water/waterContentAtFieldCapacity");
    b.exponent = optional(any, "/environment/soil/water/soilScalingExponent");
    b.depth = optional(any, "/environment/soil/water/depthOfTheta");
    b.precipitation = &required(any, "/environment/atmosphere/precipitation", "cm/day");
    b.interception = optional(any, "/atmosphere/interception", "cm/day");
    // One object serves the start-up and every step; a model may give it in either section.
    b.concentration = optional(any, "/atmosphere/concentrationInPrecipitation", "umol/ml");
    if (!b.concentration)
        b.concentration =
            optional(any, "/environment/atmosphere/concentrationInPrecipitation", "umol/ml");
    b.potentialEvaporation = optional(any, "/atmosphere/potentialEvaporation", "cm/day");
    b.evaporation = optional(any, "/atmosphere/evaporation", "cm/day");
    b.environmentEvaporation = optional(any, "/environment/atmosphere/evaporation", "cm/day");
    time_ = 0;
    layer_->vuzi3z(time_, dt_, 0);
}

zududer::Sink& Zududer::sink() {
    if (!sink_) {
        if (!layer_) msg::error("Zududer: programming error: grid not instantiated yet");
        const auto& m = layer_->grid.mesh;
        sink_ =
            std::make_unique<zududer::Sink>(m.layout.nx, m.layout.ny, m.layout.nz, m.x, m.y, m.z);
        const auto nx = static_cast<long>(m.layout.nx);
        const auto stride = static_cast<long>(m.layout.nx * m.layout.ny);
        for (long bit = 0; bit < 27; ++bit)
            blockOffsets_[static_cast<std::size_t>(bit)] =
                bit / 9 * stride + bit / 3 % 3 * nx + bit % 3;
        if (layer_->grid.matchingMode == 2)
            msg::warning(
                "Sink: using rootMatchingMode: \"ignore root placement\" as set in "
                "environment/dimensions/rootMatchingMode",
                0);
    }
    return *sink_;
}

void Zududer::updateLists(Time t) {
    Database::updateAll(t);
    // Registering may announce further nodes: the queue is read by index while it grows.
    for (std::size_t i = 0; i < queue_.size(); ++i) registerNode(*queue_[i], t);
    queue_.clear();
}

OstrelTable<double>* Zududer::timeTable(OstrelBase& parent, const char* name, const char* missing,
                                        const char* wrongKind) {
    OstrelBase* found = parent.getChildren().existing(Name(name));
    if (!found) {
        if (missing) msg::warning(missing, 0);
        return nullptr;
    }
    auto* table = dynamic_cast<OstrelTable<double>*>(found);
    if (!table) msg::error(wrongKind);
    return table;
}

namespace {

/// Makes room for `more` entries by half of what the list holds, where a vector would double:
/// the lists of the root nodes last the run and grow with it, and their spare room would be
/// half of them. Kept vectors, not deques: every soil step walks them.
template <class T>
void growByHalf(std::vector<T>& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity()) list.reserve(std::max(needed, list.size() + list.size() / 2));
}

}  // namespace

void Zududer::registerNode(OstrelBase& node, Time t) {
    RootNode r{};
    Database& children = node.getChildren();
    r.waterUptake = &children.get(Name("rootSegmentWaterUptake"), Unit("na"));
    OstrelBase& label = children.get(Name(nutrient_), Unit("na"));
    r.nutrientUptake = &label.getChildren().get(Name("rootSegmentNutrientUptake"), Unit("na"));
    r.concentration = timeTable(label, "nutrientConcentrationAtTheRootSurface",
                                "Zududer:: nutrientConcentrationAtTheRootSurface not found",
                                "Zududer:: concentrationAtRootSurface must be a time table");
    r.head = timeTable(node, "hydraulicHeadAtRootSurface",
                       "Zududer:: hydraulicheadAtRootSurface not found",
                       "Zududer:: hydraulicheadAtRootSurface must be a time table");
    r.theta = timeTable(node, "volumetricWaterContentAtTheRootSurface",
                        "Zududer:: volumetricWaterContentAtRootSurface not found",
                        "Zududer:: volumetricWaterContentAtRootSurface must be a time table");
    std::vector<long> indexes;
    std::vector<double> weights;
    if (node.getName() == "growthpoint") {
        Coordinate base;
        node.getParent()->getAbsolute(t, base);
        indexes.assign({-2});
        weights.assign({base.x, base.y, base.z});
    } else {
        Coordinate p;
        node.getAbsolute(t, p);
        double sum = 0;
        sink().matchNodes(p, indexes, weights, sum);
    }
    // At most the 27 soil nodes around the node; soil node numbers fit in 32 bits, as the
    // routine layer takes no more than nodeCapacity nodes.
    r.corner = static_cast<std::int32_t>(indexes[0]);
    r.block = 0;
    if (indexes[0] >= 0) block(indexes, r.corner, r.block);
    r.firstWeight = static_cast<std::uint32_t>(matchWeights_.size());
    r.weightCount = static_cast<std::uint8_t>(weights.size());
    growByHalf(matchWeights_, weights.size());
    matchWeights_.insert(matchWeights_.end(), weights.begin(), weights.end());
    growByHalf(nodes_, 1);
    nodes_.push_back(r);
}

void Zududer::block(const std::vector<long>& indexes, std::int32_t& corner,
                    std::uint32_t& bits) const {
    const auto& layout = layer_->grid.mesh.layout;
    const auto nx = static_cast<long>(layout.nx);
    const auto stride = static_cast<long>(layout.nx * layout.ny);
    long layer = indexes[0] / stride, row = indexes[0] % stride / nx, column = indexes[0] % nx;
    for (const long n : indexes) {
        layer = std::min(layer, n / stride);
        row = std::min(row, n % stride / nx);
        column = std::min(column, n % nx);
    }
    corner = static_cast<std::int32_t>(layer * stride + row * nx + column);
    bits = 0;
    for (const long n : indexes) {
        const long l = n / stride - layer, r = n % stride / nx - row, c = n % nx - column;
        if (l > 2 || r > 2 || c > 2)
            msg::error("Zududer: programming error: a root node's soil nodes do not lie together");
        bits |= 1u << (9 * l + 3 * r + c);
    }
}

void Zududer::match(const RootNode& node, Time t, OstrelBase& tip, std::vector<long>& indexes,
                    std::vector<double>& weights, double& sum) {
    const auto firstWeight = matchWeights_.begin() + node.firstWeight;
    if (node.corner != -2) {
        indexes.clear();
        if (node.corner == -1) indexes.push_back(-1);
        for (std::uint32_t bits = node.block; bits != 0; bits &= bits - 1)
            indexes.push_back(node.corner +
                              blockOffsets_[static_cast<std::size_t>(std::countr_zero(bits))]);
        weights.assign(firstWeight, firstWeight + node.weightCount);
        sum = 0;
        for (double w : weights) sum += w;
        return;
    }
    // Read before the tip is asked: asking it may grow the roots and these lists with them.
    const Coordinate base(firstWeight[0], firstWeight[1], firstWeight[2]);
    Coordinate p;
    tip.get(t, p);
    p.x += base.x;
    p.y += base.y;
    p.z += base.z;
    sink().matchNodes(p, indexes, weights, sum);
}

namespace {

/// The mean rate of a node's cumulative uptake over the soil step t0..t1. The step starts from
/// what the soil booked at the end of its previous step, not from a fresh reading at t0: a value
/// read as an estimate may since have been recomputed, and a fresh start would lose (or book
/// twice) the difference. A node booked for the first time books all it took since it was made,
/// also when it was registered a step or more after its birth. A step taken again from the same
/// start (a repeated call, or a retry with another end) starts where the first try started.
double uptakeRate(OstrelBase& cumulative, Zududer::Booking& booked, std::uint32_t& bookedStep,
                  const std::vector<Zududer::Step>& steps, std::uint32_t step, double t0,
                  double t1) {
    const double end = cumulative.valueAt(t1);
    double start = 0;
    if (bookedStep == 0) {
        start = cumulative.valueAt(cumulative.getStartTime());
    } else if (steps[bookedStep].t0 == t0) {
        start = booked.start;
    } else if (steps[bookedStep].t1 == t0) {
        start = booked.end;
    } else {
        start = cumulative.valueAt(t0);
    }
    booked = {start, end};
    bookedStep = step;
    const double rate = (end - start) / (t1 - t0);
    if (!std::isfinite(rate))
        msg::error("Zududer: the uptake of '" + cumulative.getPath() +
                   "' is not a number at t=" + std::to_string(t1));
    return rate;
}

}  // namespace

void Zududer::setWaterSink(double t0, double t1, const std::vector<double>& volume,
                           std::vector<double>& sink) {
    fillSink(t0, t1, &RootNode::waterUptake, &RootNode::waterStep, &RootNode::water, nullptr,
             volume, sink);
}

void Zududer::setSoluteSink(double t0, double t1, const std::vector<double>& conc,
                            const std::vector<double>& volume, std::vector<double>& sink) {
    fillSink(t0, t1, &RootNode::nutrientUptake, &RootNode::nutrientStep, &RootNode::nutrient, &conc,
             volume, sink);
}

void Zududer::fillSink(double t0, double t1, OstrelBase* RootNode::*uptakeOf,
                       std::uint32_t RootNode::*stepOf, Booking RootNode::*bookingOf,
                       const std::vector<double>* conc, const std::vector<double>& volume,
                       std::vector<double>& sink) {
    if (t0 >= t1) return;
    updateLists(t0);
    // Nodes heard of since the step's start get their first entries from the state it wrote.
    if (layer_) seedNewNodes(t0, layer_->solute.conc, layer_->water.w.hOld, layer_->water.w.thOld);
    const std::size_t count = this->sink().nodeCount();
    // The water's and the solute's sinks of one step share its number.
    if (steps_.back().t0 != t0 || steps_.back().t1 != t1) {
        if (steps_.size() > std::numeric_limits<std::uint32_t>::max())
            msg::error("Zududer: more soil steps than the bookings can count");
        steps_.push_back({t0, t1});
    }
    const auto step = static_cast<std::uint32_t>(steps_.size() - 1);
    std::fill(sink.begin(), sink.begin() + static_cast<long>(count), 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        OstrelBase& uptake = *(nodes_[i].*uptakeOf);
        if (!uptake.evaluateTime(t0) || nodes_[i].corner == -1) continue;
        // Negative uptake makes no sink: roots give nothing back to the soil, on purpose.
        const double rate =
            uptakeRate(uptake, nodes_[i].*bookingOf, nodes_[i].*stepOf, steps_, step, t0, t1);
        if (rate < 1e-15) continue;
        // The nutrient's uptake sits one level deeper below the root than the water's.
        OstrelBase& tip = conc ? *uptake.getParent()->getParent() : *uptake.getParent();
        match(nodes_[i], t0, tip, indexes_, weights_, sum);
        if (indexes_[0] == -1) continue;
        if (indexes_.size() == 1) {
            sink[static_cast<std::size_t>(indexes_[0])] += rate;
            continue;
        }
        // Water by the weights; solute drawn where there is solute, and where none of the nodes
        // has any, by the weights alone.
        double weighted = 0;
        if (conc)
            for (std::size_t k = 0; k < indexes_.size(); ++k)
                weighted +=
                    std::max((*conc)[static_cast<std::size_t>(indexes_[k])], 0.0) * weights_[k];
        for (std::size_t k = 0; k < indexes_.size(); ++k) {
            const auto n = static_cast<std::size_t>(indexes_[k]);
            sink[n] += weighted > 0 ? std::max((*conc)[n], 0.0) * weights_[k] * rate / weighted
                                    : weights_[k] * rate / sum;
        }
    }
    for (std::size_t n = 0; n < count; ++n) sink[n] /= volume[n];
}

void Zududer::rootSurfaceValues(const RootNode& node, Time t, const std::vector<double>& conc,
                                const std::vector<double>& head, const std::vector<double>& theta,
                                double& c, double& h, double& w) {
    double sum = 0;
    match(node, t, *node.waterUptake->getParent(), indexes_, weights_, sum);
    c = 0;
    h = -1e8;
    w = 0;
    if (indexes_[0] == -1) return;
    if (indexes_.size() == 1) {
        const auto n = static_cast<std::size_t>(indexes_[0]);
        c = conc[n];
        h = head[n];
        w = theta[n];
        return;
    }
    c = h = w = 0;
    for (std::size_t k = 0; k < indexes_.size(); ++k) {
        const auto n = static_cast<std::size_t>(indexes_[k]);
        c += conc[n] * weights_[k];
        h += head[n] * weights_[k];
        w += theta[n] * weights_[k];
    }
    c /= sum;
    h /= sum;
    w /= sum;
}

namespace {

/// The soil's first entry for a table: what the table started with (the entries a new node's
/// tables are given from its neighbour or as defaults, or rows of the model file) gives way to
/// the soil's state, from the node's birth on.
void seed(OstrelTable<double>* table, double value) {
    if (!table) return;
    table->clearRows();
    table->set(table->getStartTime(), value);
}

}  // namespace

void Zududer::seedNewNodes(Time t, const std::vector<double>& conc, const std::vector<double>& head,
                           const std::vector<double>& theta) {
    // Nodes are seeded in the order they were registered: those before seeded_ have been.
    for (; seeded_ < nodes_.size(); ++seeded_) {
        RootNode& node = nodes_[seeded_];
        // A node made ahead of the soil, as the roots grow when others ask for them, is seeded
        // with the soil's state now where it will be born: the uptake asked for before the soil
        // gets there reads the soil, not start-up values.
        const Time at = node.waterUptake->evaluateTime(t) ? t : node.waterUptake->getStartTime();
        double c = 0, h = 0, w = 0;
        rootSurfaceValues(node, at, conc, head, theta, c, h, w);
        seed(node.concentration, c);
        seed(node.head, h);
        seed(node.theta, w);
    }
}

void Zududer::pushRootSurfaceValues(double t, const std::vector<double>& conc,
                                    const std::vector<double>& head,
                                    const std::vector<double>& theta) {
    updateLists(t);
    seedNewNodes(t, conc, head, theta);
    for (RootNode& node : nodes_) {
        if (!node.waterUptake->evaluateTime(t)) continue;
        double c = 0, h = 0, w = 0;
        rootSurfaceValues(node, t, conc, head, theta, c, h, w);
        if (node.concentration) node.concentration->set(t, c);
        if (node.head) node.head->set(t, h);
        if (node.theta) node.theta->set(t, w);
    }
}

void Zududer::setBalanceTables(double t, double d90, double nonRootedFraction,
                               double nonRootedSolute, double leachingRisk) {
    setnumberofnonrootedfemnodes(t, nonRootedFraction);
    setsolinnonrootedfemnodes(t, nonRootedSolute);
    setleachingrisk(t, leachingRisk);
    setD95Solute(t, d90);
}

namespace {
const AutoRegister registered{{"Zududer", newInstantiation<Zududer>}};
}  // namespace

}  // namespace ostrel
