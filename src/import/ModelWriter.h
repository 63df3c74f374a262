#pragma once

#include "tools/TextWriter.h"

namespace ostrel {

/// The whole tree below the root, as a main model file.
void dumpModel(TextWriter& out);

}  // namespace ostrel
