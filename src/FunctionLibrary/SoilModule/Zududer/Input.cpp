// The routine layer's inputs from the model tree: grid and initial state, elements, hydraulic
// and solute parameters, and the atmospheric boundary.
#include <algorithm>
#include <cmath>
#include <string>

#include "FunctionLibrary/SoilModule/Zududer/FixedFields.h"
#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/Zududer/TreeAccess.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {

// The start-up reads go through the by-reference functions, as every routine of the layer does.

int length(const std::string& path) { return static_cast<int>(path.size()); }

// The flag starts at 0, so a path counts as present only when the look-up sets it.
bool exists(const std::string& path) {
    std::int64_t flag = 0;
    existingdatapath(flag, path.c_str(), length(path));
    return flag != 0;
}

// The result is in the plant's axes, where y is vertical; callers exchange y and z when they fill
// the grid.
Coordinate coordinate(const std::string& path) {
    Coordinate c;
    getdatabypath_coordinate(c.x, c.y, c.z, path.c_str(), length(path));
    return c;
}

/// A text value, read through a blank-padded buffer of the layer's usual size.
std::string text(const std::string& path) {
    // One buffer serves both ways: it carries the path in, ended by a zero byte, and brings the
    // value back padded with blanks. A path keeps at most 299 characters.
    constexpr int capacity = 300;
    std::string buffer(capacity, ' ');
    std::copy(path.begin(), path.begin() + std::min<long>(capacity - 1, length(path)),
              buffer.begin());
    buffer[std::min<std::size_t>(capacity - 1, path.size())] = '\0';
    getdatabypath_string(buffer.data(), capacity);
    // For an all-blank buffer find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased and an empty string results.
    buffer.erase(buffer.find_last_not_of(' ') + 1);
    return buffer;
}

// Reads the value at time 0.
double number(const std::string& path) {
    double v = 0;
    getdatabypath(0.0, v, path.c_str(), length(path));
    return v;
}

/// The value at time 0 at each node's model position (x, z, y of the grid).
void field(const std::string& path, const std::vector<double>& x, const std::vector<double>& y,
           const std::vector<double>& z, std::vector<double>& out) {
    out.resize(x.size());
    const auto n = static_cast<std::int32_t>(x.size());
    // z is handed over before y on purpose: the grid's vertical z is the model's y, and swapping
    // them back would sample the fields at the wrong places.
    getdataarraybypath(x.data(), z.data(), y.data(), out.data(), n, path.c_str(), length(path));
}

}  // namespace

namespace {

/// The box's corners and the resolution (1 cm by default), with the tests that keep the grid sane.
void readBox(Coordinate& minCorner, Coordinate& maxCorner, soil::GridLayout& L) {
    maxCorner = coordinate("environment/dimensions/maxCorner");
    minCorner = coordinate("environment/dimensions/minCorner");
    if (exists("environment/dimensions/resolution")) {
        const Coordinate res = coordinate("environment/dimensions/resolution");
        L.dx = res.x;
        // The resolution comes in plant axes, so its vertical y sets dz and its horizontal z sets
        // dy.
        L.dz = res.y;
        L.dy = res.z;
    }
    // This has to pass before either grid set-up divides by the spacings.
    if (!L.spacingsUsable())
        msg::error(
            "Zududer::NodInf: environment/dimensions/resolution must be positive and finite in "
            "every direction");
    if (!L.cellVolumeFinite())
        msg::error(
            "Zududer::NodInf: environment/dimensions/resolution is too coarse to compute with");
    // Equal corners are allowed. The negated form also rejects a NaN corner, for which every
    // comparison is false.
    if (!(maxCorner.x >= minCorner.x && maxCorner.y >= minCorner.y && maxCorner.z >= minCorner.z))
        msg::error("Zududer::NodInf: environment/dimensions/minCorner lies beyond maxCorner");
    L.firstCellCode = 1;
    L.cutCornerWeight = 0.75;
    L.otherCornerWeight = 1.0 / 12.0;
}

/// The matching mode: 1 for "tavrek and quilmo, 2011" (and without the setting), 2 for "ignore
/// root placement"; the texts of the warning and the error differ between the two grid set-ups.
int matchingMode(const std::string& ignoring, const std::string& unknown, bool padUnknown) {
    if (!exists("environment/dimensions/rootMatchingMode")) return 1;
    const std::string value = text("environment/dimensions/rootMatchingMode");
    // Pads the text to 300 characters for the messages. The size test keeps the unsigned
    // subtraction from wrapping around on a longer text.
    const std::string padded =
        value + std::string(value.size() < 300 ? 300 - value.size() : 0, ' ');
    if (value == "tavrek and quilmo, 2011") return 1;
    if (value == "ignore root placement") {
        msg::warning(ignoring + padded, 0);
        return 2;
    }
    // Nothing is returned after this line, so it relies on msg::error not coming back.
    msg::error(padUnknown ? unknown + padded : unknown);
}

/// Initial heads and concentrations, boundary codes and widths on the grid just built.
void nodeState(Grid& g, Water& water, Solute& s) {
    // Needs g.mesh to be built already, since the node positions decide where each field is
    // sampled.
    const auto& m = g.mesh;
    // A fresh state drops all earlier water values, so it must come before the heads are filled
    // in. Old, new and temporary heads then start out equal.
    water.w = soil::WaterState(m.numNodes);
    field("environment/soil/water/initialHydraulicHead", m.x, m.y, m.z, water.w.hOld);
    water.w.hNew = water.w.hOld;
    water.w.hTemp = water.w.hOld;
    // The nutrient's name is part of the next path, and cheminquorvel later builds its own paths
    // from it, so it must be read first.
    s.nutrient = text("simulationControls/VUZI3Z/nutrientToSimulate");
    field("environment/soil/" + s.nutrient + "/concentration", m.x, m.y, m.z, s.conc);
    water.w.kode = m.initialCodes();
    geomin(g, water.w.kode);
}

/// 1 outside the pot of radius R around x = 0, z = 0, 0 inside; -1 everywhere without a pot.
void potMask(Grid& g, bool roundPot, double R) {
    // The mesh's x and y are the two horizontal axes. A node exactly at distance R counts as
    // inside, because the test is strictly greater.
    const auto& m = g.mesh;
    g.potmask.assign(m.numNodes, -1);
    if (!roundPot) return;
    for (std::size_t i = 0; i < m.numNodes; ++i)
        g.potmask[i] = m.x[i] * m.x[i] + m.y[i] * m.y[i] > R * R ? 1 : 0;
}

}  // namespace

// Builds the grid and the initial state in a fixed order: box and spacings, node counts, capacity
// test, mesh, node values and last the pot mask, each step using the results before it.
void nodinfquorvel(Grid& g, Water& water, Solute& s) {
    Coordinate minCorner, maxCorner;
    soil::GridLayout L;
    readBox(minCorner, maxCorner, L);
    // The count covers half a step beyond both corners: a box from 0 to 10 with a step of 1 gives
    // floor(11) + 1 = 12 nodes, from -0.5 to 10.5. Vertically the same 12 nodes run from the top
    // at 10 down to -1.
    const double nx = std::floor((maxCorner.x - minCorner.x + L.dx) / L.dx) + 1;
    const double ny = std::floor((maxCorner.z - minCorner.z + L.dy) / L.dy) + 1;
    const double nz = std::floor((maxCorner.y - minCorner.y + L.dz) / L.dz) + 1;
    g.matchingMode = matchingMode(
        "Zududer::NodInf: using rootMatchingMode: \"ignore root placement\" as set in "
        "environment/dimensions/rootMatchingMode",
        "Zududer::NodInf: unknown string for environment/dimensions/rootMatchingMode ", true);
    // Counted in doubles, so that a fine grid cannot overflow the test itself.
    if (!(nx * ny * nz <= static_cast<double>(nodeCapacity)))
        msg::error("Zududer::NodInf: Array dimension exceeded maximum");
    // The conversion comes after the capacity test, which also stops a NaN count; converting a
    // double that is out of range would be undefined.
    L.nx = static_cast<std::size_t>(nx);
    L.ny = static_cast<std::size_t>(ny);
    L.nz = static_cast<std::size_t>(nz);
    // Half a step beyond the corners across, a whole step below, the top on the box's top.
    L.lowX = minCorner.x - L.dx / 2;
    // The grid's y runs along the plant's horizontal z, hence the z corner here and the y corner
    // for the top.
    L.lowY = minCorner.z - L.dy / 2;
    L.top = maxCorner.y;
    // The mesh must exist before nodeState, which samples the initial fields at its node
    // positions.
    g.mesh = soil::SoilGrid(L);
    nodeState(g, water, s);
    // Stays 0, meaning no round pot, when the setting is absent.
    std::int8_t roundPot = 0;
    if (exists("environment/dimensions/roundPot"))
        getdatabypath_logical(roundPot, "environment/dimensions/roundPot", 0);
    // The pot is centred on x = 0, z = 0 and as wide as the narrower side of the box.
    const double r =
        std::min((maxCorner.x - minCorner.x + L.dx) / 2, (maxCorner.z - minCorner.z + L.dy) / 2);
    // The extra half step keeps the outermost nodes on the axes inside. For a box from -5 to 5
    // with a step of 1, r is 5.5 and the radius 6: the node at (5.5, 0) is inside and the corner
    // at (5.5, 5.5) outside.
    potMask(g, roundPot != 0, r + L.dx / 2);
}

// A second way to lay out the grid, filling the same structs as nodinfquorvel. It differs in the
// extent of the mesh and in how the round pot is recognised.
void node_in(Grid& g, Water& water, Solute& s) {
    Coordinate minCorner, maxCorner;
    soil::GridLayout L;
    readBox(minCorner, maxCorner, L);
    // The extent of the class-based mesh: 1 cm beyond the box across and 1 cm below it.
    const double lowX = minCorner.x - 1, highX = maxCorner.x + 1;
    // The margins are fixed at 1 cm and do not follow the resolution. From -5 to 5 with a step of
    // 1 the nodes run from -6 to 6, which makes 13; with a step of 5 there are 3, at -6, -1 and 4,
    // so the last one can fall short of the far edge.
    const double lowZ = minCorner.z - 1, highZ = maxCorner.z + 1, bottom = minCorner.y - 1;
    L.nx = static_cast<std::size_t>(std::floor((highX - lowX) / L.dx) + 1);
    L.ny = static_cast<std::size_t>(std::floor((highZ - lowZ) / L.dy) + 1);
    L.nz = static_cast<std::size_t>(std::floor((maxCorner.y - bottom) / L.dz) + 1);
    L.lowX = lowX;
    L.lowY = lowZ;
    L.top = maxCorner.y;
    g.mesh = soil::SoilGrid(L);
    g.matchingMode = matchingMode(
        "Zududer::NodInf: using rootMatchingMode: 'ignore root placement' as set in "
        "environment/dimensions/rootMatchingMode",
        "Zududer::NodInf: unknown string for environment/dimensions/rootMatchingMode ", false);
    nodeState(g, water, s);
    // This set-up takes a round pot wherever the setting exists, whatever its value.
    const double r = std::min((highX - lowX) / 2, (highZ - lowZ) / 2);
    potMask(g, exists("environment/dimensions/roundPot"), r + L.dx / 2);
}

// Checks that each tetrahedron has its nodes in the expected order, then works out the mean cell
// volume.
void eleminquorvel(Grid& g) {
    const auto& m = g.mesh;
    for (std::size_t t = 0; t < m.numTetra(); ++t) {
        const auto& p = m.tetraNodes[t];
        // One component of the edge from the tetrahedron's first node to its node a; axis 0, 1 and
        // 2 stand for x, y and z.
        auto d = [&](int a, int axis) {
            const auto& c = axis == 0 ? m.x : axis == 1 ? m.y : m.z;
            return c[p[a]] - c[p[0]];
        };
        // The triple product of the three edges, which is six times the signed volume. Its sign
        // shows the orientation.
        const double det = d(3, 0) * (d(1, 1) * d(2, 2) - d(1, 2) * d(2, 1)) -
                           d(3, 1) * (d(1, 0) * d(2, 2) - d(1, 2) * d(2, 0)) +
                           d(3, 2) * (d(1, 0) * d(2, 1) - d(1, 1) * d(2, 0));
        // A flat element with determinant 0 and a NaN are rejected as well. Each cell holds five
        // tetrahedra, so t = 12 is reported as element 3, subelement 3.
        if (!(det > 0))
            msg::error(" Wrong orientation of nodes of element: " +
                       integerField(static_cast<std::int64_t>(t / 5 + 1), 7) +
                       ", subelement: " + integerField(static_cast<std::int64_t>(t % 5 + 1), 3) +
                       " !!!\n\n Determinant is smaller than zero !!!");
    }
    const auto& L = m.layout;
    const std::size_t N = m.numNodes - 1;
    // The volume spanned by the first and last node, divided by the number of cells: 10 x 10 x 20
    // cm with 11 x 11 x 21 nodes gives 2000 / 2000 = 1. A grid without cells gets 0, which avoids
    // dividing by zero.
    g.vecube = m.numCells == 0
                   ? 0
                   : std::abs((m.x[N] - m.x[0]) * (m.y[N] - m.y[0]) * (m.z[N] - m.z[0])) /
                         static_cast<double>((L.nx - 1) * (L.ny - 1) * (L.nz - 1));
}

// Reads the soil parameters at every node, checks them, and only then stores them with the values
// derived from them. Needs the mesh and the WaterState made by the grid set-up.
void matinquorvel(const Grid& g, Water& water) {
    const auto& m = g.mesh;
    std::vector<double> thR, thS, alpha, nVG, Ks;
    const std::string base = "environment/soil/water/";
    field(base + "residualWaterContent", m.x, m.y, m.z, thR);
    field(base + "saturatedWaterContent", m.x, m.y, m.z, thS);
    field(base + "vanGenuchten:alpha", m.x, m.y, m.z, alpha);
    field(base + "vanGenuchten:n", m.x, m.y, m.z, nVG);
    // Comes before any curve is evaluated, because the derived heads and contents below depend on
    // these four parameters being usable.
    soil::checkVanGenuchten(thR, thS, alpha, nVG);
    field(base + "saturatedConductivity", m.x, m.y, m.z, Ks);
    soil::checkConductivity(Ks);
    auto& w = water.w;
    for (std::size_t i = 0; i < m.numNodes; ++i) {
        // The saturated content fills three places and the saturated conductivity two, since the
        // inputs give no separate values for them.
        w.setSoil(i, {thR[i], thS[i], thS[i], thS[i], alpha[i], nVG[i], Ks[i], Ks[i]});
        const soil::VanGenuchtenParameters& p = w.soil(i);
        w.hSat[i] = soil::headAtSaturation(1, p);
        // This is the content at the lowest head of the curve, not the residual content that was
        // read in. setmatd scales its new contents about it.
        w.thRes[i] = soil::waterContent(soil::headAtSaturation(0, p), p);
        w.thSat[i] = soil::waterContent(0, p);
    }
    w.soils.shrink_to_fit();
}

// Finds the two water contents between which evaporation is scaled, using defaults for what the
// inputs leave out. The saturated content must be set if either limit is missing, and the residual
// content too if the air-dry one is.
double getscaling(const Boundary& b, double theta) {
    // The depth is handed to the water contents as their time argument; deliberate, keep it.
    double depth = 0;
    if (b.depth) b.depth->get(depth);
    // Each content is read only where it is needed, in the order the defaults need them.
    double airDry = 0;
    if (b.airDry) {
        airDry = b.airDry->valueAt(depth);
    } else {
        const double thetaS = b.saturated->valueAt(depth);
        const double thetaR = b.residual->valueAt(depth);
        // A tenth of the way from residual to saturated: 0.05 and 0.45 give 0.09. With the same
        // numbers the default field capacity below is 0.405.
        airDry = thetaR + 0.1 * (thetaS - thetaR);
    }
    double fieldCapacity = 0;
    if (b.fieldCapacity) {
        fieldCapacity = b.fieldCapacity->valueAt(depth);
    } else {
        const double thetaS = b.saturated->valueAt(depth);
        fieldCapacity = 0.9 * thetaS;
    }
    // The exponent is 2 unless the inputs give one.
    double p = 2;
    if (b.exponent) b.exponent->get(p);
    return soil::evaporationScaling(theta, airDry, fieldCapacity, p);
}

namespace {

// Drops the sign, so rain and evaporation count the same whether they are entered as positive or
// negative numbers.
double absoluteAt(OstrelBase& o, double t) { return std::abs(o.valueAt(t)); }

/// Rain and evaporation of one update, read the start-up way or the per-step way.
void atmosphereInputs(double t, Boundary& b, bool startUp, double& P, double& E) {
    P = absoluteAt(*b.precipitation, t);
    if (startUp) {
        // A NaN rain skips the interception and so reaches the finiteness test in set_atmosphere
        // unchanged.
        if (b.interception && !std::isnan(P)) {
            const double intercepted = b.interception->valueAt(t);
            P = soil::throughfall(P, intercepted);
            msg::warning("set_atmosphere: using interception from atmosphere section", 0);
        }
        b.cprec = b.concentration ? absoluteAt(*b.concentration, t) : 0;
        OstrelBase* source = nullptr;
        // The first source present wins: the potential evaporation, then the atmosphere's
        // evaporation, then the environment's. Having none is an error, and the read after the
        // chain relies on that error not returning.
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
    // The per-step form finds its inputs by path at every update.
    const auto at = [t](const char* path) {
        double v = 0;
        getdatabypath(t, v, path, 0);
        return v;
    };
    // Without rain there is nothing to intercept, so the look-up is skipped. A NaN fails this test
    // too and is caught later by the caller.
    if (P > 0) {
        if (exists("atmosphere/interception")) {
            const double intercepted = at("atmosphere/interception");
            P = soil::throughfall(P, intercepted);
            msg::warning("SetAtmQuorvel: using interception from atmosphere section", 0);
        }
    }
    b.cprec = b.concentration ? absoluteAt(*b.concentration, t) : 0;
    if (exists("atmosphere/potentialEvaporation")) {
        msg::warning("SetAtmQuorvel: using potentialEvaporation from atmosphere section", 0);
        E = std::abs(at("atmosphere/potentialEvaporation"));
    } else if (exists("atmosphere/evaporation")) {
        msg::warning("SetAtmQuorvel: using evaporation from atmosphere section", 0);
        E = std::abs(at("atmosphere/evaporation"));
    } else {
        E = std::abs(at("environment/atmosphere/evaporation"));
    }
}

}  // namespace

// Turns the weather at t into boundary values: it reads rain and evaporation, sets a flux or a
// head on the surface nodes according to their codes, and finally adjusts the solute concentration
// of the inflow. Node codes and water contents must be up to date.
void set_atmosphere(double t, const Grid& g, Water& water, Boundary& b, bool startUp) {
    double P = 0, E = 0;
    atmosphereInputs(t, b, startUp, P, E);
    if (!b.concentration && P > 0)
        msg::warning(
            "Zududer: rain falls, but neither atmosphere nor environment/atmosphere holds a "
            "concentrationInPrecipitation: the rain brings no solute",
            0);
    // Stops before any node is changed, so a bad input cannot leave fluxes half updated.
    if (!std::isfinite(P) || !std::isfinite(E))
        msg::error("Zududer::set_atmosphere: precipitation or evaporation is not a number at t=" +
                   freeNumber(t));
    b.hcrita = -1000000;
    b.crt = 0;
    b.cht = 0;
    // Positive means net loss to the air, negative net infiltration; the concentration at the end
    // of this routine depends on that sign.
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
            // The start-up call uses the old content and the per-step call the new one.
            const double theta = startUp ? w.thOld[n] : w.thNew[n];
            const double s = soil::cappedEvaporationScaling(getscaling(b, theta));
            // Each node has its own evaporation scaling and its own share of the surface through
            // its width, while P and E are the same for all nodes.
            w.Q[n] = soil::surfaceFlux(P, E, s, m.width[k]);
            if (!startUp) {
                // The file is opened at the first atmospheric node of the first per-step update
                // and kept in b, so later updates append to the same stream.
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
            // Groundwater nodes get the fixed head again at every update.
            w.hNew[n] = Boundary::gwl0l;
        }
    }
    // Evaporation takes water but no solute, so the rain's solute is concentrated in the net
    // inflow: P = 1, E = 0.2 and a concentration of 4 give 4 * 1 / 0.8 = 5. Without net inflow the
    // value is 0, which also keeps the divisor from being zero.
    if (atmospheric) b.cprec = b.rtop < 0 ? b.cprec * P / (-b.rtop) : 0;
}

// Needs s.nutrient, which the grid set-up reads. Settings and soil parameters are replaced as a
// whole, so earlier changes to them are lost. The bulk density belongs to the soil and is read
// outside the nutrient's branch.
void cheminquorvel(const Grid& g, Solute& s) {
    const auto& m = g.mesh;
    s.settings = soil::TransportSettings{};
    s.soil = soil::SoluteSoil(m.numNodes);
    const std::string base = "environment/soil/" + s.nutrient + "/";
    field("environment/soil/bulkDensity", m.x, m.y, m.z, s.soil.rho);
    field(base + "saturatedDiffusionCoefficient", m.x, m.y, m.z, s.soil.Dw);
    field(base + "longitudinalDispersivity", m.x, m.y, m.z, s.soil.DL);
    field(base + "transverseDispersivity", m.x, m.y, m.z, s.soil.DT);
    field(base + "adsorptionCoefficient", m.x, m.y, m.z, s.soil.Kd);
}

void mineralisationyang1994(const Grid& g, SinkTerms& s, double dt, const std::vector<double>& h) {
    auto& st = s.mineral;
    // The empty rate table marks the first call, which reads the parameters once. Later calls skip
    // this block and continue from the stored carbon, nitrogen and times.
    if (st.k.empty()) {
        const auto& m = g.mesh;
        const std::string base = "environment/soil/organic/";
        field(base + "initialRelativeMineralisationRate", m.x, m.y, m.z, st.k);
        soil::findActiveNodes(st);
        // The cap keeps the slices of the coordinates below within the mesh.
        st.active = std::min(st.active, m.numNodes);
        const auto end = static_cast<long>(st.active);
        // Only the leading st.active nodes are sampled from here on, so all these arrays share
        // that length and index.
        const std::vector<double> x(m.x.begin(), m.x.begin() + end);
        const std::vector<double> y(m.y.begin(), m.y.begin() + end);
        const std::vector<double> z(m.z.begin(), m.z.begin() + end);
        std::vector<double> carbon, density, cn;
        field(base + "carbonContent", x, y, z, carbon);
        field("environment/soil/bulkDensity", x, y, z, density);
        field(base + "CNratio", x, y, z, cn);
        field(base + "speedOfAging", x, y, z, st.m);
        st.Corg.resize(st.active);
        st.Norg.resize(st.active);
        st.moisture.assign(st.active, 0);
        for (std::size_t i = 0; i < st.active; ++i) {
            // Converts a mass fraction to an amount per volume: 0.01 carbon at density 1.3 gives
            // 13000, and a C/N ratio of 10 then gives 1300 nitrogen.
            st.Corg[i] = carbon[i] * 1e6 * density[i];
            st.Norg[i] = st.Corg[i] / cn[i];
        }
        st.a = number(base + "assimilationEfficiencyMicrobes");
        st.cnm = number(base + "CNRatioMicrobes");
        // The offset is divided by 365, so 730 becomes 2. Both times start from the same value, so
        // no time has yet passed between them.
        st.tCum = st.tPrev = number(base + "timeOffset") / 365;
    }
    // Runs on every call, the first included, and hands over s.rndiss for the result.
    soil::mineralise(st, dt, 1, h, s.rndiss);
}

}  // namespace ostrel::zududer
