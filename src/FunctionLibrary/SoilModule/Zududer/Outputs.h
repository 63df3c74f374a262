#pragma once

#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"

namespace ostrel {
class VtkCollection;
}

namespace ostrel::zududer {

/// Water fluxes, mean heads and run information of a step ("v_Mean.out", "h_Mean.out",
/// "Cum_Q.out" when printing, "Run_Inf.out").
void tlinf(RoutineLayer& l, bool print);
/// Cumulative fluxes of a print time ("A_Level.out").
void alinf(RoutineLayer& l);
/// Water and solute balance ("Balance.out") and the indicators for the tree; print level 0 takes
/// the reference state.
void subreg(RoutineLayer& l, double t, std::uint64_t printLevel, const std::vector<double>& theta);
/// Solute fluxes; mode 0 writes the header ("Solute.out").
void solinf(RoutineLayer& l, int mode, bool print, double t, double dt);
/// Means of 5-cm layers of one node quantity ("aConc.out").
void cout(RoutineLayer& l, const std::vector<double>& values, double t, const std::string& label);

/// The node fields at t as a text unstructured grid of voxels, "hydro" + time + ".vtu", listed
/// in `collection`; the soil temperature is -55 without "soil/soilTemperature".
void outvtk(const RoutineLayer& l, double t, VtkCollection& collection);

}  // namespace ostrel::zududer
