#include "engine/TableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

/// A table and, beside it, the same rows in an ordered map: whatever the table keeps in common
/// with other tables, it must answer as the map does.
struct Checked {
    TableRows rows;
    std::map<double, double> expected;

    void set(double x, double y) {
        rows.set(x, y);
        expected[x] = y;
    }
    /// Drops the rows before the first key that is not below x.
    void eraseBefore(double x) {
        rows.eraseBefore(rows.lower_bound(x));
        expected.erase(expected.begin(), expected.lower_bound(x));
    }
};

void expectSame(const Checked& table, const char* where) {
    const TableRows& rows = table.rows;
    ASSERT_EQ(rows.size(), table.expected.size()) << where;
    auto row = rows.begin();
    for (const auto& [x, y] : table.expected) {
        EXPECT_EQ(row->first, x) << where;
        EXPECT_EQ(row->second, y) << where;
        EXPECT_EQ(rows.at(x), y) << where;
        ++row;
    }
    EXPECT_TRUE(row == rows.end()) << where;
    if (!rows.empty()) {
        EXPECT_EQ(rows.rbegin()->first, table.expected.rbegin()->first) << where;
        EXPECT_EQ(std::prev(rows.end())->second, table.expected.rbegin()->second) << where;
    }
    for (const double x : {-1.0, 0.0, 0.05, 0.1, 0.15, 0.3, 1.0, 2.5, 99.0}) {
        EXPECT_EQ(rows.lower_bound(x) - rows.begin(),
                  std::distance(table.expected.begin(), table.expected.lower_bound(x)))
            << where << " lower_bound " << x;
        EXPECT_EQ(rows.upper_bound(x) - rows.begin(),
                  std::distance(table.expected.begin(), table.expected.upper_bound(x)))
            << where << " upper_bound " << x;
    }
}

// Copies of one table written at the same steps, as the soil writes its nodes' tables, and
// the ways a copy can part from the others.
TEST(TableRowsTest, CopiesWrittenAtCommonAndOwnKeysKeepTheirOwnRows) {
    const TableRows original;
    std::vector<Checked> tables(5);
    for (Checked& t : tables) t.rows = TableRows(original);
    // Every copy at the same keys, the first copy first, then the others in turn.
    for (int step = 0; step < 10; ++step) {
        for (std::size_t i = 0; i < 4; ++i) tables[i].set(0.1 * step, 10.0 * i + step);
    }
    // A late copy whose first key is the newest common one, and one whose first key is older.
    tables[4].set(0.9, -1);
    Checked late{TableRows(original), {}};
    late.set(0.3, -2);
    // A row that none of the others has, at the end; a row between common keys; a row
    // replaced in place; a row before the first.
    tables[1].set(0.95, 7);
    tables[2].set(0.45, 8);
    tables[3].set(0.5, 9);
    tables[0].set(-0.5, 6);
    for (int step = 10; step < 14; ++step) {
        for (Checked* t : {&tables[0], &tables[1], &tables[2], &tables[3], &tables[4], &late}) {
            t->set(0.1 * step, 100.0 + step);
        }
    }
    // Old rows dropped, within the own rows, at the boundary and within the common ones.
    tables[0].eraseBefore(0.0);
    tables[2].eraseBefore(0.45);
    tables[3].eraseBefore(1.25);
    late.eraseBefore(99);
    late.set(1.4, 5);
    const char* names[] = {"first", "own key at the end", "key between", "replaced", "late"};
    for (std::size_t i = 0; i < tables.size(); ++i) expectSame(tables[i], names[i]);
    expectSame(late, "joined at an older key");
    EXPECT_THROW((void)tables[0].rows.at(0.55), std::out_of_range);
}

// One copy is written between two common keys and goes on at a new run; another is first
// written at a new key at the end, then at the same key between: it must not take the new run,
// which lacks its newest key.
TEST(TableRowsTest, ACopyWrittenBetweenKeysAfterItsNewestKeepsThatKey) {
    const TableRows original;
    Checked p{TableRows(original), {}};
    Checked q{TableRows(original), {}};
    for (int step = 0; step < 5; ++step) {
        p.set(0.1 * step, step);
        q.set(0.1 * step, -step);
    }
    p.set(0.25, 1);
    q.set(0.5, 2);
    q.set(0.25, 3);
    p.set(0.6, 4);
    expectSame(p, "between first");
    expectSame(q, "at the end first");
}

// A copy that is not written at a key between two others stays on the old run while the rest
// go on at the new one; once its rows are cut past that key it holds nothing the new run lacks
// and must join it, letting the old run go. One written apart keeps its rows to itself.
TEST(TableRowsTest, ACutCopyJoinsTheNewRunWhenItHasItsKeys) {
    const TableRows original;
    Checked written{TableRows(original), {}};
    Checked skipped{TableRows(original), {}};
    Checked apart{TableRows(original), {}};
    for (int step = 0; step < 6; ++step) {
        for (Checked* t : {&written, &skipped, &apart}) t->set(0.1 * step, step);
    }
    written.set(0.15, -1);  // a new run with 0.15 in it
    apart.set(0.45, -2);    // a run of its own, with 0.45
    for (Checked* t : {&written, &skipped, &apart}) t->eraseBefore(0.3);
    EXPECT_TRUE(skipped.rows.sharesKeysWith(written.rows));
    EXPECT_FALSE(apart.rows.sharesKeysWith(written.rows));
    for (int step = 6; step < 9; ++step) {
        for (Checked* t : {&written, &skipped, &apart}) t->set(0.1 * step, 10 + step);
    }
    expectSame(written, "written between");
    expectSame(skipped, "joined the new run");
    expectSame(apart, "keys of its own");
}

// Runs made by writes between keys, and runs that go while another still names them: a run
// whose successor went (no table used it any more) makes another for the next key written
// between, and the other tables written at that key follow that one.
TEST(TableRowsTest, ARunWhoseSuccessorWentMakesAnotherThatTheOthersFollow) {
    const TableRows original;
    Checked p{TableRows(original), {}};
    Checked q{TableRows(original), {}};
    Checked r{TableRows(original), {}};
    for (int step = 0; step < 6; ++step) {
        for (Checked* t : {&p, &q, &r}) t->set(0.1 * step, step);
    }
    p.set(0.25, -1);  // p and the group go on at a run with 0.25
    p.set(0.35, -2);  // and on at one with 0.35: the one with 0.25 alone is held by no one
    q.set(0.25, -3);  // so q's run makes another with 0.25,
    r.set(0.25, -4);  // which r follows; their old run goes
    EXPECT_TRUE(q.rows.sharesKeysWith(r.rows));
    EXPECT_FALSE(q.rows.sharesKeysWith(p.rows));
    for (int step = 6; step < 9; ++step) {
        for (Checked* t : {&p, &q, &r}) t->set(0.1 * step, 10 + step);
    }
    EXPECT_TRUE(q.rows.sharesKeysWith(r.rows));
    expectSame(p, "two keys between");
    expectSame(q, "between, on a new run");
    expectSame(r, "between, following");
}

// Copies hold what they share with their source: the source may go first, and a table may be
// moved from, moved onto or copied onto and go on being written.
TEST(TableRowsTest, CopiesOutliveTheirSourceAndTablesMovedFromOrOntoGoOn) {
    auto source = std::make_unique<Checked>();
    source->set(0, 1);  // a key of its own
    Checked first{source->rows, source->expected};
    for (int step = 1; step < 5; ++step) {
        for (Checked* t : {source.get(), &first}) t->set(0.1 * step, step);
    }
    std::vector<Checked> copies(3, *source);
    source.reset();
    for (int step = 5; step < 9; ++step) {
        first.set(0.1 * step, 10 + step);
        for (Checked& copy : copies) copy.set(0.1 * step, 20 + step);
    }
    for (const Checked& copy : copies) {
        EXPECT_TRUE(copy.rows.sharesKeysWith(first.rows));
        expectSame(copy, "copy of a table gone");
    }
    expectSame(first, "the source's first copy");

    Checked moved{std::move(copies[0].rows), copies[0].expected};
    copies[0].expected.clear();
    expectSame(copies[0], "moved from");
    copies[0].set(0.5, 3);
    copies[0].set(0.45, 4);
    copies[1].rows = std::move(moved.rows);  // copies[1] lets its own rows go
    copies[1].expected = moved.expected;
    copies[2].rows = first.rows;
    copies[2].expected = first.expected;
    for (int step = 9; step < 12; ++step) {
        for (Checked* t : {&first, &copies[0], &copies[1], &copies[2]}) t->set(0.1 * step, step);
    }
    EXPECT_TRUE(copies[2].rows.sharesKeysWith(first.rows));
    expectSame(copies[0], "written again after a move");
    expectSame(copies[1], "moved onto");
    expectSame(copies[2], "copied onto");
    expectSame(first, "copied from");
}

// A collection cuts a few rows off the front of tables that keep many: the table keeps the
// cut values in place for a while, and every kind of write and copy after such cuts must still
// see only the rows that are left.
TEST(TableRowsTest, TablesCutByAFewRowsAtATimeAnswerAsAnOrderedMap) {
    const TableRows original;
    Checked steady{TableRows(original), {}};   // written at every key and cut
    Checked between{TableRows(original), {}};  // also written between two shared keys
    Checked apart{TableRows(original), {}};    // written at a key the others lack
    Checked cutAll{TableRows(original), {}};   // cut to nothing, then written again
    std::vector<Checked*> all{&steady, &between, &apart, &cutAll};
    for (int step = 0; step < 120; ++step) {
        const double t = 0.1 * step;
        for (Checked* table : all) table->set(t, step);
        if (step % 7 == 6) {
            // Each cut drops the oldest few of many rows kept.
            for (Checked* table : all) table->eraseBefore(t - 2.05);
            expectSame(steady, "after a cut");
            // The oldest row left, replaced in place.
            steady.set(steady.expected.begin()->first, 42);
            expectSame(steady, "replaced after a cut");
        }
        if (step == 50) between.set(t - 0.05, -1);
        if (step == 60) apart.set(t + 0.05, -2);  // the others part from the run after it
        if (step == 70) cutAll.eraseBefore(t + 1);
    }
    expectSame(steady, "steady");
    expectSame(between, "written between keys");
    expectSame(apart, "written apart");
    expectSame(cutAll, "cut to nothing");
    // A copy holds the rows left, not those cut; the table moved from holds none.
    Checked copy{steady.rows, steady.expected};
    copy.set(99, 1);
    expectSame(copy, "copy of a cut table");
    Checked moved{std::move(between.rows), between.expected};
    moved.set(99, 2);
    expectSame(moved, "moved table");
    EXPECT_TRUE(between.rows.empty());
    EXPECT_EQ(between.rows.size(), 0u);
}

// Many copies written in an order that changes from step to step, some skipping steps, some
// written twice at a step, some cut: every one must still hold exactly what it was given.
TEST(TableRowsTest, CopiesWrittenInAnyOrderAnswerAsAnOrderedMap) {
    std::mt19937 draw(20261229);
    std::uniform_int_distribution<int> percent(0, 99);
    const TableRows original;
    std::vector<Checked> tables;
    for (int step = 0; step < 400; ++step) {
        if (tables.size() < 40 && percent(draw) < 10) tables.push_back({TableRows(original), {}});
        std::shuffle(tables.begin(), tables.end(), draw);
        const double t = 0.05 * step;
        // Now and then every table is written between its last two keys, as when a writer
        // goes back and cuts a step.
        const bool cut = percent(draw) < 10;
        for (Checked& table : tables) {
            if (cut) table.set(t - 0.075, step);
            const int what = percent(draw);
            if (what < 80) {
                table.set(t, step + 0.25 * what);
            } else if (what < 85) {
                table.set(t - 0.025, -step);  // between two common keys
            } else if (what < 88) {
                table.set(t + 0.01, step);  // a key of its own at the end
            } else if (what < 90) {
                table.eraseBefore(t - 1);
            }
            if (percent(draw) < 3 && !table.expected.empty()) {
                table.set(table.expected.begin()->first, 42);  // replaced in place
            }
        }
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        expectSame(tables[i], "random writes");
        // A copy of a written table has the same rows and can go on on its own.
        Checked copy{tables[i].rows, tables[i].expected};
        copy.set(100, 1);
        expectSame(copy, "copy of a written table");
        expectSame(tables[i], "original after its copy was written");
    }
}

}  // namespace
}  // namespace ostrel
