#include "engine/ChildList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

// Children and names stay paired and in place through inserts and erases anywhere, while the
// block grows from the pool's sizes into ordinary ones.
TEST(ChildListTest, KeepsChildrenAndNamesPairedAsAListOfPairs) {
    ChildList list;
    std::vector<std::pair<OstrelBase*, std::string>> expected;
    std::vector<char> tags(400);
    std::mt19937 random(11);
    for (std::size_t step = 0; step < 1500; ++step) {
        const bool grow = expected.size() < 5 || random() % 3 != 0;
        if (grow && expected.size() < tags.size()) {
            const std::size_t at = random() % (expected.size() + 1);
            auto* child = reinterpret_cast<OstrelBase*>(&tags[random() % tags.size()]);
            const std::string name = "child" + std::to_string(step);
            list.insert(at, child, Name(name));
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), {child, name});
        } else {
            const std::size_t at = random() % expected.size();
            list.erase(at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(list.size(), expected.size());
    }
    ASSERT_GT(list.size(), 100u);  // well past the pool's largest block
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i], expected[i].first) << i;
        EXPECT_EQ(list.name(i).text(), expected[i].second) << i;
    }
    EXPECT_EQ(list.back(), expected.back().first);
    EXPECT_EQ(list.backName().text(), expected.back().second);
    EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(expected.size()));
    list.reserve(1000);
    EXPECT_EQ(list.name(3).text(), expected[3].second);
    EXPECT_EQ(list.front(), expected.front().first);
}

}  // namespace
}  // namespace ostrel
