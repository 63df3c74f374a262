#pragma once

#include <optional>
#include <string_view>

#include "engine/OstrelBase.h"

namespace ostrel {

/// Which entries of a root class's "branchList" become branch containers of a new root.
enum class BranchContainers {
    /// One per entry, whatever its lifetime (the hypocotyl).
    always,
    /// One per entry, but none at all unless some entry is alive at the root's start.
    whenAnyEntryAlive
};

/// Whether a "branchList" entry may name its own generator in "objectGeneratorClassToUse".
enum class GeneratorChoice { rootBranchesOnly, entryMayChoose };

/// Makes a root, the one way every root comes into being: the base position `base` (cm,
/// relative to the parent's reference) named `name` below `parent`, starting at t; copies of the
/// children of `rootTemplate`; its "rootType"; and below its "branches" one container per entry
/// of "rootTypeParameters" / plant type / root type / "branchList", with its branching
/// generator ("rootBranches" unless the entry may choose and does). With
/// BranchContainers::whenAnyEntryAlive the entries are asked whether they are alive at
/// `entriesAliveAt`, by default at t.
OstrelBase& createRoot(Name name, OstrelBase& parent, const Coordinate& base, Time t,
                       std::string_view plantType, std::string_view rootType,
                       OstrelBase& rootTemplate, BranchContainers containers,
                       GeneratorChoice choice = GeneratorChoice::rootBranchesOnly,
                       std::optional<Time> entriesAliveAt = std::nullopt);

}  // namespace ostrel
