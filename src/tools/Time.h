#pragma once

namespace ostrel {

/// Simulated time, in days since the start of the run.
using Time = double;

/// Two times closer than this count as the same (day).
inline constexpr Time timeTolerance = 1e-5;

/// Steps end on multiples of this where they can, so that objects stay in step (day).
inline constexpr Time timeGrid = 0.1;

/// The longest step an object takes unless the model says otherwise (day).
inline constexpr Time defaultMaxTimeStep = 0.2;
/// The smallest integration step of a time-driven object unless its model sets one (day).
inline constexpr Time defaultMinTimeStep = 0.1;

/// Given to a lookup instead of a time: find the object whatever its lifetime.
inline constexpr Time anyTime = -1;

}  // namespace ostrel
