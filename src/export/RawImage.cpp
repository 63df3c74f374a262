/*
 * Turns the root system into a regular grid of points, each holding the share of its voxel that
 * roots, or zones around them, fill, and writes it as VTK images and a raw file. initialize()
 * fixes the voxel size, the grid and the variables that give a radius. At each output time run()
 * rasterises one variable after another: a walk over the roots cuts each into segments, and
 * rasterSegment() samples these into a sparse map keyed by grid index. The writers fill the gaps
 * in that map with zeros, and depletion zones are also summed up in the output table when there is
 * one.
 */
#include "export/RawImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "export/ExportLibrary.h"
#include "export/RootWalk.h"
#include "export/TabledOutput.h"
#include "tools/Messages.h"
#include "tools/OutputFile.h"
#include "tools/Text.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

constexpr double boxMargin = 0.5;         // cm added to the box on every side
constexpr double indexRounding = 0.49;    // voxels; kept on purpose
constexpr double reportedOutside = 0.01;  // cm3
constexpr int valuesPerLine = 50;
/// A grid with more points than this is refused: its raw image alone would take 64 GiB.
constexpr std::int64_t largestGrid = std::int64_t{1} << 34;
// Closes the elements that run() opens for the image, innermost first; the two must stay matched.
constexpr std::string_view imageFooter =
    "\t\t\t</PointData>\n\t\t</Piece>\n\t</ImageData>\n</VTKFile>\n";

struct Vector3 {
    double x, y, z;
};
Vector3 plain(const Coordinate& c) { return {c.x, c.y, c.z}; }
double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vector3& a) { return std::sqrt(dot(a, a)); }

/// The distance of p from the line through the origin along d, with tau placing the foot of the
/// perpendicular at tau d; along a zero d, the distance from the origin.
double lineDistance(const Vector3& d, const Vector3& p, double& tau) {
    const double dd = dot(d, d);
    if (dd == 0) {
        tau = 0;
        return norm(p);
    }
    // With p taken from a segment's start and d running to its end, tau is 0 at the start and 1 at
    // the end, and goes beyond these past the ends: d = (2,0,0) and p = (3,1,0) give tau = 6/4 =
    // 1.5 and a distance of 1. The caller handles the ends.
    tau = dot(p, d) / dd;
    return norm({p.x - tau * d.x, p.y - tau * d.y, p.z - tau * d.z});
}

/// Voxel centres from lo to hi, both multiples of the voxel size: counted, not summed, so that
/// rounding never loses the last one.
std::int64_t stepsBetween(double lo, double hi, double perVoxel) {
    // The small addition lifts a quotient that rounding left just under a whole number:
    // 2.9999999999 counts as 3 steps and so gives 4 centres, not 3.
    return static_cast<std::int64_t>(std::floor((hi - lo) * perVoxel + 1e-9)) + 1;
}

// Appends the four bytes of the value, lowest first on either kind of machine, so that the raw
// file does not depend on where it was written.
void appendFloat(std::string& out, float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if constexpr (std::endian::native == std::endian::big) {
        bits = ((bits & 0xffu) << 24) | ((bits & 0xff00u) << 8) | ((bits >> 8) & 0xff00u) |
               (bits >> 24);
    }
    char bytes[4];
    std::memcpy(bytes, &bits, 4);
    out.append(bytes, 4);
}

}  // namespace

// The stretch between two neighbouring data points of one root; its radius changes linearly from
// r1 at a to r2 at b.
struct RawImage::Segment {
    Coordinate a;  // cm, absolute
    Coordinate b;
    double r1;  // cm
    double r2;
};

RawImage::RawImage() : ExportBase("rasterImage"), collectionFileName_(getName() + ".pvd") {}
RawImage::~RawImage() {
    // Nothing may leave a destructor.
    try {
        // radius() only raises the flag, so that however many tables were empty, one warning is
        // given when the module goes.
        if (dataMissing_) msg::warning("RawImage: Data is not simulated entering 0 in the list");
    } catch (const std::exception&) {
    }
}

void RawImage::initialize() {
    OstrelBase& block = *settings();
    Database& keys = block.getChildren();
    keys.get(Name("voxelsize"), Unit("cm")).get(voxelSize_);
    keys.get(Name("rootDiameterScalingFactor"), Unit("100%")).get(scaling_);
    keys.get(Name("edgeSmoothing"), Unit("cm")).get(edgeSmoothing_);
    keys.get(Name("substeps"), Unit("#")).get(substeps_);
    // Written as a negation so that a voxel size that is not a number is refused too.
    if (!(voxelSize_ > 0) || !std::isfinite(voxelSize_)) {
        msg::error("RawImage: \"voxelsize\" must be greater than 0");
    }
    if (substeps_ < 1) msg::error("RawImage: \"substeps\" must be at least 1");
    // Must be set before readGrid(), which counts the grid points with it.
    perVoxel_ = 1 / voxelSize_;
    voxelVolume_ = voxelSize_ * voxelSize_ * voxelSize_;
    keys.get(Name("includeBinaryRawImage"), anyTime).get(writeRaw_);
    keys.get(Name("includeVTKImage"), anyTime).get(writeVtk_);
    // Read but not used: segments of one root always combine by their maximum and roots add.
    std::string overlap;
    if (OstrelBase* found = keys.existing(Name("overlapFunction"))) found->get(overlap);
    additive_ = overlap != "maximum" && !overlap.empty();
    readGrid(block);
    // Stays open over the whole run: each run() adds its image, and finalize() closes it.
    if (writeVtk_) {
        collection_ = std::make_unique<VtkCollection>(
            collectionFileName_, "RawImage::run: Failed to open " + collectionFileName_);
    }
    std::string list = "rootDiameter";
    if (OstrelBase* found = keys.existing(Name("radiusComesFrom"))) found->get(list);
    Database& dataPointTemplate =
        originObject()->getChildren().get(Name("dataPointTemplate"), anyTime).getChildren();
    // Only names that lead to something in the data point template are kept; the others are
    // dropped without a message.
    std::size_t position = 0;
    while (position < list.size()) {
        std::string word = nextWord(list, position, ',');
        if (dataPointTemplate.existingPath(word, anyTime)) variables_.insert(word);
    }
    // Null when the module found is not a Table; run() then leaves out the summary.
    table_ = dynamic_cast<Table*>(findModule("table"));
}

// Sets the corners and the number of points along each axis. Each corner that the block lacks is
// taken from the environment's dimensions, so one may be given without the other.
void RawImage::readGrid(OstrelBase& block) {
    Database& keys = block.getChildren();
    OstrelBase* low = keys.existing(Name("minCorner"));
    OstrelBase* high = keys.existing(Name("maxCorner"));
    if (!low || !high) {
        Database& dimensions = originObject()
                                   ->getChildren()
                                   .get(Name("environment"), anyTime)
                                   .getChildren()
                                   .get(Name("dimensions"), anyTime)
                                   .getChildren();
        if (!low) low = &dimensions.get(Name("minCorner"), anyTime);
        if (!high) high = &dimensions.get(Name("maxCorner"), anyTime);
    }
    low->get(lower_);
    high->get(upper_);
    const Coordinate margin(boxMargin, boxMargin, boxMargin);
    upper_ += margin;
    lower_ -= margin;
    auto points = [&](double from, double to) {
        // Counts both end points and rounds up, so the grid reaches the far side: corners at -10
        // and 10 cm become -10.5 and 10.5 with the margin, and a voxel size of 1 cm gives 1 + 21 =
        // 22 points.
        const double n = std::ceil(1 + (to - from) * perVoxel_);
        // Tested while still a double, because converting a value that does not fit the integer is
        // undefined. The negated test also catches a count that is not a number, and corners so
        // far reversed that no point is left.
        if (!(n >= 1) || n > static_cast<double>(std::numeric_limits<int>::max())) {
            msg::error("RawImage: the grid from minCorner to maxCorner with voxelsize " +
                       convertToString(voxelSize_) + " cannot be written");
        }
        return static_cast<std::int64_t>(n);
    };
    nx_ = points(lower_.x, upper_.x);
    ny_ = points(lower_.y, upper_.y);
    nz_ = points(lower_.z, upper_.z);
    // Multiplied as doubles: three counts that each fit an int can overflow 64 bits together.
    if (static_cast<double>(nx_) * static_cast<double>(ny_) * static_cast<double>(nz_) >
        static_cast<double>(largestGrid)) {
        msg::error("RawImage: a grid of " + convertToString(nx_) + " x " + convertToString(ny_) +
                   " x " + convertToString(nz_) + " points is too large to write");
    }
}

// A point on a face of the box counts as inside.
bool RawImage::insideBox(const Coordinate& p) const {
    return !(p.x < lower_.x || p.y < lower_.y || p.z < lower_.z || p.x > upper_.x ||
             p.y > upper_.y || p.z > upper_.z);
}

// Rasterises the roots one by one. Within a root the segments go into scratch_ by their maximum,
// and the finished root is then added to total_: segments giving 0.6 and 0.8 in a voxel leave 0.8,
// and a second root with 0.5 there makes 1.3. A total above 1 therefore tells that different roots
// overlap, which writeSummary() relies on. The divisor turns the variable into a radius, 2 for a
// diameter and 1 for a radius.
class RawImage::SegmentWalk final : public RootVisitor {
public:
    SegmentWalk(RawImage& module, Time t, std::string_view name, double divisor, VoxelImage& total,
                VoxelImage& scratch, double& outside)
        : module_(module),
          t_(t),
          name_(name),
          divisor_(divisor),
          total_(total),
          scratch_(scratch),
          outside_(outside) {}

    void root(OstrelBase& dataPoints) override {
        std::vector<OstrelBase*> entries;
        rootEntries(t_, dataPoints, entries);
        scratch_.clear();
        // Compared as k + 1 so that a root with no entry or a single one gives no segment; size()
        // - 1 would wrap round at zero.
        for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
            OstrelBase& a = *entries[k];
            OstrelBase& b = *entries[k + 1];
            Segment segment{};
            segment.a = a.absolutePositionAt(t_);
            const double volume =
                a.getChildren().get(Name("rootSegmentVolume"), anyTime).valueAt(t_);  // cm3
            segment.b = b.absolutePositionAt(t_);
            // Left out only when both ends lie outside, and then its whole volume is counted as
            // lost. A segment with one end inside is rasterised, and rasterSegment() sorts out its
            // voxels singly.
            if (!module_.insideBox(segment.a) && !module_.insideBox(segment.b)) {
                outside_ += volume;
                continue;
            }
            segment.r1 = radius(a);
            segment.r2 = radius(b);
            module_.rasterSegment(segment, scratch_, outside_);
        }
        for (const auto& [key, value] : scratch_) total_[key] += value;
    }

private:
    double radius(OstrelBase& entry) {
        OstrelBase& source = *entry.getChildren().getPath(name_, anyTime);
        // A table without rows cannot be asked for a value, so the radius is taken as 0 and the
        // gap is noted for the destructor's warning.
        if (hasNoRowsYet(source)) {
            module_.dataMissing_ = true;
            return 0;
        }
        const double value = source.valueAt(t_);
        return value / divisor_ * module_.scaling_;
    }

    RawImage& module_;
    Time t_;
    std::string name_;
    double divisor_;
    VoxelImage& total_;
    VoxelImage& scratch_;
    double& outside_;
};

// Adds to total and outside without resetting them, so the caller must start each variable with
// both empty. The scratch map is cleared for each root and is passed in only to be reused.
void RawImage::rasterRoot(Time t, std::string_view name, double divisor, OstrelBase& object,
                          VoxelImage& total, VoxelImage& scratch, double& outside) {
    SegmentWalk walk(*this, t, name, divisor, total, scratch, outside);
    walkRoots(t, object, walk);
}

// Works out, for each voxel near the segment, the share of its volume that the segment fills, by
// testing substeps_ cubed points inside it. The shape is a cone between the two radii with rounded
// ends, its surface blurred by edgeSmoothing_.
void RawImage::rasterSegment(const Segment& segment, VoxelImage& scratch, double& outside) const {
    const double rmax = std::max(segment.r1, segment.r2);
    const double e = edgeSmoothing_;
    const Vector3 a = plain(segment.a);
    const Vector3 d = plain(segment.b - segment.a);
    const double reach = 2 * rmax + e;
    auto low = [&](double p, double q) {
        // The search box is widened to whole multiples of the voxel size, so that all segments
        // sample the same voxel centres and their shares can be compared: with voxels of 0.1 cm a
        // lower bound of 1.23 becomes 1.2, and an upper bound of 1.27 becomes 1.3.
        return std::floor((std::min(p, q) - reach) * perVoxel_) / perVoxel_;
    };
    auto high = [&](double p, double q) {
        return std::ceil((std::max(p, q) + reach) * perVoxel_) / perVoxel_;
    };
    const Vector3 lo{low(segment.a.x, segment.b.x), low(segment.a.y, segment.b.y),
                     low(segment.a.z, segment.b.z)};
    const Vector3 hi{high(segment.a.x, segment.b.x), high(segment.a.y, segment.b.y),
                     high(segment.a.z, segment.b.z)};
    const std::int64_t countX = stepsBetween(lo.x, hi.x, perVoxel_);
    const std::int64_t countY = stepsBetween(lo.y, hi.y, perVoxel_);
    const std::int64_t countZ = stepsBetween(lo.z, hi.z, perVoxel_);
    const double v = voxelSize_;
    const double s = v / substeps_;
    // Distance from the voxel centre back to the first sample, which puts the samples evenly about
    // the centre: a voxel of 1 with 4 substeps has s = 0.25 and h = 0.375, so they lie at -0.375,
    // -0.125, 0.125 and 0.375. With one substep h is 0 and the centre itself is sampled.
    const double h = v / 2 - s / 2;
    const double samples = static_cast<double>(substeps_) * substeps_ * substeps_;
    for (std::int64_t i = 0; i < countX; ++i) {
        const double x = lo.x + static_cast<double>(i) * v;
        for (std::int64_t j = 0; j < countY; ++j) {
            const double y = lo.y + static_cast<double>(j) * v;
            for (std::int64_t k = 0; k < countZ; ++k) {
                const double z = lo.z + static_cast<double>(k) * v;
                double tau = 0;
                // Spares the sampling of voxels whose centre is more than a voxel beyond the
                // larger radius from the axis.
                if (lineDistance(d, {x - a.x, y - a.y, z - a.z}, tau) > rmax + v) continue;
                double weights = 0;
                for (int si = 0; si < substeps_; ++si) {
                    const double qx = x - h + si * s - a.x;
                    for (int sj = 0; sj < substeps_; ++sj) {
                        const double qy = y - h + sj * s - a.y;
                        for (int sk = 0; sk < substeps_; ++sk) {
                            const double qz = z - h + sk * s - a.z;
                            const Vector3 q{qx, qy, qz};
                            double delta = lineDistance(d, q, tau);
                            // Past either end the distance is measured to the end point itself and
                            // tau is held there. This rounds off the ends, so that segments
                            // meeting at an angle leave no notch, and keeps the radius below from
                            // running on beyond r1 or r2.
                            if (tau > 1) {
                                tau = 1;
                                delta = norm({qx - d.x, qy - d.y, qz - d.z});
                            } else if (tau < 0) {
                                tau = 0;
                                delta = norm(q);
                            }
                            const double r = segment.r1 + tau * (segment.r2 - segment.r1);
                            if (delta > r + e) continue;
                            // Falls evenly from 1 at r - e to 0 at r + e, with a half on the
                            // surface: r = 0.5, e = 0.1 and delta = 0.55 give 0.25. When e is 0
                            // the division is never reached, as a sample is then either skipped
                            // above or wholly inside.
                            weights += delta <= r - e ? 1 : 0.5 * ((r - delta) / e + 1);
                        }
                    }
                }
                const double f = weights / samples;
                // Voxel centres lie on multiples of the voxel size but the grid starts at lower_,
                // so the nearest grid point is taken: 2.6 voxels from the corner becomes 3.09 and
                // gives index 3, while exactly 2.5 becomes 2.99 and gives 2.
                const auto ix =
                    static_cast<std::int64_t>((x - lower_.x) * perVoxel_ + indexRounding);
                const auto iy =
                    static_cast<std::int64_t>((y - lower_.y) * perVoxel_ + indexRounding);
                const auto iz =
                    static_cast<std::int64_t>((z - lower_.z) * perVoxel_ + indexRounding);
                if (ix >= 0 && ix < nx_ && iy >= 0 && iy < ny_ && iz >= 0 && iz < nz_) {
                    // x runs fastest and z slowest, the order in which both writers put the points
                    // out: with nx_ = 4 and ny_ = 3, the point (1, 2, 1) has the key 1 + 4 * (2 +
                    // 3 * 1) = 21.
                    const std::int64_t key = ix + nx_ * (iy + ny_ * iz);
                    const auto [entry, made] = scratch.try_emplace(key, static_cast<float>(f));
                    // Neighbouring segments of a root cover the same voxels at their joint; the
                    // larger share is kept, where a sum would count the joint twice.
                    if (!made && f > entry->second) entry->second = static_cast<float>(f);
                } else {
                    outside += f * voxelVolume_;
                }
            }
        }
    }
}

void RawImage::run(Time t) {
    const std::string timeText = outputTimeText(t, '-');
    const std::string imageName = "roots_" + getName() + "_" + timeText + ".vti";
    if (writeVtk_) {
        imageFile_ = std::make_unique<VtkXmlFile>(
            imageName, "RawImage: Failed to open " + imageName, std::string(imageFooter));
        TextWriter& out = imageFile_->out();
        // The extent names the first and last index, not the count: 22 points are written as 0 21.
        auto extent = [&] { out << "0 " << nx_ - 1 << " 0 " << ny_ - 1 << " 0 " << nz_ - 1; };
        out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" version=\"0.1\" "
            << "byte_order=\"LittleEndian\">\n<ImageData WholeExtent=\"";
        extent();
        const double spacing = 1 / perVoxel_;
        out << "\" Origin=\"" << lower_ << "\" Spacing=\"" << spacing << ' ' << spacing << ' '
            << spacing << "\">\n\t<Piece Extent=\"";
        extent();
        out << "\">\n\t\t<PointData>\n";
        imageFile_->checkpoint();
    }
    VoxelImage roots;
    VoxelImage scratch;
    double outside = 0;
    // Done even when rootDiameter is not among the variables, because writeSummary() needs the
    // share that the roots themselves take.
    rasterRoot(t, "rootDiameter", 2, *originObject(), roots, scratch, outside);
    VoxelImage image;
    for (const std::string& name : variables_) {
        image.clear();
        if (name == "rootDiameter") {
            image = roots;
        } else {
            // Started afresh, so that the warning gives the loss of this variable alone.
            outside = 0;
            rasterRoot(t, name, 1, *originObject(), image, scratch, outside);
            if (outside > reportedOutside) {
                msg::warning("RawImage: ignoring roots outside grid. Volume error for " + name +
                             " at time " + convertToString(t) + " = " + convertToString(outside));
            }
        }
        if (writeRaw_ && name == "rootDiameter") writeRawFile(timeText, image);
        if (writeVtk_) writeImageArray(name, image);
        if (table_ && findWord(name, "DepletionZone")) writeSummary(t, name, image, roots);
    }
    if (writeVtk_) {
        imageFile_->close();
        imageFile_.reset();
    }
    // Added once the image is closed, so the collection lists finished files only.
    if (collection_) collection_->add(t, imageName);
}

// Writes every grid point, filling in zeros between the entries. The key only moves forward, so
// the image must give its entries in rising order: entries at 3 and 5 come out as three zeros, a
// value, one zero and a value.
void RawImage::writeImageArray(std::string_view name, const VoxelImage& image) {
    TextWriter& out = imageFile_->out();
    out << "\t\t\t\t<DataArray type=\"Float32\" Name=\"" << name
        << "\" NumberOfComponents=\"1\" format=\"ascii\">\n";
    std::int64_t written = 0;  // numbers since the last line break
    std::int64_t key = 0;
    auto zeros = [&](std::int64_t until) {
        for (; key < until; ++key) out << "0 ";
    };
    for (const auto& [at, value] : image) {
        // Must come before zeros(), which moves key up to at and would leave nothing to count.
        written += at - key;  // the zeros before it
        zeros(at);
        out << static_cast<double>(value) << ' ';
        ++key;
        // Lines are broken only after a stored value, so a long stretch of zeros stays on one
        // line.
        if (++written > valuesPerLine) {
            out << '\n';
            written = 0;
        }
    }
    zeros(gridPoints());
    out << "\n\t\t\t\t</DataArray>\n";
    // The next rasterisation asks the model: the file is complete on disk before it.
    imageFile_->checkpoint();
}

// Writes bare floats with no header; the file name carries the grid's size and its lower corner,
// without which the numbers could not be placed.
void RawImage::writeRawFile(const std::string& timeText, const VoxelImage& image) const {
    TextWriter corner;
    corner << lower_.x << ',' << lower_.y << ',' << lower_.z;
    const std::string name = "roots_" + getName() + "_" + timeText + "_dim_xyz_" +
                             convertToString(nx_) + "," + convertToString(ny_) + "," +
                             convertToString(nz_) + "_ori_xyz_" + std::string(corner.text()) +
                             ".raw";
    OutputFile file(name, "RawImage: Failed to open " + name);
    std::string bytes;
    std::int64_t key = 0;
    const std::string zero(4, '\0');
    auto flushBytes = [&] {
        file << bytes;
        bytes.clear();
    };
    for (const auto& [at, value] : image) {
        for (; key < at; ++key) bytes += zero;
        appendFloat(bytes, value);
        ++key;
        if (bytes.size() > (1u << 20)) flushBytes();
    }
    // Fills up the grid behind the last entry; an image without entries is written entirely here.
    // The bytes go out in portions of about 1 MiB, so a large empty grid is not gathered in memory
    // first.
    for (; key < gridPoints(); ++key) {
        bytes += zero;
        if (bytes.size() > (1u << 20)) flushBytes();
    }
    flushBytes();
    file.close();
}

// Sums the depletion zones over the voxels, counting only the room that roots leave free. With g =
// 1.5 and a root share of 0.2, the free share is 0.8: the volume gains min(1.5, 0.8) = 0.8, and
// the overlap gains 0.5 * 0.8 = 0.4. The overlap is reported as a fraction of the volume, here
// 0.5.
void RawImage::writeSummary(Time t, std::string_view name, const VoxelImage& image,
                            const VoxelImage& roots) const {
    double volumeSum = 0;
    double overlapSum = 0;
    for (const auto& [key, g] : image) {
        float free = 1;
        const auto root = roots.find(key);
        if (root != roots.end()) {
            if (root->second > 1) continue;  // roots overlap there
            free = 1 - root->second;
        }
        const double share = free;
        volumeSum += std::min(static_cast<double>(g), share);
        // Capped at the free share, so three or more zones on one spot count as overlapping there
        // once.
        if (g > 1) overlapSum += std::min((static_cast<double>(g) - 1) * share, share);
    }
    const double volume = volumeSum * voxelVolume_;  // cm3
    // No depletion zone at all has no overlap either.
    const double overlap = volumeSum == 0 ? 0 : overlapSum * voxelVolume_ / volume;
    std::size_t position = 0;
    // Only the part of the name before the first slash goes into the path.
    const std::string path = "//soil/" + nextWord(name, position, '/');
    table_->writeLine("OverlapDepletionzones", t, overlap, 0, Unit("100%"), path);
    table_->writeLine("VolumeDepletionzones", t, volume, 0, Unit("cm3"), path);
}

// Not reached when an error ends the run: runExportModules() then destroys the modules without
// finalising them.
void RawImage::finalize() {
    if (collection_) collection_->close();
}

namespace {

const ExportModuleRegister registered{{"rasterImage", newExportModule<RawImage>}};

}  // namespace

}  // namespace ostrel
