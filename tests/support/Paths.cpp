/*
 * Hands out two paths that the build supplies through OSTREL_PROGRAM and OSTREL_SOURCE.
 */
#include "support/Paths.h"

namespace ostrel {

std::filesystem::path programPath() { return OSTREL_PROGRAM; }

std::filesystem::path sourceDirectory() { return OSTREL_SOURCE; }

}  // namespace ostrel
