#include "engine/PositionIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ostrel {
namespace {

// The cells must find exactly what a test of every entry against the box finds, also for boxes
// that straddle cell borders at negative coordinates, and decline boxes of too many cells.
TEST(PositionIndex, CellsFindWhatABoxTestOfEveryEntryFinds) {
    PositionIndex index;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(-5, 5);
    std::vector<Coordinate> all;
    for (int i = 0; i < 3000; ++i) {
        all.emplace_back(at(random), at(random), at(random));
        index.emplace(all.back(), nullptr);
    }
    index.emplace(all[7], nullptr);  // a repeated position counts twice
    all.push_back(all[7]);
    for (int q = 0; q < 50; ++q) {
        const Coordinate centre(at(random), at(random), at(random));
        const double r = 0.2 + 0.05 * q;
        const Coordinate low = centre - State(r);
        const Coordinate high = centre + State(r);
        std::vector<Coordinate> found;
        ASSERT_TRUE(index.visitCells(
            low, high, [&](const PositionIndex::Entry& e) { found.push_back(e.first); }));
        std::vector<Coordinate> expected;
        for (const Coordinate& p : all) {
            if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z &&
                p.z <= high.z) {
                expected.push_back(p);
            }
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << q;
    }
    EXPECT_FALSE(index.visitCells(Coordinate(-1e10, 0, -1e10), Coordinate(1e10, 1, 1e10),
                                  [](const PositionIndex::Entry&) {}));
}

}  // namespace
}  // namespace ostrel
