#pragma once

#include <string>
#include <type_traits>

#include "tools/Coordinates.h"
#include "tools/StateRate.h"

namespace ostrel {

/// Whether values of a type lie on a line between two others: numbers and positions do, and so
/// have rates, can be scaled and searched in time; integers, truth values and texts do not.
template <class T>
struct is_interpolatable : std::false_type {};
template <>
struct is_interpolatable<double> : std::true_type {};
template <>
struct is_interpolatable<Coordinate> : std::true_type {};

template <class T>
inline constexpr bool is_interpolatable_v = is_interpolatable<T>::value;

/// The word for a value type inside the type texts ("OstrelConstant<double>"); model functions
/// compare those texts, so they are fixed.
template <class T>
constexpr const char* valueTypeWord() {
    if constexpr (std::is_same_v<T, double>) {
        return "double";
    } else if constexpr (std::is_same_v<T, State>) {
        return "State";
    } else if constexpr (std::is_same_v<T, int>) {
        return "integer";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, Coordinate>) {
        return "Coordinate";
    } else {
        return "bool";
    }
}

}  // namespace ostrel
