// Included ahead of every source file (-include) in a separate build, it prints each numeric
// EXPECT_NEAR, ASSERT_NEAR, EXPECT_LT, EXPECT_LE and ASSERT_LT comparison of the unit tests as a
// line "MEASURE ..." on the error stream, so that the errors the tests see can be read off; the
// comparisons themselves are unchanged. See scripts/measure-tests.py.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace ostrel_measure {
inline const char* testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->name() : "?";
}
template <class A, class B, class T>
const A& near(const A& a, const B& b, const T& tol, const char* file, int line) {
    if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>) {
        std::fprintf(stderr, "MEASURE NEAR %s:%d %s | %.10g %.10g diff %.4g tol %.4g\n", file,
                     line, testName(), double(a), double(b), std::fabs(double(a) - double(b)),
                     double(tol));
    }
    return a;
}
template <class A, class B>
const A& less(const A& a, const B& b, const char* file, int line) {
    if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>) {
        std::fprintf(stderr, "MEASURE LESS %s:%d %s | %.10g < %.10g\n", file, line, testName(),
                     double(a), double(b));
    }
    return a;
}
}  // namespace ostrel_measure

#undef EXPECT_NEAR
#define EXPECT_NEAR(a, b, tol)                                                                  \
    EXPECT_PRED_FORMAT3(::testing::internal::DoubleNearPredFormat,                              \
                        ::ostrel_measure::near((a), (b), (tol), __FILE__, __LINE__), b, tol)
#undef ASSERT_NEAR
#define ASSERT_NEAR(a, b, tol)                                                                  \
    ASSERT_PRED_FORMAT3(::testing::internal::DoubleNearPredFormat,                              \
                        ::ostrel_measure::near((a), (b), (tol), __FILE__, __LINE__), b, tol)
#undef EXPECT_LT
#define EXPECT_LT(a, b) EXPECT_PRED_FORMAT2(::testing::internal::CmpHelperLT, ::ostrel_measure::less((a), (b), __FILE__, __LINE__), b)
#undef EXPECT_LE
#define EXPECT_LE(a, b) EXPECT_PRED_FORMAT2(::testing::internal::CmpHelperLE, ::ostrel_measure::less((a), (b), __FILE__, __LINE__), b)
#undef ASSERT_LT
#define ASSERT_LT(a, b) ASSERT_PRED_FORMAT2(::testing::internal::CmpHelperLT, ::ostrel_measure::less((a), (b), __FILE__, __LINE__), b)
