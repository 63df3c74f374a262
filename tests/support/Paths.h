#pragma once

#include <filesystem>

namespace ostrel {

/// The `simulate` that was built with these tests.
std::filesystem::path programPath();

/// The top of the source tree.
std::filesystem::path sourceDirectory();

}  // namespace ostrel
