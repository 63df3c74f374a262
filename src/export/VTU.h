#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/ExportBaseClass.h"
#include "tools/Coordinates.h"
#include "tools/VectorMath.h"

namespace ostrel {

class OstrelBase;
class VtkCollection;
class VtkXmlFile;

/// A position or direction as a file keeps it until it is written: its coordinates alone,
/// without the mark of an estimate, which no file shows.
struct RingPoint {
    double x = 0, y = 0, z = 0;

    // Implicit both ways, on purpose: a ring point stands wherever a coordinate does.
    RingPoint() = default;
    RingPoint(const Coordinate& c) : x(c.x), y(c.y), z(c.z) {}
    operator Coordinate() const { return Coordinate(x, y, z); }
};

/// One ring of ten points around a root node or tip, or the disc of a shoot. It keeps what its
/// points are made from, not the points: they are the start turned about the axis by each tenth
/// of a full turn, at the ring's radius around its centre. They are worked out whenever they are
/// needed, by the same arithmetic each time, and so come out the same to the last bit.
struct Ring {
    static constexpr int pointCount = 10;
    /// For a disc, and for the rings that fill up an empty root piece.
    static constexpr int notLinked = -2;
    /// For the last ring of a root, its tip's.
    static constexpr int lastOfRoot = -1;
    /// The turn of each point from the start, by increasing angle.
    using Turns = std::array<Turn, pointCount>;

    RingPoint center;   // cm, absolute
    RingPoint axis;     // length 1
    RingPoint start;    // length 1, across the axis
    double radius = 0;  // cm
    /// The index of the ring after this one along its root.
    int next = notLinked;
    /// Which of the turned points comes first: each ring starts where it twists least against the
    /// ring before it.
    std::uint8_t first = 0;

    /// Point k (cm, absolute), counted from the first.
    Coordinate point(int k, const Turns& turns) const;
};

/// The rings of one file, in blocks of a fixed count, and the values of the module's variable
/// list for each ring. A file of a large root system holds thousands of rings: a vector grown by
/// doubling would for a moment hold them twice, and a deque, whose blocks hold few rings, keeps
/// much of its room unused.
class Rings {
public:
    static constexpr std::size_t blockSize = 64;  // rings

    template <class List, class Element>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ring;
        using difference_type = std::ptrdiff_t;
        using pointer = Element*;
        using reference = Element&;

        Iterator() = default;
        Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.index_ == b.index_;
        }

    private:
        List* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = Iterator<Rings, Ring>;
    using const_iterator = Iterator<const Rings, const Ring>;

    /// Each ring keeps that many values (0 without point data), all 0 until set.
    explicit Rings(std::size_t valuesPerRing);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Ring& operator[](std::size_t i) { return blocks_[i / blockSize]->rings[i % blockSize]; }
    const Ring& operator[](std::size_t i) const {
        return blocks_[i / blockSize]->rings[i % blockSize];
    }
    Ring& back() { return (*this)[size_ - 1]; }
    const Ring& back() const { return (*this)[size_ - 1]; }
    void push_back(const Ring& ring);
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    std::size_t valuesPerRing() const { return valuesPerRing_; }
    std::span<double> values(std::size_t i) {
        return {blocks_[i / blockSize]->values.get() + (i % blockSize) * valuesPerRing_,
                valuesPerRing_};
    }
    std::span<const double> values(std::size_t i) const {
        return {blocks_[i / blockSize]->values.get() + (i % blockSize) * valuesPerRing_,
                valuesPerRing_};
    }
    /// Point k of ring i (cm, absolute).
    Coordinate point(std::size_t i, int k) const { return (*this)[i].point(k, turns_); }
    const Ring::Turns& turns() const { return turns_; }

private:
    struct Block {
        std::array<Ring, blockSize> rings;
        std::unique_ptr<double[]> values;  // valuesPerRing_ for each ring, ring by ring
    };
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
    std::size_t valuesPerRing_;
    Ring::Turns turns_;
};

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

    /// An empty list of rings, each with room for a value of each variable written.
    Rings newRings() const;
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
    void addData(Time t, std::span<double> values, OstrelBase& object);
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
