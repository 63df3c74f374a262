#include "engine/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "tools/Time.h"

namespace ostrel {
namespace {

// The reference: a plain vector of (time, value), kept in order by a search of its own.
template <class Value>
using Plain = std::vector<std::pair<Time, Value>>;

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

std::vector<std::uint64_t> bitsOf(const StateRate& v) {
    return {bitsOf(v.state.value), bitsOf(v.rate.value), v.state.estimate, v.rate.estimate};
}
std::vector<std::uint64_t> bitsOf(const MovingCoordinate& v) {
    return {bitsOf(v.state.x), bitsOf(v.state.y), bitsOf(v.state.z), bitsOf(v.rate.x),
            bitsOf(v.rate.y),  bitsOf(v.rate.z),  v.state.estimate,  v.rate.estimate};
}

// Numbers that a packing could lose: signed zeros, infinities, NaNs with a payload, the
// smallest subnormal, and arbitrary bit patterns.
double oddNumber(std::mt19937_64& random) {
    static const double odd[] = {0.0,
                                 -0.0,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::bit_cast<double>(std::uint64_t{0x7ff8'0000'dead'beefULL}),
                                 std::bit_cast<double>(std::uint64_t{0xfff0'0000'0000'0001ULL}),
                                 std::numeric_limits<double>::denorm_min(),
                                 1.0};
    switch (random() % 4) {
        case 0:
            return odd[random() % std::size(odd)];
        case 1:
            return std::bit_cast<double>(random());
        default:
            return static_cast<double>(random() % 2000) / 7.0 - 100.0;
    }
}

void fill(std::mt19937_64& random, StateRate& v) {
    v = {{oddNumber(random), random() % 2 == 0}, {oddNumber(random), random() % 3 == 0}};
}
void fill(std::mt19937_64& random, MovingCoordinate& v) {
    v.state = {oddNumber(random), oddNumber(random), oddNumber(random), random() % 2 == 0};
    v.rate = {oddNumber(random), oddNumber(random), oddNumber(random), random() % 3 == 0};
}

// Times as runs make them: grid steps after the newest, now and then one off the grid, one
// before the first, an equal one, a signed zero, and some far from the others.
Time someTime(std::mt19937_64& random, Time newest, bool empty) {
    const auto k = static_cast<double>(random() % 40);
    switch (random() % 12) {
        case 0:
            return 29.662187153424274 + k;  // off the grid
        case 1:
            return (empty ? 0 : newest) - 0.3;  // mostly before others
        case 2:
            return random() % 2 ? -0.0 : 0.0;
        case 3:
            return newest;  // an equal time replaces
        case 4:
            return static_cast<double>(random() % 3000) * timeGrid;  // beyond the codes' reach
        case 5:
            return (static_cast<double>(random() % 400) - 200) * timeGrid;  // negative too
        default:
            return std::floor((newest + 0.2 + timeTolerance) / timeGrid) * timeGrid;
    }
}

template <class Value>
void expectSame(const History<Value>& history, const Plain<Value>& plain, int step) {
    ASSERT_EQ(history.size(), plain.size()) << "step " << step;
    ASSERT_EQ(history.empty(), plain.empty());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(bitsOf(history.time(i)), bitsOf(plain[i].first)) << "step " << step << " " << i;
        ASSERT_EQ(bitsOf(history[i]), bitsOf(plain[i].second)) << "step " << step << " " << i;
    }
    if (plain.empty()) return;
    ASSERT_EQ(bitsOf(history.newestTime()), bitsOf(plain.back().first));
    ASSERT_EQ(bitsOf(history.newest()), bitsOf(plain.back().second));
    ASSERT_EQ(history.newestIndex(), plain.size() - 1);
}

std::size_t lowerBound(const auto& plain, Time t) {
    return static_cast<std::size_t>(
        std::partition_point(plain.begin(), plain.end(),
                             [t](const auto& entry) { return entry.first < t; }) -
        plain.begin());
}

// Random appends, inserts, replacements, sets, erases and cuts, each followed by a comparison
// of every entry, bit for bit, with a plain vector that did the same; searches at times of all
// kinds answer as the plain vector's; a copy keeps everything.
template <class Value>
void compareWithPlainVector(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    for (int run = 0; run < 40; ++run) {
        History<Value> history;
        Plain<Value> plain;
        const int steps = 50 + static_cast<int>(random() % 400);
        for (int step = 0; step < steps; ++step) {
            Value v;
            fill(random, v);
            const unsigned what = random() % 100;
            if (what < 70 || plain.size() < 3) {
                const Time t =
                    someTime(random, plain.empty() ? 0 : plain.back().first, plain.empty());
                history.insert(t, v);
                const std::size_t i = lowerBound(plain, t);
                if (i < plain.size() && plain[i].first == t) {
                    plain[i].second = v;
                } else {
                    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(i), {t, v});
                }
            } else if (what < 80) {
                const std::size_t i = random() % plain.size();
                history.set(i, v);
                plain[i].second = v;
            } else if (what < 85) {
                history.setNewest(v);
                plain.back().second = v;
            } else if (what < 90) {
                const std::size_t i = random() % plain.size();
                history.erase(i);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (what < 94) {
                const std::size_t i = plain.size() - random() % 3;
                history.eraseFrom(i);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(i), plain.end());
            } else if (what < 98) {
                const std::size_t i = random() % (plain.size() + 1);
                const std::size_t held = history.size();
                history.eraseBefore(i);
                history.fitRoomTo(held);  // as the collection's cut does
                plain.erase(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                history.clear();
                plain.clear();
            }
            expectSame(history, plain, step);
            for (int probe = 0; probe < 4; ++probe) {
                Time t = someTime(random, plain.empty() ? 0 : plain.back().first, plain.empty());
                if (probe == 1) t += 0.05;
                if (probe >= 2) t = std::nextafter(t, probe == 2 ? -1e300 : 1e300);
                ASSERT_EQ(history.lowerBound(t), lowerBound(plain, t)) << "step " << step;
            }
        }
        const History<Value> copy(history);
        expectSame(copy, plain, -1);
        History<Value> assigned;
        assigned.insert(1, Value{});
        assigned = copy;
        expectSame(assigned, plain, -2);
    }
}

TEST(HistoryTest, VariableHistoryKeepsEveryBitAsAPlainVector) {
    compareWithPlainVector<StateRate>(1);
    compareWithPlainVector<StateRate>(2);
}

TEST(HistoryTest, PointHistoryKeepsEveryBitAsAPlainVector) {
    compareWithPlainVector<MovingCoordinate>(3);
}

// A long run on the grid, as a growing root stores it, then one time off the grid late in the
// history (the history turns to plain records) and the entries before the first.
TEST(HistoryTest, AGridRunThenATimeOffTheGridKeepsEveryEntry) {
    History<StateRate> history;
    Plain<StateRate> plain;
    const Time start = 3.0 / 7.0;  // a start time off the grid
    history.insert(start, StateRate{State(1.0), State(2.0, true)});
    plain.push_back({start, StateRate{State(1.0), State(2.0, true)}});
    for (int k = 5; k < 20000; k += 2) {  // reaches beyond 819 days from the first grid time
        const Time t = static_cast<double>(k) * timeGrid;
        const StateRate v{State(t * t, k % 7 == 0), State(-t, k % 5 == 0)};
        history.insert(t, v);
        plain.push_back({t, v});
    }
    expectSame(history, plain, 0);
    const Time late = 1000.123;
    history.insert(late, StateRate{});
    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(lowerBound(plain, late)),
                 {late, StateRate{}});
    expectSame(history, plain, 1);
    history.insert(-1, StateRate{State(-0.0), State(-0.0)});
    plain.insert(plain.begin(), {-1, StateRate{State(-0.0), State(-0.0)}});
    expectSame(history, plain, 2);
}

// Searches far back from the newest entry, at the ends of the codes' reach (8,192 steps either
// side of the first grid time) and at times of every kind around each entry: on it, a unit in
// the last place either side, half way to the next, infinities and a NaN.
TEST(HistoryTest, SearchesAtTheEndsOfTheReachAnswerAsAPlainVector) {
    History<StateRate> history;
    Plain<StateRate> plain;
    const auto add = [&](Time t) {
        const StateRate v{State(t), State(-t)};
        history.insert(t, v);
        plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(lowerBound(plain, t)), {t, v});
    };
    add(-5000.37);  // the first entry, off the grid and far before the others
    for (int k = 0; k <= 8191; k += 3) add(static_cast<double>(k) * timeGrid);
    add(8191 * timeGrid);
    for (int k = -1; k >= -8192; k -= 3) add(static_cast<double>(k) * timeGrid);
    add(-8192 * timeGrid);
    expectSame(history, plain, 0);
    std::vector<Time> probes = {std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity(), -1e300, 1e300};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const Time t = plain[i].first;
        probes.insert(probes.end(), {t, std::nextafter(t, -1e300), std::nextafter(t, 1e300)});
        if (i + 1 < plain.size()) probes.push_back((t + plain[i + 1].first) / 2);
    }
    for (const Time t : probes) ASSERT_EQ(history.lowerBound(t), lowerBound(plain, t)) << t;
}

// At the collection's cut a history keeps room for an eighth more entries than it held before
// the cut and gives back the rest: one that grew long before its first cut ends, by the next,
// with room for what it takes in between two cuts, and one that takes in as many again never
// grows. Every entry is kept. Grid times (compact entries) and times off the grid (plain
// records) alike.
TEST(HistoryTest, ACutKeepsRoomForWhatTheHistoryHeldAndEveryEntry) {
    for (const Time offGrid : {0.0, 1.0 / 7.0}) {
        History<StateRate> history;
        Plain<StateRate> plain;
        int k = 0;
        const auto add = [&](int count) {
            for (int n = 0; n < count; ++n, ++k) {
                const Time t = static_cast<double>(k) * timeGrid + offGrid;
                const StateRate v{State(t * 3), State(-t)};
                history.insert(t, v);
                plain.push_back({t, v});
            }
        };
        const auto cutKeeping = [&](std::size_t kept) {
            const std::size_t from = plain.size() - kept;
            discardBefore(history, plain[from].first);
            plain.erase(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(from));
            expectSame(history, plain, k);
        };
        add(2000);
        ASSERT_GE(history.capacity(), 2000u);
        cutKeeping(10);
        add(60);
        cutKeeping(10);
        // 70 held and an eighth of them, rounded up: 79. Blocks are rounded up to 16 bytes, less
        // than an entry of either form.
        EXPECT_EQ(history.capacity(), 79u) << offGrid;
        for (int cut = 0; cut < 20; ++cut) {
            add(60);
            ASSERT_EQ(history.capacity(), 79u) << offGrid << " cut " << cut;
            cutKeeping(10);
            ASSERT_EQ(history.capacity(), 79u) << offGrid << " cut " << cut;
        }
    }
}

}  // namespace
}  // namespace ostrel
