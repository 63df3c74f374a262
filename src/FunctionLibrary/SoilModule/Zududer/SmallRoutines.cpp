// Small routines of the routine layer that no run reaches.
#include "FunctionLibrary/SoilModule/Zududer/SmallRoutines.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

void tminquorvel(double& tinit, double& dt, double& dtmin, double& tprint0, double& dtopt,
                 double& dtold) {
    // The step, the preferred step and the previous step all start at 0.001, five times the
    // smallest step of 0.0002.
    tinit = 0;
    dt = 0.001;
    dtmin = 0.0002;
    tprint0 = 0;
    dtopt = 0.001;
    dtold = 0.001;
}

void atminquorvel(double& gwl0l, std::int8_t& freed, std::int8_t& seepf, std::int8_t& qgwlf,
                  double& aqh, double& bqh, double& hseep) {
    // Of the three flags only the free-drainage one starts set.
    gwl0l = -300;
    freed = 1;
    seepf = 0;
    qgwlf = 0;
    aqh = -0.1687;
    bqh = -0.02674;
    hseep = 0;
}

// The remainder takes the sign of n, so -3 gives -1; comparing with 0 keeps the test right for
// negative numbers.
bool iseven(std::int64_t n) { return n % 2 == 0; }

void basinfquorvel(std::int64_t& maxit, double& tolth, double& tolh, std::int8_t& lwat,
                   std::int8_t& lchem, std::int8_t& linit, std::int8_t& lequil,
                   std::int8_t& lscreen, std::int8_t& lmin) {
    maxit = 40;
    tolth = 0.0001;
    tolh = 0.1;
    lwat = 1;
    lchem = 0;
    linit = 0;
    lequil = 0;
    lscreen = 0;
    lmin = 1;
}

void forwardfile(std::istream& in, std::int64_t count) {
    // A count of zero or less reads nothing, and a stream that fails ends the loop early without
    // an error, so the caller must test the stream itself.
    for (std::int64_t i = 0; i < count && in; ++i)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

double volumetetrahedron(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t l,
                         const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& z) {
    // Node numbers must lie between 1 and the array length; the subtraction turns them into
    // 0-based indexes without a range check.
    const auto at = [](std::int64_t n) { return static_cast<std::size_t>(n - 1); };
    const std::size_t a = at(i), b = at(j), c = at(k), d = at(l);
    const double e1[3] = {x[b] - x[a], y[b] - y[a], z[b] - z[a]};
    const double e2[3] = {x[c] - x[a], y[c] - y[a], z[c] - z[a]};
    const double e3[3] = {x[d] - x[a], y[d] - y[a], z[d] - z[a]};
    const double det = e1[0] * (e2[1] * e3[2] - e2[2] * e3[1]) -
                       e1[1] * (e2[0] * e3[2] - e2[2] * e3[0]) +
                       e1[2] * (e2[0] * e3[1] - e2[1] * e3[0]);
    // The determinant of the three edges from node i is six times the signed volume, and the
    // magnitude makes the order of the nodes irrelevant. Corners (0,0,0), (1,0,0), (0,1,0),
    // (0,0,2) give 2 / 6 = 0.333.
    return std::abs(det) / 6;
}

void getinputfilefolder(int& length, char* buffer, const int& capacity) {
    std::string value;
    soil::required(*originObject(), "simulationControls/ZududerInputFolder").get(value);
    // A capacity of zero or less counts as no room, so any non-empty text is then an error.
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    if (value.size() > room)
        msg::error("Zududer: Path for ZududerInputFolder is longer than maximum array length");
    length = static_cast<int>(value.size());
    // No terminating zero is written: the reader needs the length or the trailing blanks to find
    // the end.
    std::memcpy(buffer, value.data(), value.size());
    std::memset(buffer + value.size(), ' ', room - value.size());
}

}  // namespace ostrel::zududer
