// The routine layer's inputs from the model tree: grid and initial state, elements, hydraulic
// and solute parameters, and the atmospheric boundary.
#include <algorithm>
#include <cmath>
#include <string>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Zududer/Fortran.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

using soil::optional;
using soil::readField;
using soil::required;

namespace {

Coordinate coordinate(OstrelBase& object) {
    Coordinate c;
    object.get(c);
    return c;
}

std::string text(OstrelBase& object) {
    std::string s;
    object.get(s);
    return s;
}

}  // namespace

void nodinfquorvel(OstrelBase& root, Grid& g, Water& water, Solute& s) {
    const Coordinate maxCorner = coordinate(required(root, "environment/dimensions/maxCorner"));
    const Coordinate minCorner = coordinate(required(root, "environment/dimensions/minCorner"));
    soil::GridLayout L;
    if (OstrelBase* r = optional(root, "environment/dimensions/resolution")) {
        const Coordinate res = coordinate(*r);
        L.dx = res.x;
        L.dz = res.y;
        L.dy = res.z;
    }
    if (!(L.dx > 0 && L.dy > 0 && L.dz > 0 && std::isfinite(L.dx + L.dy + L.dz)))
        msg::error(
            "Zududer::NodInf: environment/dimensions/resolution must be positive in every "
            "direction");
    if (!(maxCorner.x >= minCorner.x && maxCorner.y >= minCorner.y && maxCorner.z >= minCorner.z))
        msg::error("Zududer::NodInf: environment/dimensions/minCorner lies beyond maxCorner");
    const double nx = std::floor((maxCorner.x - minCorner.x + L.dx) / L.dx) + 1;
    const double ny = std::floor((maxCorner.z - minCorner.z + L.dy) / L.dy) + 1;
    const double nz = std::floor((maxCorner.y - minCorner.y + L.dz) / L.dz) + 1;
    // Counted in doubles, so that a fine grid cannot overflow the test itself.
    if (!(nx * ny * nz <= static_cast<double>(nodeCapacity)))
        msg::error("Zududer::NodInf: Array dimension exceeded maximum");
    L.nx = static_cast<std::size_t>(nx);
    L.ny = static_cast<std::size_t>(ny);
    L.nz = static_cast<std::size_t>(nz);
    // Half a step beyond the corners across, a whole step below, the top on the box's top.
    L.lowX = minCorner.x - L.dx / 2;
    L.lowY = minCorner.z - L.dy / 2;
    L.top = maxCorner.y;
    L.firstCellCode = 1;
    L.cutCornerWeight = 0.75;
    L.otherCornerWeight = 1.0 / 12.0;
    g.mesh = soil::SoilGrid(L);

    g.matchingMode = 1;
    if (OstrelBase* mode = optional(root, "environment/dimensions/rootMatchingMode")) {
        const std::string value = text(*mode);
        const std::string padded =
            value + std::string(value.size() < 300 ? 300 - value.size() : 0, ' ');
        if (value == "tavrek and quilmo, 2011") {
            g.matchingMode = 1;
        } else if (value == "ignore root placement") {
            g.matchingMode = 2;
            msg::warning(
                "Zududer::NodInf: using rootMatchingMode: \"ignore root placement\" as set in "
                "environment/dimensions/rootMatchingMode" +
                    padded,
                0);
        } else {
            msg::error(
                "Zududer::NodInf: unknown string for environment/dimensions/rootMatchingMode " +
                padded);
        }
    }

    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    water.w = soil::WaterState(n);
    readField(required(root, "environment/soil/water/initialHydraulicHead"), m.x, m.y, m.z,
              water.w.hOld);
    water.w.hNew = water.w.hOld;
    water.w.hTemp = water.w.hOld;
    s.nutrient = text(required(root, "simulationControls/VUZI3Z/nutrientToSimulate"));
    readField(required(root, "environment/soil/" + s.nutrient + "/concentration"), m.x, m.y, m.z,
              s.conc);
    water.w.kode = m.initialCodes();
    g.swidth = m.widthTotals(water.w.kode);

    g.potmask.assign(n, -1);
    bool roundPot = false;
    if (OstrelBase* pot = optional(root, "environment/dimensions/roundPot")) pot->get(roundPot);
    if (roundPot) {
        // The pot is centred on x = 0, z = 0 and as wide as the narrower side of the box.
        const double r = std::min((maxCorner.x - minCorner.x + L.dx) / 2,
                                  (maxCorner.z - minCorner.z + L.dy) / 2);
        const double R = r + L.dx / 2;
        for (std::size_t i = 0; i < n; ++i)
            g.potmask[i] = m.x[i] * m.x[i] + m.y[i] * m.y[i] > R * R ? 1 : 0;
    }
}

void eleminquorvel(Grid& g) {
    const auto& m = g.mesh;
    for (std::size_t t = 0; t < m.numTetra(); ++t) {
        const auto& p = m.tetraNodes[t];
        auto d = [&](int a, int axis) {
            const auto& c = axis == 0 ? m.x : axis == 1 ? m.y : m.z;
            return c[p[a]] - c[p[0]];
        };
        const double det = d(3, 0) * (d(1, 1) * d(2, 2) - d(1, 2) * d(2, 1)) -
                           d(3, 1) * (d(1, 0) * d(2, 2) - d(1, 2) * d(2, 0)) +
                           d(3, 2) * (d(1, 0) * d(2, 1) - d(1, 1) * d(2, 0));
        if (!(det > 0))
            msg::error(" Wrong orientation of nodes of element: " +
                       integerField(static_cast<std::int64_t>(t / 5 + 1), 7) +
                       ", subelement: " + integerField(static_cast<std::int64_t>(t % 5 + 1), 3) +
                       " !!!\n Determinant is smaller than zero !!!");
    }
    const auto& L = m.layout;
    const std::size_t N = m.numNodes - 1;
    g.vecube = m.numCells == 0
                   ? 0
                   : std::abs((m.x[N] - m.x[0]) * (m.y[N] - m.y[0]) * (m.z[N] - m.z[0])) /
                         static_cast<double>((L.nx - 1) * (L.ny - 1) * (L.nz - 1));
}

void matinquorvel(OstrelBase& root, const Grid& g, Water& water, Material& material) {
    const auto& m = g.mesh;
    std::vector<double> thR, thS, alpha, nVG;
    const std::string base = "environment/soil/water/";
    readField(required(root, base + "residualWaterContent"), m.x, m.y, m.z, thR);
    readField(required(root, base + "saturatedWaterContent"), m.x, m.y, m.z, thS);
    readField(required(root, base + "vanGenuchten:alpha"), m.x, m.y, m.z, alpha);
    readField(required(root, base + "vanGenuchten:n"), m.x, m.y, m.z, nVG);
    readField(required(root, base + "saturatedConductivity"), m.x, m.y, m.z, material.Ks);
    auto& w = water.w;
    for (std::size_t i = 0; i < m.numNodes; ++i) {
        w.soil[i] = {thR[i],   thS[i], thS[i],         thS[i],
                     alpha[i], nVG[i], material.Ks[i], material.Ks[i]};
        w.hSat[i] = soil::headAtSaturation(1, w.soil[i]);
        w.thRes[i] = soil::waterContent(soil::headAtSaturation(0, w.soil[i]), w.soil[i]);
        w.thSat[i] = soil::waterContent(0, w.soil[i]);
    }
}

void setmatd(Water& water, bool explicitMode) { soil::evaluateMaterial(water.w, explicitMode); }

double getscaling(const Boundary& b, double theta) {
    // The depth is handed to the water contents as a time: kept as the model has always read it.
    double depth = 0;
    if (b.depth) b.depth->get(depth);
    const double thetaS = b.saturated->valueAt(depth);
    const double thetaR = b.residual->valueAt(depth);
    const double airDry = b.airDry ? b.airDry->valueAt(depth) : thetaR + 0.1 * (thetaS - thetaR);
    const double fieldCapacity = b.fieldCapacity ? b.fieldCapacity->valueAt(depth) : 0.9 * thetaS;
    double p = 2;
    if (b.exponent) b.exponent->get(p);
    return soil::evaporationScaling(theta, airDry, fieldCapacity, p);
}

namespace {

double absoluteAt(OstrelBase& o, double t) { return std::abs(o.valueAt(t)); }

/// Rain and evaporation of one update, read the start-up way or the per-step way.
void atmosphereInputs(OstrelBase& root, double t, Boundary& b, bool startUp, double& P, double& E) {
    P = absoluteAt(*b.precipitation, t);
    if (startUp) {
        if (b.interception && !std::isnan(P)) {
            const double intercepted = b.interception->valueAt(t);
            P -= intercepted;
            msg::warning("set_atmosphere: using interception from atmosphere section", 0);
        }
        b.cprec = b.concentration ? absoluteAt(*b.concentration, t) : 0;
        OstrelBase* source = nullptr;
        if (b.potentialEvaporation) {
            source = b.potentialEvaporation;
            msg::warning("set_atmosphere: using potentialEvaporation from atmosphere section", 0);
        } else if (b.evaporation) {
            source = b.evaporation;
            msg::warning("set_atmosphere: using evaporation from atmosphere section", 0);
        } else if (b.environmentEvaporation) {
            source = b.environmentEvaporation;
            msg::warning("set_atmosphere: using evaporation from environment section.", 0);
        } else {
            msg::error("No evaporation defined.");
        }
        E = absoluteAt(*source, t);
        return;
    }
    if (P > 0) {
        if (OstrelBase* i = optional(root, "atmosphere/interception")) {
            const double intercepted = i->valueAt(t);
            P -= intercepted;
            msg::warning("SetAtmQuorvel: using interception from atmosphere section", 0);
        }
    }
    OstrelBase* c = optional(root, "environment/atmosphere/concentrationInPrecipitation");
    b.cprec = c ? absoluteAt(*c, t) : 0;
    if (OstrelBase* pe = optional(root, "atmosphere/potentialEvaporation")) {
        msg::warning("SetAtmQuorvel: using potentialEvaporation from atmosphere section", 0);
        E = absoluteAt(*pe, t);
    } else if (OstrelBase* e = optional(root, "atmosphere/evaporation")) {
        msg::warning("SetAtmQuorvel: using evaporation from atmosphere section", 0);
        E = absoluteAt(*e, t);
    } else {
        E = absoluteAt(required(root, "environment/atmosphere/evaporation"), t);
    }
}

}  // namespace

void set_atmosphere(double t, const Grid& g, Water& water, Boundary& b, bool startUp) {
    OstrelBase& root = soil::treeRoot(*b.precipitation);
    double P = 0, E = 0;
    atmosphereInputs(root, t, b, startUp, P, E);
    if (!std::isfinite(P) || !std::isfinite(E))
        msg::error("Zududer::set_atmosphere: precipitation or evaporation is not a number at t=" +
                   freeNumber(t));
    b.hcrita = -1000000;
    b.crt = 0;
    b.cht = 0;
    b.rtop = E - P;
    auto& w = water.w;
    const auto& m = g.mesh;
    bool atmospheric = false;
    // The trace follows the tenth node when it lies on the surface.
    constexpr std::size_t tracedNode = 9;
    for (std::size_t k = 0; k < m.boundaryNodes.size(); ++k) {
        const std::size_t n = m.boundaryNodes[k];
        const int code = w.kode[n];
        if (code == soil::atmosphericFlux) {
            atmospheric = true;
            const double theta = startUp ? w.thOld[n] : w.thNew[n];
            double s = getscaling(b, theta);
            if (s > 1) {
                s = 1;
                msg::warning(
                    "Scaling of evaporation was greater than one, check code. Simulation run "
                    "scaled with 1.0.",
                    0);
            }
            w.Q[n] = soil::surfaceFlux(P, E, s, m.width[k]);
            if (!startUp) {
                if (!b.trace) b.trace = std::make_unique<OutputFile>("test_THETA.txt");
                if (n == tracedNode)
                    *b.trace << " t," << freeNumber(t) << ",n," << integerField(10, 12) << ",rTop,"
                             << freeNumber(b.rtop) << ",rSoil," << freeNumber(E) << ",Prec,"
                             << freeNumber(P) << ",theta2," << freeNumber(theta) << ",scaling,"
                             << freeNumber(s) << '\n';
            }
        } else if (code == soil::ponded) {
            // A ponded node keeps its head; the switch releases it once rain no longer ponds.
            atmospheric = true;
        } else if (code == soil::groundwater) {
            w.hNew[n] = Boundary::gwl0l;
        }
    }
    if (atmospheric) b.cprec = b.rtop < 0 ? b.cprec * P / (-b.rtop) : 0;
}

void cheminquorvel(OstrelBase& root, const Grid& g, Solute& s) {
    const auto& m = g.mesh;
    s.settings = soil::TransportSettings{};
    s.soil = soil::SoluteSoil(m.numNodes);
    const std::string base = "environment/soil/" + s.nutrient + "/";
    readField(required(root, "environment/soil/bulkDensity"), m.x, m.y, m.z, s.soil.rho);
    readField(required(root, base + "saturatedDiffusionCoefficient"), m.x, m.y, m.z, s.soil.Dw);
    readField(required(root, base + "longitudinalDispersivity"), m.x, m.y, m.z, s.soil.DL);
    readField(required(root, base + "transverseDispersivity"), m.x, m.y, m.z, s.soil.DT);
    readField(required(root, base + "adsorptionCoefficient"), m.x, m.y, m.z, s.soil.Kd);
}

void mineralisationyang1994(OstrelBase& root, const Grid& g, SinkTerms& s, double dt,
                            const std::vector<double>& h) {
    auto& st = s.mineral;
    if (st.k.empty()) {
        const auto& m = g.mesh;
        const std::string base = "environment/soil/organic/";
        readField(required(root, base + "initialRelativeMineralisationRate"), m.x, m.y, m.z, st.k);
        st.active = std::min(soil::activeNodes(st.k), m.numNodes);
        const auto end = static_cast<long>(st.active);
        const std::vector<double> x(m.x.begin(), m.x.begin() + end);
        const std::vector<double> y(m.y.begin(), m.y.begin() + end);
        const std::vector<double> z(m.z.begin(), m.z.begin() + end);
        std::vector<double> carbon, density, cn;
        readField(required(root, base + "carbonContent"), x, y, z, carbon);
        readField(required(root, "environment/soil/bulkDensity"), x, y, z, density);
        readField(required(root, base + "CNratio"), x, y, z, cn);
        readField(required(root, base + "speedOfAging"), x, y, z, st.m);
        st.Corg.resize(st.active);
        st.Norg.resize(st.active);
        st.moisture.assign(st.active, 0);
        for (std::size_t i = 0; i < st.active; ++i) {
            st.Corg[i] = carbon[i] * 1e6 * density[i];
            st.Norg[i] = st.Corg[i] / cn[i];
        }
        st.a = required(root, base + "assimilationEfficiencyMicrobes").valueAt(0);
        st.cnm = required(root, base + "CNRatioMicrobes").valueAt(0);
        st.tCum = st.tPrev = required(root, base + "timeOffset").valueAt(0) / 365;
    }
    soil::mineralise(st, dt, 1, h, s.rndiss);
}

}  // namespace ostrel::zududer
