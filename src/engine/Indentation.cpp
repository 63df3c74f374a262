/*
 * Keeps one nesting depth for the whole process, which callers raise and lower and which sets the
 * number of leading tabs.
 */
#include "engine/Indentation.h"

#include "tools/ProcessState.h"

namespace ostrel {
namespace {

struct DumpIndentation {
    std::uint32_t level = 0;
};

ProcessState<DumpIndentation> indentation;

}  // namespace

void indentIncrease() { ++indentation->level; }

void indentDecrease() {
    // The level is unsigned and would wrap below 0.
    if (indentation->level > 0) --indentation->level;
}

std::uint32_t& indent() { return indentation->level; }

std::string indentPrint() { return std::string(indentation->level, '\t'); }

}  // namespace ostrel
