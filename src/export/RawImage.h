#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "export/ExportBaseClass.h"
#include "tools/Coordinates.h"

namespace ostrel {

class OstrelBase;
class Table;
class VtkCollection;

/// A sparse voxel image: the grid point's key (x fastest, then y, then z) to its value; an
/// absent key is 0.
using VoxelImage = std::map<std::int64_t, float>;

/// The module "rasterImage": at each output time the root system as voxel images on one fixed
/// grid. Each voxel of the root image holds the share of its volume inside roots; each further
/// quantity named in "radiusComesFrom" (a depletion-zone radius, say) gives an image of the share
/// inside tubes of that radius. Written as VTK image data, as a raw file of 4-byte floats, and,
/// for depletion zones, as their volume and overlap in the value table.
class RawImage final : public ExportBase {
public:
    RawImage();
    ~RawImage() override;

    void initialize() override;
    void run(Time t) override;
    void finalize() override;

    /// Adds to `total` the image at t of every root at or below the object, with the radius at a
    /// node being the value of the object at path `name` below it, divided by `divisor`, times
    /// the scaling factor. What falls outside the grid adds to `outside` (cm3).
    void rasterRoot(Time t, std::string_view name, double divisor, OstrelBase& object,
                    VoxelImage& total, VoxelImage& scratch, double& outside);

    // The grid, for tests.
    const Coordinate& lowerCorner() const { return lower_; }
    const Coordinate& upperCorner() const { return upper_; }
    std::int64_t pointsX() const { return nx_; }
    std::int64_t pointsY() const { return ny_; }
    std::int64_t pointsZ() const { return nz_; }
    double voxelVolume() const { return voxelVolume_; }
    const std::set<std::string>& imageVariables() const { return variables_; }

private:
    class SegmentWalk;
    struct Segment;

    void readGrid(OstrelBase& block);
    void rasterSegment(const Segment& segment, VoxelImage& scratch, double& outside) const;
    bool insideBox(const Coordinate& p) const;
    std::int64_t gridPoints() const { return nx_ * ny_ * nz_; }
    void writeImageArray(std::string_view name, const VoxelImage& image);
    void writeRawFile(const std::string& timeText, const VoxelImage& image) const;
    void writeSummary(Time t, std::string_view name, const VoxelImage& image,
                      const VoxelImage& roots) const;

    std::string collectionFileName_;
    std::unique_ptr<VtkCollection> collection_;
    std::unique_ptr<class VtkXmlFile> imageFile_;
    double perVoxel_ = 0;       // 1/cm
    double voxelSize_ = 0;      // cm
    double scaling_ = 0;        // fraction
    double edgeSmoothing_ = 0;  // cm
    double voxelVolume_ = 0;    // cm3
    bool writeRaw_ = false;
    bool writeVtk_ = false;
    bool additive_ = true;      // read, and used by nothing
    bool dataMissing_ = false;  // a radius came from a table without rows yet
    int substeps_ = 0;
    Coordinate lower_;
    Coordinate upper_;
    std::int64_t nx_ = 0;
    std::int64_t ny_ = 0;
    std::int64_t nz_ = 0;
    std::set<std::string> variables_;
    Table* table_ = nullptr;
};

}  // namespace ostrel
