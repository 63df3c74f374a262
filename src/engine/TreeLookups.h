#pragma once

namespace ostrel {

/// Lets the time conversion of the tools layer read the start date and the degree-days from the
/// model tree below "origin". Call it once the tree has been read.
void connectTimeConversion();

}  // namespace ostrel
