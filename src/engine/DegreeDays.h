#pragma once

#include "tools/Time.h"

namespace ostrel {

/// The degree-days accumulated at t, from "/environment/atmosphere/degreesDays"; without that
/// object 25 per day, with a warning each time.
double degreesDaysAt(Time t);

}  // namespace ostrel
