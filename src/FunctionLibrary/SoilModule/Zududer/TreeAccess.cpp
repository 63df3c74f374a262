// The routine layer's by-reference reads of the model tree, over the soil models' tree helpers.
#include "FunctionLibrary/SoilModule/Zududer/TreeAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/OstrelBase.h"
#include "tools/Coordinates.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {

// The lookup starts at the origin object on each call and keeps no pointer between calls.
OstrelBase& found(const char* path) { return soil::required(*originObject(), path); }

// The path is looked up once, before the loop, so a missing path is an error even when n is 0.
// Nodes are then read one by one, and the first bad value stops the run with the object's path in
// the message.
void spatial(Time t, const double* x, const double* y, const double* z, double* values,
             std::int32_t n, const char* path) {
    OstrelBase& object = found(path);
    for (std::int32_t i = 0; i < n; ++i) {
        object.get(t, Coordinate(x[i], y[i], z[i], false), values[i]);
        // A soil field that is not a number would spread through every later step.
        if (!std::isfinite(values[i]))
            msg::error("Soil: '" + object.getPath() + "' is not a finite number at a soil node");
    }
}

}  // namespace

void getdatabypath(const double& t, double& value, const char* path, const int&) {
    found(path).get(t, value);
}

// Shares the loop and the finite check with getspatialdatabypath; only the time differs.
void getdataarraybypath(const double* x, const double* y, const double* z, double* values,
                        const std::int32_t& n, const char* path, const int&) {
    spatial(0, x, y, z, values, n, path);
}

void getspatialdatabypath(const double& t, const double* x, const double* y, const double* z,
                          double* values, const std::int32_t& n, const char* path, const int&) {
    spatial(t, x, y, z, values, n, path);
}

void getdatabypath_coordinate(double& x, double& y, double& z, const char* path, const int&) {
    // Read into a local first, so the caller's three numbers are assigned only once the object has
    // answered.
    Coordinate c;
    found(path).get(c);
    x = c.x;
    y = c.y;
    z = c.z;
}

void getdatabypath_logical(std::int8_t& flag, const char* path, const int&) {
    // The tree answers with a bool while the caller holds an 8-bit integer, hence the detour
    // through b.
    bool b = false;
    found(path).get(b);
    flag = b ? 1 : 0;
}

void getdatabypath_time(double& value, const char* path, const int&) { found(path).get(value); }

// One buffer serves as input and output, so the path is copied out before anything is written
// back. A capacity of zero or less counts as size 0, and the buffer is then neither read nor
// written.
void getdatabypath_string(char* buffer, const int& capacity) {
    const std::size_t size = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    // The path ends at its zero, or at the end of the buffer.
    const std::string path(buffer, std::find(buffer, buffer + size, '\0'));
    std::string value;
    found(path.c_str()).get(value);
    // With capacity 10, the text "loam" fills 4 bytes and blanks the other 6. No terminating zero
    // is added, so the caller must go by the capacity.
    const std::size_t kept = std::min(value.size(), size);
    std::memcpy(buffer, value.data(), kept);
    std::memset(buffer + kept, ' ', size - kept);
}

// Uses the optional lookup, so callers can ask here before a read that would end the run, as
// outvtk does for the temperature.
void existingdatapath(std::int64_t& flag, const char* path, const int&) {
    flag = soil::optional(*originObject(), path) ? 1 : 0;
}

}  // namespace ostrel::zududer
