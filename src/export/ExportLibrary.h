#pragma once

#include <concepts>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "export/ExportBaseClass.h"

namespace ostrel {

/// Makes the output module of that name; one class may serve several names.
using ExportFactory = std::unique_ptr<ExportBase> (*)(std::string_view name);

/// Enters a file's output modules into the run loop's table before main() starts:
///
///     const ExportModuleRegister registered{{"table", newExportModule<Table>}};
///
/// Only the names of the fixed list are ever made, in the fixed order.
class ExportModuleRegister {
public:
    ExportModuleRegister(std::initializer_list<std::pair<const char*, ExportFactory>> entries);
};

template <std::derived_from<ExportBase> T>
std::unique_ptr<ExportBase> newExportModule(std::string_view) {
    return std::make_unique<T>();
}
template <std::derived_from<ExportBase> T>
std::unique_ptr<ExportBase> newNamedExportModule(std::string_view name) {
    return std::make_unique<T>(name);
}

/// The run: makes the output modules, keeps the enabled ones, and steps the output clock until
/// the last of them has ended, then finalises them. Asking for their outputs is what drives the
/// simulation. Sets exitCode to 1 when an error ends the run, and leaves it alone otherwise.
void runExportModules(int& exitCode);

/// Steps the output clock over the kept modules, from 0 to past the latest end time; returns
/// that end time.
Time runOutputClock(std::span<ExportBase* const> kept);

}  // namespace ostrel
