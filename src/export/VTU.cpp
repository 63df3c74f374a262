/*
 * Turns the plants into rings: one around each node of a root and one disc above each shoot with
 * leaf area. initialize settles the options and the list of value names, which fixes how many
 * values each ring carries and in what order. storeCircleShoot and storeCircleRoot search the
 * object tree and append to a Rings list, and addData fills the values of the ring just added. The
 * number of the current plant is shared state, so it must be set before addData runs. finalize
 * closes the collection file, shuts down the soil model and writes the collections of the
 * depletion zones.
 */
#include "export/VTU.h"

#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"

#include <algorithm>
#include <exception>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "export/ExportLibrary.h"
#include "export/RootWalk.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/VectorMath.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

constexpr double shootDiscHeight = 2;                  // cm above the soil surface
constexpr double shortestSegment = 0.0002;             // cm; shorter ones give no ring
constexpr double thinnestRadius = 0.0001;              // cm
constexpr double ringStep = 360.0 / Ring::pointCount;  // degrees
constexpr const char* rate = "Rate";
constexpr const char* zoneRadius = "/radiusDepletionZone";

// The caller passes the member's present value as fallback, so a missing key leaves the default as
// it is.
bool readFlag(const OstrelBase& block, std::string_view key, bool fallback) {
    bool value = fallback;
    if (OstrelBase* found = setting(block, key)) found->get(value);
    return value;
}

/// The object at that path below the object, or null; creates no children list.
OstrelBase* below(OstrelBase& object, std::string_view path) {
    Database* const children = object.hasChildren();
    return children ? children->existingPath(path, anyTime) : nullptr;
}

bool endsWithRate(std::string_view word) {
    return word.size() >= 4 && word.substr(word.size() - 4) == rate;
}

/// v scaled to length 1 as rotateAroundVector scales what it turns.
Coordinate unit(Coordinate v) {
    normalizeVector(v);
    return v;
}

}  // namespace

// The offset first renumbers the points without moving the ring. With ten points and first at 3, k
// = 8 gives turn 11 % 10 = 1, which is 36 degrees.
Coordinate Ring::point(int k, const Turns& turns) const {
    const Turn& turn = turns[static_cast<std::size_t>((first + k) % pointCount)];
    return Coordinate(center) + turnUnitVector(start, axis, turn) * State(radius);
}

Rings::Rings(std::size_t valuesPerRing) : valuesPerRing_(valuesPerRing) {
    // The turns of rotateAroundVector for the angles it would be given.
    for (int k = 0; k < Ring::pointCount; ++k) {
        turns_[static_cast<std::size_t>(k)] = turnBy(k * ringStep, Unit("degrees"));
    }
}

void Rings::push_back(const Ring& ring) {
    // This also holds for an empty list, so the first ring makes the first block. Full blocks are
    // never copied: rings and their values stay where they are while the list grows.
    if (size_ == blocks_.size() * blockSize) {
        auto block = std::make_unique<Block>();
        // Value-initialised: every value 0 until set.
        if (valuesPerRing_ > 0)
            block->values = std::make_unique<double[]>(blockSize * valuesPerRing_);
        blocks_.push_back(std::move(block));
    }
    (*this)[size_] = ring;
    ++size_;
}

Rings VTU::newRings() const { return Rings(includePointData_ ? variableList_.size() : 0); }

// Any name other than the two compared here gives tubes.
VTU::VTU(std::string_view name)
    : ExportBase(std::string(name)),
      variant_(name == "vtp"             ? Variant::polyData
               : name == "wireframe.vtu" ? Variant::wireframe
                                         : Variant::tubes) {}

VTU::~VTU() {
    // After an error the run loop does not finalise its modules; their files are completed here.
    // Nothing may leave a destructor, and the run has its error already.
    try {
        // finalize returns at once when the collection is closed already, so this does nothing
        // after a normal end.
        finalize();
        if (dataMissing_)
            msg::warning("VTU::addData: Data is not simulated entering 0 in the list");
    } catch (const std::exception&) {
    }
}

void VTU::initialize() {
    OstrelBase* const block = settings();
    if (variant_ == Variant::tubes) {
        if (block) {
            includeShoots_ = readFlag(*block, "includeShoots", includeShoots_);
            includeRoots_ = readFlag(*block, "includeRoots", includeRoots_);
            includePointData_ = readFlag(*block, "includePointData", includePointData_);
            includeVTUForDepletionZones_ =
                readFlag(*block, "includeVTUForDepletionZones", includeVTUForDepletionZones_);
        }
    } else {
        // The wireframe's collection is named "wirefame" on purpose.
        collectionFileName_ = variant_ == Variant::polyData ? "visualisationRoots.polylines.pvd"
                                                            : "visualisationRoots.wirefame.pvd";
        if (block) includePointData_ = readFlag(*block, "includePointData", includePointData_);
        includeShoots_ = false;
    }
    if (includePointData_) readVariables(block);
    for (const std::string& name : variableList_) {
        // "nitrate/radiusDepletionZone" gives the zone "nitrate". Without point data the list is
        // empty, and no zone is found.
        const std::size_t at = name.find(zoneRadius);
        if (at != std::string::npos) depletionZones_.insert(name.substr(0, at));
    }
    collection_ = std::make_unique<VtkCollection>(
        collectionFileName_, "VTU::run: Failed to open visualisationRoots.pvd");
}

void VTU::readVariables(OstrelBase* block) {
    std::string list;
    if (block) {
        if (OstrelBase* found = setting(*block, "pointDataVariables")) found->get(list);
    }
    OstrelBase& dataPointTemplate =
        originObject()->getChildren().get(Name("dataPointTemplate"), anyTime);
    // The set drops duplicates and sorts the names. Its order becomes that of variableList_, and
    // so that of the values in each ring.
    std::set<std::string> names;
    if (list.empty()) {
        loadList("", dataPointTemplate, names);
    } else {
        Database& below = dataPointTemplate.getChildren();
        std::size_t position = 0;
        while (position < list.size()) {
            std::string word = nextWord(list, position, ',');
            if (below.existingPath(word, anyTime)) {
                // A word ending in "Rate" without an object of its own stands for the rate of a
                // variable: "lengthRate" is kept if "length" is an OstrelVariable. A word that
                // fits neither case is left out.
                names.insert(word);
            } else if (endsWithRate(word)) {
                OstrelBase* const base =
                    below.existingPath(word.substr(0, word.size() - 4), anyTime);
                if (base && base->getType() == "OstrelVariable") names.insert(word);
            }
        }
    }
    names.insert("plantID");
    names.insert("plantTypeID");
    variableList_.assign(names.begin(), names.end());
}

// Only leaves are listed, each with its path below the first object; an object with children gives
// just the prefix for theirs.
void VTU::loadList(const std::string& prefix, OstrelBase& object, std::set<std::string>& out) {
    std::vector<OstrelBase*> children;
    object.getChildren().getAll(children);
    for (OstrelBase* child : children) {
        if (child->hasChildren()) {
            loadList(prefix + child->getName() + "/", *child, out);
        } else {
            out.insert(prefix + child->getName());
        }
    }
}

void VTU::run(Time t) {
    const std::string timeText = outputTimeText(t, '.');
    writeDataFile(t, timeText);
}

void VTU::finalize() {
    // The test for an open collection makes the steps below run once, though both the run loop and
    // the destructor may call this.
    if (!collection_ || !collection_->isOpen()) return;
    collection_->close();
    terminateRoutineSoilModel();
    if (includeVTUForDepletionZones_) writeZoneCollections();
}

void VTU::writeZoneCollections() const {
    for (const std::string& zone : depletionZones_) {
        std::string text = collection_->text();
        // The search goes on behind the inserted name, so a zone whose own name contains "roots"
        // cannot make it loop forever. It is case-sensitive: "visualisationRoots" stays as it is.
        for (std::size_t at = text.find("roots"); at != std::string::npos;
             at = text.find("roots", at + zone.size())) {
            text.replace(at, 5, zone);
        }
        OutputFile file("visualisation_" + zone + "_DepletionZone.pvd");
        file << text;
        file.close();
    }
}

// ---- Discs and rings -------------------------------------------------------------------------

void VTU::storeCircleShoot(Time t, OstrelBase& object, Rings& list) {
    const std::string& name = object.getName();
    for (const std::string_view word :
         {"Template", "parameters", "Parameters", "primaryRoot", "hypocotyl"}) {
        if (findWord(name, word)) return;
    }
    // The search ends at a shoot, so nothing below one can give a second disc.
    if (name == "shoot") {
        makeDisc(t, object, list);
        return;
    }
    if (!object.hasChildren()) return;
    std::vector<OstrelBase*> children;
    object.getChildren().getAll(children, t);
    for (OstrelBase* child : children) storeCircleShoot(t, *child, list);
}

void VTU::makeDisc(Time t, OstrelBase& shoot, Rings& list) {
    OstrelBase& position = shoot.getParent(2)->getChildren().get(Name("plantPosition"), anyTime);
    Coordinate center = position.absolutePositionAt(t);
    center.y = shootDiscHeight;
    OstrelBase* const leafArea = shoot.getChildren().existing(Name("leafArea"), t);
    const double area = leafArea ? leafArea->valueAt(t) : 0;  // cm2
    // Written as a negation so that a nan is turned away too. A missing leafArea counts as 0 and
    // also leaves here, which is why the pointer can be dereferenced below.
    if (!(area > 0)) return;
    Ring disc;
    disc.center = center;
    // Not the radius of a disc of that area, sqrt(A / pi): kept on purpose.
    disc.radius = std::sqrt(area) / M_PI;  // cm
    // Its spokes: (radius, 0, 0) turned about the vertical.
    disc.start = unit(Coordinate(disc.radius, 0, 0));
    disc.axis = unit(Coordinate(0, 1, 0));
    if (includePointData_) currentPlant_ = plantNumber(position);
    list.push_back(disc);
    if (includePointData_) addData(t, list.values(list.size() - 1), *leafArea);
}

class VTU::RingWalk final : public RootVisitor {
public:
    RingWalk(VTU& module, Time t, Rings& list) : module_(module), t_(t), list_(list) {}
    void plant(OstrelBase& plantPosition) override {
        // The number stays in force for the roots met after this, until the walk comes to the next
        // "plantPosition".
        module_.currentPlant_ = module_.plantNumber(plantPosition);
    }
    void root(OstrelBase& dataPoints) override { module_.addRingsOfRoot(t_, dataPoints, list_); }

private:
    VTU& module_;
    Time t_;
    Rings& list_;
};

void VTU::storeCircleRoot(Time t, OstrelBase& object, Rings& list) {
    RingWalk walk(*this, t, list);
    walkRoots(t, object, walk);
}

// Plants are numbered from 1 and types from 0, both in the order they are first met: three plants
// of types A, B and A get 1, 2, 3 and 0, 1, 0. The object's address is the key, so a plant keeps
// its number at later output times.
const VTU::PlantNumber& VTU::plantNumber(OstrelBase& plantPosition) {
    const auto known = plantNumbers_.find(&plantPosition);
    if (known != plantNumbers_.end()) return known->second;
    std::string type;
    plantPosition.getParent()->getChildren().get(Name("plantType"), anyTime).get(type);
    const auto found = std::find(plantTypeNames_.begin(), plantTypeNames_.end(), type);
    // The index is taken before the push_back, which may invalidate the iterator. For a new type
    // it equals the old size, the place where the name is about to go.
    const int typeID = static_cast<int>(found - plantTypeNames_.begin());
    if (found == plantTypeNames_.end()) plantTypeNames_.push_back(type);
    const int number = static_cast<int>(plantNumbers_.size()) + 1;
    return plantNumbers_.emplace(&plantPosition, PlantNumber{number, typeID}).first->second;
}

void VTU::addRingsOfRoot(Time t, OstrelBase& dataPoints, Rings& list) {
    std::vector<OstrelBase*> entries;
    rootEntries(t, dataPoints, entries);
    const std::size_t firstRing = list.size();
    std::size_t i = 0;
    // The size is tested in each round because entries may be erased below. At least two are
    // needed, as the tip looks back to the entry before it.
    while (i < entries.size() && entries.size() >= 2) {
        const bool tip = i + 1 == entries.size();
        OstrelBase& entry = *entries[i];
        OstrelBase& neighbour = *entries[tip ? i - 1 : i + 1];
        const Coordinate here = entry.positionAt(t);
        const Coordinate there = neighbour.positionAt(t);
        Coordinate d = there - here;
        const double length = d.length();  // cm
        // The entry is dropped and the same index tried again with its successor. With nodes at 0,
        // 0.0001 and 1 cm the first one goes, and the second starts the root with a segment of
        // 0.9999 cm.
        if (length < shortestSegment) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Ring ring;
        // This ring will sit at index list.size(), so the one after it is that plus 1.
        ring.next = tip ? Ring::lastOfRoot : static_cast<int>(list.size()) + 1;
        const double diameter = entry.getChildren().get(Name("rootDiameter"), anyTime).valueAt(t);
        const double radius = std::max(diameter / 2, thinnestRadius);  // cm
        if (i > 0) {
            // The direction of the segment behind is stretched to the length of the one ahead, so
            // that both weigh the same in the mean. With 1 cm along x behind and 4 cm straight
            // down ahead, (4, 0, 0) and (0, -4, 0) give (2, -2, 0), halfway between the two.
            Coordinate u = here - entries[i - 1]->positionAt(t);
            normalizeVector(u);
            u *= State(length);
            // The tip has only the segment behind it: its ring faces along that segment.
            if (tip) {
                d = u;
            } else {
                d = (u + d) / State(2);
                // A root that turns straight back makes the mean vanish, and a zero vector gives
                // no axis.
                if (d.length() == 0) d = u;
            }
        }
        const Coordinate p = perpendicular(Coordinate(1, 1, 1), d);
        ring.center = entry.absolutePositionAt(t);
        // Ring::point turns unit vectors and applies the radius itself, so both are scaled to 1.
        ring.axis = unit(d);
        ring.start = unit(p);
        ring.radius = radius;
        // A first ring must not be matched to the end of another root. The test works because that
        // end carries Ring::lastOfRoot, which must not be positive.
        if (!list.empty() && ring.next > 0 && list.back().next > 0) {
            const Ring& before = list.back();
            const Coordinate q0 = before.point(0, list.turns());
            const Coordinate shift = Coordinate(before.center) - Coordinate(ring.center);
            double best = 1e10;
            int nearest = 0;
            // Finds the point of this ring nearest to point 0 of the ring before, with both
            // centers laid on each other so that only the orientation counts. Making it this
            // ring's point 0 keeps a tube joined point to point from twisting. ring.first must
            // still be 0 here, so that k is the turn itself: if k = 3 is nearest, first becomes 3.
            // On a tie the lower k wins.
            for (int k = 0; k < Ring::pointCount; ++k) {
                const double distance = vectorlength(ring.point(k, list.turns()) + shift, q0);
                if (distance < best) {
                    best = distance;
                    nearest = k;
                }
            }
            ring.first = static_cast<std::uint8_t>(nearest);
        }
        list.push_back(ring);
        if (includePointData_) addData(t, list.values(list.size() - 1), entry);
        ++i;
    }
    // A tip dropped after the ring before it was made: that ring ends its root.
    if (list.size() > firstRing) list.back().next = Ring::lastOfRoot;
}

// An empty list becomes two small rings at the origin, joined as one root. Nothing sets the values
// of these fillers, so they stay 0.
void VTU::completeRings(Rings& list) const {
    if (list.size() >= 3) return;
    while (list.size() < 2) {
        // Ten points at 0.01 cm around the origin, in the plane z = 0.
        Ring filler;
        filler.start = unit(Coordinate(0, 1, 0));
        filler.axis = unit(Coordinate(0, 0, 1));
        filler.radius = 0.01;  // cm
        list.push_back(filler);
    }
    list[0].next = 1;
    list[1].next = Ring::lastOfRoot;
}

// Expects one slot per name, still at 0: a name that cannot be read leaves its slot untouched and
// sets the flag for the destructor's warning. An object found at the full path goes before the
// reading as a rate, the same order as in readVariables.
void VTU::addData(Time t, std::span<double> values, OstrelBase& object) {
    for (std::size_t k = 0; k < variableList_.size(); ++k) {
        const std::string& name = variableList_[k];
        double& value = values[k];
        if (name == "plantID") {
            value = currentPlant_.plant;
        } else if (name == "plantTypeID") {
            value = currentPlant_.type;
        } else if (OstrelBase* found = below(object, name)) {
            if (hasNoRowsYet(*found)) {
                dataMissing_ = true;
            } else {
                value = found->valueAt(t);
            }
        } else if (OstrelBase* base =
                       endsWithRate(name)
                           ? below(object, std::string_view(name).substr(0, name.size() - 4))
                           : nullptr) {
            if (hasNoRowsYet(*base)) {
                dataMissing_ = true;
            } else {
                value = base->rateAt(t);
            }
        } else {
            dataMissing_ = true;
        }
    }
}

void terminateRoutineSoilModel() { Zududer::finish(); }

namespace {

// The last two names must match the strings compared in the constructor, which picks the variant
// from them.
const ExportModuleRegister registered{{"VTU", newNamedExportModule<VTU>},
                                      {"vtp", newNamedExportModule<VTU>},
                                      {"wireframe.vtu", newNamedExportModule<VTU>}};

}  // namespace

}  // namespace ostrel
