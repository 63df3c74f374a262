/*
 * Keeps a sparse matrix as flat rows sorted by column, plus an ordered map of entries that have no
 * place in the flat arrays yet. set() and add() go through entry(), which finds a stored value or
 * parks a new one in the map. row() and slot() call settle() first, which merges the map in one
 * pass and replaces the arrays. Columns beyond the row count are accepted during assembly and
 * reported by checkColumns().
 */
#include "math/CompressedRows.h"

#include <algorithm>
#include <limits>

#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Columns are stored in 32 bits, which keeps the products' memory traffic low.
constexpr std::size_t largestIndex = std::numeric_limits<std::uint32_t>::max() - 1;

}  // namespace

CompressedRows::CompressedRows(std::size_t rows, const char* owner)
    : owner_(owner), rowStarts_(rows + 1, 0) {
    narrow(rows, "constructor");
}

// Growing repeats the last start, which makes the new rows empty: starts 0, 2, 5 grown to four
// rows become 0, 2, 5, 5, 5. Waiting entries can stay in the map, since their rows still exist.
void CompressedRows::resize(std::size_t rows) {
    narrow(rows, "resize");
    if (rows >= size()) {
        rowStarts_.resize(rows + 1, rowStarts_.back());
        return;
    }
    // Entries waiting for dropped rows have to be merged before the cut; left in the map, they
    // would refer to rows that are gone.
    settle();
    rowStarts_.resize(rows + 1);
    columns_.resize(rowStarts_.back());
    values_.resize(rowStarts_.back());
    // The largest column may have belonged to a dropped row, so the bound is found afresh.
    columnBound_ = 0;
    for (const std::uint32_t column : columns_) {
        columnBound_ = std::max<std::size_t>(columnBound_, column + std::size_t{1});
    }
}

void CompressedRows::set(std::size_t row, std::size_t column, double value) {
    entry(row, column, "insert") = value;
}

void CompressedRows::add(std::size_t row, std::size_t column, double value) {
    entry(row, column, "add") += value;
}

void CompressedRows::zeroValues() {
    std::fill(values_.begin(), values_.end(), 0.0);
    // Waiting entries stay in the map with value 0, so they still join the pattern at the next
    // merge.
    for (auto& waiting : waiting_) waiting.second = 0;
}

RowView CompressedRows::row(std::size_t i) const {
    if (i >= size()) {
        fail("row",
             "row " + convertToString(i) + " of a matrix of " + convertToString(size()) + " rows");
    }
    settle();
    const std::size_t begin = rowStarts_[i];
    return {columns_.data() + begin, values_.data() + begin, rowStarts_[i + 1] - begin};
}

std::size_t CompressedRows::slot(std::size_t row, std::size_t column) const {
    if (row >= size()) fail("slot", "row " + convertToString(row) + " does not exist");
    // find() searches the flat arrays alone and would miss an entry that is still waiting.
    settle();
    const std::size_t position = find(row, column);
    if (position == absent) {
        fail("slot",
             "no entry at row " + convertToString(row) + ", column " + convertToString(column));
    }
    return position;
}

void CompressedRows::badSlot(std::size_t slot) const {
    fail("addToSlot", "slot " + convertToString(slot) +
                          " is not a position of the pattern (it changed after the lookup?)");
}

std::size_t CompressedRows::find(std::size_t row, std::size_t column) const {
    const auto begin = columns_.begin() + static_cast<std::ptrdiff_t>(rowStarts_[row]);
    const auto end = columns_.begin() + static_cast<std::ptrdiff_t>(rowStarts_[row + 1]);
    const auto position = std::lower_bound(begin, end, column);
    if (position == end || *position != column) return absent;
    return static_cast<std::size_t>(position - columns_.begin());
}

void CompressedRows::checkColumns(const char* operation) const {
    // The bound covers waiting entries too, so no merge is needed. With 3 rows, an entry in column
    // 3 gives bound 4 and fails; an empty matrix has bound 0 and passes.
    if (columnBound_ <= size()) return;
    fail(operation, "an entry in column " + convertToString(columnBound_ - 1) +
                        " lies outside the matrix of " + convertToString(size()) + " rows");
}

void CompressedRows::assign(std::vector<std::size_t> rowStarts, std::vector<std::uint32_t> columns,
                            std::vector<double> values) {
    // Waiting entries belong to the old content and would otherwise be merged into the new one.
    waiting_.clear();
    rowStarts_ = std::move(rowStarts);
    columns_ = std::move(columns);
    values_ = std::move(values);
    columnBound_ = 0;
    for (const std::uint32_t column : columns_) {
        columnBound_ = std::max<std::size_t>(columnBound_, column + std::size_t{1});
    }
}

void CompressedRows::settle() const {
    if (waiting_.empty()) return;
    const std::size_t rows = size();
    std::vector<std::size_t> rowStarts(rows + 1, 0);
    std::vector<std::uint32_t> columns;
    std::vector<double> values;
    columns.reserve(columns_.size() + waiting_.size());
    values.reserve(columns_.size() + waiting_.size());
    auto waiting = waiting_.begin();
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t stored = rowStarts_[row];
        const std::size_t end = rowStarts_[row + 1];
        while (stored < end || (waiting != waiting_.end() && waiting->first.first == row)) {
            // The map is ordered by row, then column, so one iterator serves the whole merge.
            // Equal columns do not meet here, because entry() parks only positions that are not
            // stored. Stored columns 0 and 4 with a waiting 2 become 0, 2, 4.
            const bool takeWaiting = waiting != waiting_.end() && waiting->first.first == row &&
                                     (stored == end || waiting->first.second < columns_[stored]);
            if (takeWaiting) {
                columns.push_back(waiting->first.second);
                values.push_back(waiting->second);
                ++waiting;
            } else {
                columns.push_back(columns_[stored]);
                values.push_back(values_[stored]);
                ++stored;
            }
        }
        rowStarts[row + 1] = columns.size();
    }
    waiting_.clear();
    rowStarts_ = std::move(rowStarts);
    columns_ = std::move(columns);
    values_ = std::move(values);
}

void CompressedRows::fail(const char* operation, const std::string& text) const {
    msg::error(std::string(owner_) + "::" + operation + ": " + text);
}

std::uint32_t CompressedRows::narrow(std::size_t index, const char* operation) const {
    if (index > largestIndex) {
        fail(operation, "index " + convertToString(index) + " is too large for a matrix");
    }
    return static_cast<std::uint32_t>(index);
}

// A new entry starts at 0.0, so add(2, 5, 1.5) called twice before a read leaves 3.0 in the map:
// the second call gets the waiting entry back from try_emplace.
double& CompressedRows::entry(std::size_t row, std::size_t column, const char* operation) {
    const std::uint32_t narrowColumn = narrow(column, operation);
    if (row >= size()) {
        fail(operation, "row " + convertToString(row) + " does not exist in a matrix of " +
                            convertToString(size()) + " rows");
    }
    const std::size_t position = find(row, column);
    if (position != absent) return values_[position];
    columnBound_ = std::max(columnBound_, column + 1);
    const std::pair<std::size_t, std::uint32_t> key{row, narrowColumn};
    // Assembly in row order appends, which the hint makes constant time.
    if (waiting_.empty() || waiting_.rbegin()->first < key) {
        return waiting_.emplace_hint(waiting_.end(), key, 0.0)->second;
    }
    return waiting_.try_emplace(key, 0.0).first->second;
}

}  // namespace ostrel
