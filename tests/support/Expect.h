#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/Coordinates.h"

/// Expects the statement to raise an error whose text contains `text`.
#define EXPECT_ERROR(statement, text) \
    EXPECT_THAT(::ostrel::errorOf([&] { (void)(statement); }), ::testing::HasSubstr(text))

namespace ostrel {

/// The text of the error that `action` raises, or "(no error)".
std::string errorOf(const std::function<void()>& action);

/// How often warnings that contain `text` were given.
std::int64_t warningCount(std::string_view text = "");

/// For EXPECT_TRUE: the two positions are at most `tolerance` apart.
testing::AssertionResult near(const Coordinate& actual, const Coordinate& expected,
                              double tolerance = 1e-9);

void PrintTo(const Coordinate& coordinate, std::ostream* out);

}  // namespace ostrel
