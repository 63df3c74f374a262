#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The depth at which the model dump writes the next element: one tab a level. The children list
// raises it around its children, so each writer only starts its lines with indentPrint().

void indentIncrease();
/// Stays at 0 when already there.
void indentDecrease();
/// The level itself, for a dump that starts afresh at 0.
std::uint32_t& indent();
/// As many tabs as the level.
std::string indentPrint();

}  // namespace ostrel
