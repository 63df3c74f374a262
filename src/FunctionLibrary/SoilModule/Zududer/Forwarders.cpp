#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"

#include "FunctionLibrary/SoilModule/Zududer/WaterPorts.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {
Zududer& running() {
    if (!ZududerSimulator || !ZududerSimulator->layer())
        msg::error("Zududer: programming error: grid not instantiated yet");
    return *ZududerSimulator;
}
}  // namespace

RoutineLayer& runningLayer() { return *running().layer(); }

void set_ssm_entry(const std::int64_t& i, const std::int64_t& j, const double& value) {
    if (i < 0 || j < 0) msg::error("set_ssm_entry: a matrix index below 0");
    set_ssm_entry(running().ssm(), static_cast<std::size_t>(i), static_cast<std::size_t>(j), value);
}

void new_watflow(const std::int32_t& mode) {
    Zududer& z = running();
    RoutineLayer& l = *z.layer();
    new_watflow(mode, l.grid, l.water, z.ssm(), l.boundary, l.clock, l.sinks);
}

void mat_in() {
    RoutineLayer& l = runningLayer();
    mat_in(l.grid, l.water, l.material);
}

void node_in() {
    RoutineLayer& l = runningLayer();
    node_in(l.grid, l.water, l.solute);
}

void create_and_solve_csr_matrix(std::vector<double>& x, const std::vector<double>& b) {
    RoutineLayer& l = runningLayer();
    create_and_solve_csr_matrix(l.water.pattern, l.water.a, x, b);
}

}  // namespace ostrel::zududer
