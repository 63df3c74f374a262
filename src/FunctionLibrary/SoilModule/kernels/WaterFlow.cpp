/*
 * Carries the heads and water contents of a WaterState through a time step and sets its surface
 * conditions. startWaterStep() predicts the heads, evaluateMaterial() turns them into
 * conductivity, capacity and water content, and finishWaterSystem() builds the right-hand side and
 * the storage from those, so they are needed in that order. anchorSaturatedColumn() belongs
 * between the last two, as it reads and replaces the capacities. The sign of kode, which
 * switchSurfaceNode() changes, decides whether Q is given or worked out from the balance.
 */
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

#include "tools/Messages.h"

namespace ostrel::soil {

WaterState::WaterState(std::size_t n)
    : hNew(n),
      hOld(n),
      hTemp(n),
      thNew(n),
      thOld(n),
      con(n),
      conO(n),
      cap(n),
      Q(n),
      sinkVolume(n),
      rhs(n),
      kode(n),
      hSat(n),
      thSat(n),
      thRes(n),
      soils(1),
      soilOf(n, 0) {}

// Only the newest set is compared, so nodes should be filled soil by soil: nodes alternating
// between two soils add a set at each change.
void WaterState::setSoil(std::size_t i, const VanGenuchtenParameters& p) {
    // To the bit, so that a shared set gives each of its nodes its own numbers (0 and -0 differ).
    if (std::memcmp(&soils.back(), &p, sizeof p) != 0) {
        if (soils.size() > std::numeric_limits<std::uint32_t>::max())
            msg::error("WaterState: more soils than nodes a grid can have");
        soils.push_back(p);
    }
    soilOf[i] = static_cast<std::uint32_t>(soils.size() - 1);
}

void startWaterStep(WaterState& w, double dt, double dtOld, bool firstStep) {
    if (firstStep) return;
    const std::size_t n = w.hNew.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Needs hOld before the next line overwrites it. Heads that went from -100 to -90 with
        // dtOld = 1 give -70 for dt = 2.
        const double extrapolated = w.hNew[i] + (w.hNew[i] - w.hOld[i]) * dt / dtOld;
        w.hOld[i] = w.hNew[i];
        w.hTemp[i] = w.kode[i] > 0 ? w.hNew[i] : extrapolated;
        w.hNew[i] = w.hTemp[i];
        w.thOld[i] = w.thNew[i];
        w.conO[i] = w.con[i];
    }
}

void evaluateMaterial(WaterState& w, bool explicitMode) {
    const std::size_t n = w.hNew.size();
    std::optional<VanGenuchtenCurve> curve;
    for (std::size_t i = 0; i < n; ++i) {
        // A run of nodes keeps its curve, as does a node whose set holds the same numbers.
        if (!curve || (!(i > 0 && w.sameSoil(i, i - 1)) && !(curve->p == w.soil(i))))
            curve.emplace(w.soil(i));
        const double hK = explicitMode ? w.hTemp[i] : 0.1 * w.hTemp[i] + 0.9 * w.hNew[i];
        const double hC = explicitMode ? w.hOld[i] : w.hNew[i];
        w.con[i] = conductivity(hK, *curve);
        const Storage s = storage(hC, *curve);
        w.cap[i] = s.capacity;
        w.thNew[i] = s.waterContent;
    }
}

bool anchorSaturatedColumn(WaterState& w) {
    constexpr double belowSaturation = 1;  // cm
    const std::size_t n = w.hNew.size();
    for (std::size_t i = 0; i < n; ++i)
        if (w.kode[i] > 0 || w.cap[i] > 0) return false;
    for (std::size_t i = 0; i < n; ++i) w.cap[i] = capacity(w.hSat[i] - belowSaturation, w.soil(i));
    // An empty column passes the loop above, but nothing was changed in it.
    return n > 0;
}

void finishWaterSystem(WaterState& w, const std::vector<double>& lumpedVolume,
                       const std::vector<double>& r, double dt, std::vector<double>& storage) {
    const std::size_t n = w.hNew.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double change = lumpedVolume[i] * (w.thNew[i] - w.thOld[i]) / dt;
        // Must come before rhs is overwritten below, as it still holds the assembled term here.
        // With this Q the right-hand side reduces to storage * hNew + r, the node's balance at its
        // present head.
        if (w.kode[i] > 0) w.Q[i] = change + w.sinkVolume[i] + r[i] + w.rhs[i];
        storage[i] = lumpedVolume[i] * w.cap[i] / dt;
        w.rhs[i] = storage[i] * w.hNew[i] - change + w.Q[i] - w.rhs[i] - w.sinkVolume[i];
    }
}

bool picardConverged(const WaterState& w, double tolTheta, double tolHead) {
    const std::size_t n = w.hNew.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double change = w.hNew[i] - w.hTemp[i];
        if (w.hTemp[i] < w.hSat[i] && w.hNew[i] < w.hSat[i]) {
            // Capacity times head change estimates the change in water content, taken relative to
            // the range of the soil: 0.01 * 2 / 0.4 = 0.05.
            if (std::abs(w.cap[i] * change / (w.thSat[i] - w.thRes[i])) > tolTheta) return false;
        } else if (std::abs(change) > tolHead) {
            return false;
        }
    }
    return true;
}

double throughfall(double rain, double intercepted) { return std::max(rain - intercepted, 0.0); }

double surfaceFlux(double rain, double evaporation, double scaling, double width) {
    double taken = scaling * evaporation;
    // With evaporation 0.5 and scaling 0.4, rain of 0.1 gives -0.1 * width, 0.3 gives 0 and 0.8
    // gives 0.3 * width.
    if (rain >= taken) taken = rain < evaporation ? rain : evaporation;
    return (rain - taken) * width;
}

double cappedEvaporationScaling(double scaling) {
    if (scaling > 1) {
        msg::warning(
            "Scaling of evaporation was greater than one, check code. Simulation run scaled with "
            "1.0.",
            0);
        return 1;
    }
    return scaling;
}

double evaporationScaling(double theta, double airDry, double fieldCapacity, double exponent) {
    if (theta <= airDry) return 0;
    if (theta > fieldCapacity) return 1;
    // The two returns above leave airDry < theta <= fieldCapacity, so the divisor is positive. A
    // quarter of the way up, the ramp is about 0.146.
    const double ramp =
        0.5 - 0.5 * std::cos(std::numbers::pi * (theta - airDry) / (fieldCapacity - airDry));
    return std::pow(ramp, exponent);
}

SurfaceSwitch switchSurfaceNode(int& kode, double& q, double& h, double rTop, double width,
                                double hCritA, double hCritS, bool explicitMode) {
    if (explicitMode && std::abs(kode) == 4) {
        kode = atmosphericFlux;
        return SurfaceSwitch::none;
    }
    if (kode == ponded) {
        // The demand into the soil is -rTop * width. For rTop = -2 and width = 3 it is 6: q = 5
        // stays ponded, q = 7 is released with q = 6. A q of zero is released too, since the
        // product must be positive.
        if (std::abs(q) <= std::abs(rTop * width) && q * -rTop > 0) return SurfaceSwitch::none;
        kode = atmosphericFlux;
        q = -rTop * width;
        return SurfaceSwitch::released;
    }
    if (kode == atmosphericFlux) {
        // Here q is left alone, because finishWaterSystem() works it out once kode is positive.
        if (h <= hCritA) {
            kode = ponded;
            h = hCritA;
            return SurfaceSwitch::tooDry;
        }
        if (h >= hCritS) {
            kode = ponded;
            h = hCritS;
            return SurfaceSwitch::saturated;
        }
    }
    return SurfaceSwitch::none;
}

}  // namespace ostrel::soil
