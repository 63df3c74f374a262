#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportBaseClass.h"
#include "tools/Coordinates.h"

namespace ostrel {

class OstrelBase;
class VtkCollection;
class VtkXmlFile;

/// One ring of ten points around a root node or tip, or the disc of a shoot.
struct Ring {
    static constexpr int pointCount = 10;
    /// For a disc, and for the rings that fill up an empty root piece.
    static constexpr int notLinked = -2;
    /// For the last ring of a root, its tip's.
    static constexpr int lastOfRoot = -1;

    std::array<Coordinate, pointCount> points;  // cm, absolute, by increasing angle
    Coordinate center;                          // cm, absolute
    /// The index of the ring after this one along its root.
    int next = notLinked;
    /// The values of the module's variable list, in its order; empty without point data.
    std::vector<double> values;
};

/// The rings of one file. A deque, not a vector: a file of a large root system holds thousands
/// of rings, and a vector grown by doubling would for a moment hold them twice.
using Rings = std::deque<Ring>;

/// The output modules "VTU", "vtp" and "wireframe.vtu": at each output time the root systems as
/// an ASCII VTK file, "roots" + time + ending, listed in a collection file.
///  - "VTU": each root as a chain of tubes around its nodes, each shoot as a flat disc, and, on
///    request, a tube file per depletion zone with the rings widened to the zone's radius;
///  - "vtp" and "wireframe.vtu": each root as a line through its nodes (poly data or an
///    unstructured grid).
/// Settings: "includeShoots", "includeRoots", "includeVTUForDepletionZones" (tube files only),
/// "includePointData" and "pointDataVariables" (paths below each root node to write as data).
class VTU final : public ExportBase {
public:
    explicit VTU(std::string_view name);
    ~VTU() override;

    void initialize() override;
    void run(Time t) override;
    /// Closes the collection; only the first call after initialize() does anything.
    void finalize() override;

    /// The names of the values written, in order.
    const std::vector<std::string>& variables() const { return variableList_; }
    const std::set<std::string>& depletionZones() const { return depletionZones_; }
    const std::string& collectionFileName() const { return collectionFileName_; }

    // The steps of run(), for tests.
    void storeCircleShoot(Time t, OstrelBase& object, Rings& list);
    void storeCircleRoot(Time t, OstrelBase& object, Rings& list);
    void completeRings(Rings& list) const;

private:
    enum class Variant { tubes, polyData, wireframe };
    struct PlantNumber {
        int plant;
        int type;
    };
    class RingWalk;

    void readVariables(OstrelBase* block);
    void loadList(const std::string& prefix, OstrelBase& object, std::set<std::string>& out);
    void makeDisc(Time t, OstrelBase& shoot, Rings& list);
    void addRingsOfRoot(Time t, OstrelBase& dataPoints, Rings& list);
    const PlantNumber& plantNumber(OstrelBase& plantPosition);
    void addData(Time t, Ring& ring, OstrelBase& object);
    void writeDataFile(Time t, const std::string& timeText);
    void writeDepletionZones(const Rings& rings, const std::string& timeText) const;
    void writeZoneCollections() const;

    Variant variant_;
    bool includeRoots_ = true;
    bool includeShoots_ = true;
    bool includePointData_ = true;
    bool includeVTUForDepletionZones_ = false;
    bool dataMissing_ = false;
    std::vector<std::string> variableList_;  // ascending byte order
    std::set<std::string> depletionZones_;
    std::string collectionFileName_ = "visualisationRoots.pvd";
    std::unique_ptr<VtkCollection> collection_;
    /// Each plant keeps the number it was given when a walk first met it; types are numbered
    /// from 0 in the order they are met.
    std::map<const OstrelBase*, PlantNumber> plantNumbers_;
    std::vector<std::string> plantTypeNames_;
    PlantNumber currentPlant_{0, 0};
};

/// Ends the routine-based soil model when it runs; nothing otherwise. Finalising the root
/// visualisation calls it, and so does the end of a run where that module is off. A file of the
/// soil model that cannot be finished is an error that names it.
void terminateRoutineSoilModel();

}  // namespace ostrel
