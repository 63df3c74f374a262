/*
 * Checks ChildList against a plain vector of child and name pairs that undergoes the same edits.
 * The first test makes random inserts and erases; the others prepare lists with reserveForCopiesOf
 * and check when sharesNames holds. Children are addresses of chars in a local vector, used here
 * as identities to compare, so that vector must outlive the lists' use.
 */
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
    // The fixed seed gives the same sequence of edits on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (std::size_t step = 0; step < 1500; ++step) {
        // Below five entries it must insert, so an erase never meets an empty list; above that
        // about two steps in three insert. At 400 entries the size check below turns an insert
        // into an erase.
        const bool grow = expected.size() < 5 || random() % 3 != 0;
        if (grow && expected.size() < tags.size()) {
            const std::size_t at = random() % (expected.size() + 1);
            // The same child can be drawn twice, while the step number makes each name unique; a
            // name moved to the wrong entry therefore shows.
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
    // More than the 400 entries the loop allows; the entries must read the same afterwards.
    list.reserve(1000);
    EXPECT_EQ(list.name(3).text(), expected[3].second);
    EXPECT_EQ(list.front(), expected.front().first);
}

using Entries = std::vector<std::pair<OstrelBase*, std::string>>;

// The size is asserted first so that the loop indexes both within range. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void expectHolds(const ChildList& list, const Entries& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i], expected[i].first) << i;
        EXPECT_EQ(list.name(i).text(), expected[i].second) << i;
    }
}

// A list filled with copies of a source's children, in the source's order, shares the names
// with the source; whatever either list does next, each keeps its own children and names.
TEST(ChildListTest, CopiesShareTheNamesUntilTheyDiffer) {
    std::vector<char> tags(20);
    const auto child = [&](std::size_t i) { return reinterpret_cast<OstrelBase*>(&tags[i]); };
    const std::vector<std::string> names{"age", "diameter", "length", "volume"};
    // Needs an empty list, since i is both the name's index and the insert position. Source, copy
    // and second start at tags 0, 4 and 8, so their children never coincide.
    const auto fill = [&](ChildList& list, std::size_t first) {
        Entries entries;
        for (std::size_t i = 0; i < names.size(); ++i) {
            list.insert(i, child(first + i), Name(names[i]));
            entries.push_back({child(first + i), names[i]});
        }
        return entries;
    };
    // Each change edits a list and its model alike, with indexes that assume the four filled
    // entries. The flag is what the copy must report after changing alone, before the source does.
    const struct {
        const char* what;
        void (*change)(ChildList&, Entries&, OstrelBase*);
        bool shares;
    } cases[] = {
        {"nothing", [](ChildList&, Entries&, OstrelBase*) {}, true},
        {"the last leaves",
         [](ChildList& l, Entries& e, OstrelBase*) {
             l.erase(3);
             e.pop_back();
         },
         true},
        {"the last leaves and comes back",
         [](ChildList& l, Entries& e, OstrelBase* c) {
             l.erase(3);
             // The name returns to its old position with a different child: sharing depends on the
             // names, not on the children.
             l.insert(3, c, Name("volume"));
             e.back() = {c, "volume"};
         },
         true},
        {"one leaves in the middle",
         [](ChildList& l, Entries& e, OstrelBase*) {
             l.erase(1);
             e.erase(e.begin() + 1);
         },
         false},
        {"one enters in the middle",
         [](ChildList& l, Entries& e, OstrelBase* c) {
             l.insert(2, c, Name("dryWeight"));
             e.insert(e.begin() + 2, {c, "dryWeight"});
         },
         false},
        {"another name enters at the end",
         [](ChildList& l, Entries& e, OstrelBase* c) {
             l.insert(4, c, Name("weight"));
             e.push_back({c, "weight"});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildList source;
        Entries inSource = fill(source, 0);
        ChildList copy;
        copy.reserveForCopiesOf(source);
        Entries inCopy = fill(copy, 4);
        EXPECT_TRUE(copy.sharesNames());
        EXPECT_TRUE(source.sharesNames());
        ChildList second;
        second.reserveForCopiesOf(source);
        Entries inSecond = fill(second, 8);
        c.change(copy, inCopy, child(12));
        EXPECT_EQ(copy.sharesNames(), c.shares);
        // The source changes only after the copy was checked, and with another child, so an edit
        // leaking between them would show.
        c.change(source, inSource, child(13));
        expectHolds(copy, inCopy);
        expectHolds(source, inSource);
        expectHolds(second, inSecond);
        // The second list was never edited, so it must still share after both others changed.
        EXPECT_TRUE(second.sharesNames());
        copy.reserve(50);  // well past the pool's largest block
        expectHolds(copy, inCopy);
    }
}

// A list that has children, or room for more than the copies, keeps names of its own.
TEST(ChildListTest, AListWithOtherChildrenKeepsNamesOfItsOwn) {
    std::vector<char> tags(8);
    ChildList source;
    source.insert(0, reinterpret_cast<OstrelBase*>(&tags[0]), Name("a"));
    source.insert(1, reinterpret_cast<OstrelBase*>(&tags[1]), Name("b"));
    ChildList roomy;
    // Room for three against the source's two children; it has to be reserved before the call
    // below to count.
    roomy.reserve(3);
    roomy.reserveForCopiesOf(source);
    ChildList filled;
    filled.insert(0, reinterpret_cast<OstrelBase*>(&tags[2]), Name("0"));
    filled.reserveForCopiesOf(source);
    EXPECT_FALSE(roomy.sharesNames());
    EXPECT_FALSE(filled.sharesNames());
    EXPECT_FALSE(source.sharesNames());
}

}  // namespace
}  // namespace ostrel
