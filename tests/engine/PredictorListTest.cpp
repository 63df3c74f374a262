// The list of predicted objects against a plain list of every entry.

#include "engine/PredictorList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

namespace ostrel {
namespace {

/// Every entry, spelled out from the runs.
std::vector<OstrelBase*> entries(const PredictorList& list) {
    std::vector<OstrelBase*> all;
    for (const PredictorList::Run& run : list.runs()) all.resize(run.end, run.object);
    return all;
}

// Pushes with many repeats and cuts at any place, mid-run included: the list holds the same
// entries as a plain list does, the run of each entry is the one that holds it, and
// neighbouring runs never hold the same object.
TEST(PredictorListTest, HoldsTheSameEntriesAsAPlainList) {
    std::array<int, 3> objects{};
    auto object = [&](std::size_t k) { return reinterpret_cast<OstrelBase*>(&objects[k]); };
    std::mt19937 draws(7);
    PredictorList list;
    std::vector<OstrelBase*> plain;
    for (int step = 0; step < 5000; ++step) {
        const unsigned what = draws() % 10;
        if (what < 7) {
            OstrelBase* o = object(what < 5 && !plain.empty() ? 0 : draws() % 3);
            list.push_back(o);
            plain.push_back(o);
        } else if (what < 9) {
            const std::size_t n = plain.empty() ? 0 : draws() % (plain.size() + 1);
            list.resize(n);
            plain.resize(n);
        } else if (draws() % 20 == 0) {
            list.clear();
            plain.clear();
        }
        ASSERT_EQ(list.size(), plain.size());
        ASSERT_EQ(list.empty(), plain.empty());
    }
    EXPECT_EQ(entries(list), plain);
    const auto& runs = list.runs();
    for (std::size_t r = 1; r < runs.size(); ++r) EXPECT_NE(runs[r].object, runs[r - 1].object);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::size_t r = list.runOf(i);
        ASSERT_LT(r, runs.size());
        EXPECT_EQ(runs[r].object, plain[i]);
        EXPECT_GT(runs[r].end, i);
        EXPECT_LE(r == 0 ? 0 : runs[r - 1].end, i);
    }
    EXPECT_EQ(list.runOf(plain.size()), runs.size());
}

TEST(PredictorListTest, KeepingFewerEntriesCutsTheLastRunAndGrowsNothing) {
    int a = 0, b = 0;
    auto* x = reinterpret_cast<OstrelBase*>(&a);
    auto* y = reinterpret_cast<OstrelBase*>(&b);
    PredictorList list;
    for (OstrelBase* o : {x, x, x, y, y, x}) list.push_back(o);
    list.resize(2);
    EXPECT_EQ(entries(list), (std::vector<OstrelBase*>{x, x}));
    list.push_back(y);
    list.resize(10);
    EXPECT_EQ(entries(list), (std::vector<OstrelBase*>{x, x, y}));
    EXPECT_TRUE(list.contains(y));
    list.resize(0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.contains(x));
}

}  // namespace
}  // namespace ostrel
