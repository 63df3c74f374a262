#include "engine/PositionIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The ordered form holds what an ordered multimap filled the same way holds, in its order:
// equal positions in the order they were entered, also when entries come between walks.
TEST(PositionIndex, OrderedAsAMultimapFilledAlike) {
    PositionIndex index;
    std::multimap<Coordinate, OstrelBase*> reference;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> at(-3, 3);  // a coarse grid: many equal positions
    std::vector<char> tags(2000);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Coordinate p(at(random), at(random), at(random));
        auto* tag = reinterpret_cast<OstrelBase*>(&tags[i]);  // only compared, never used
        index.emplace(p, tag);
        reference.emplace(p, tag);
        if (i % 97 == 0 || i + 1 == tags.size()) {
            const std::vector<PositionIndex::Entry> expected(reference.begin(), reference.end());
            ASSERT_EQ(index.ordered(), expected) << i;
        }
    }
    EXPECT_EQ(index.size(), tags.size());
}

}  // namespace
}  // namespace ostrel
