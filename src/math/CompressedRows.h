#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

/// One row of a sparse matrix, walked in ascending column order. Each element is a pair of column
/// and value, as a walk over an ordered map would give it. Valid until the pattern changes.
class RowView {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::size_t, double>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        Iterator() = default;
        Iterator(const std::uint32_t* column, const double* value)
            : column_(column), value_(value) {}
        std::pair<std::size_t, double> operator*() const { return {*column_, *value_}; }
        Iterator& operator++() {
            ++column_;
            ++value_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return column_ == other.column_; }

    private:
        const std::uint32_t* column_ = nullptr;
        const double* value_ = nullptr;
    };

    RowView(const std::uint32_t* columns, const double* values, std::size_t size)
        : columns_(columns), values_(values), size_(size) {}
    Iterator begin() const { return {columns_, values_}; }
    Iterator end() const { return {columns_ + size_, values_ + size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    const std::uint32_t* columns_;
    const double* values_;
    std::size_t size_;
};

/// The storage of both row-wise matrices: flat compressed rows, each sorted by column, which the
/// products and sweeps walk. Entries that change the pattern wait in an ordered map until the next
/// read merges them in one pass, so that assembly in any order costs logarithmic time per entry.
///
/// An entry's position in the flat arrays (its slot) stays put until the pattern changes, so an
/// assembler can look a position up once and add into it at every step.
class CompressedRows {
public:
    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    /// `owner` names the matrix class in error texts.
    CompressedRows(std::size_t rows, const char* owner);

    std::size_t size() const { return rowStarts_.size() - 1; }
    void resize(std::size_t rows);

    /// Creates the entry if need be; the row must exist.
    void set(std::size_t row, std::size_t column, double value);
    void add(std::size_t row, std::size_t column, double value);
    void zeroValues();

    RowView row(std::size_t i) const;

    /// The position of a stored entry in values(); an error if there is none.
    std::size_t slot(std::size_t row, std::size_t column) const;
    /// Inline: the assemblies add every element entry through it.
    void addToSlot(std::size_t slot, double value) {
        if (slot >= values_.size() || !waiting_.empty()) badSlot(slot);
        values_[slot] += value;
    }

    /// The flat arrays, with every entry merged in.
    const std::vector<std::size_t>& rowStarts() const {
        settle();
        return rowStarts_;
    }
    const std::vector<std::uint32_t>& columns() const {
        settle();
        return columns_;
    }
    const std::vector<double>& values() const {
        settle();
        return values_;
    }
    std::vector<double>& values() {
        settle();
        return values_;
    }

    /// Position of (row, column) in the flat arrays, or `absent`.
    std::size_t find(std::size_t row, std::size_t column) const;

    /// An error unless every stored column is below the row count.
    void checkColumns(const char* operation) const;

    /// Replaces the whole content by a pattern of the same shape.
    void assign(std::vector<std::size_t> rowStarts, std::vector<std::uint32_t> columns,
                std::vector<double> values);

    /// Merges waiting entries into the flat arrays.
    void settle() const;

    /// An error naming the owner and the operation.
    [[noreturn]] void fail(const char* operation, const std::string& text) const;

    /// Checked conversion of an index to the stored width.
    std::uint32_t narrow(std::size_t index, const char* operation) const;

private:
    [[noreturn]] void badSlot(std::size_t slot) const;
    double& entry(std::size_t row, std::size_t column, const char* operation);

    const char* owner_;
    mutable std::vector<std::size_t> rowStarts_;
    mutable std::vector<std::uint32_t> columns_;
    mutable std::vector<double> values_;
    mutable std::map<std::pair<std::size_t, std::uint32_t>, double> waiting_;
    std::size_t columnBound_ = 0;  // one past the largest column stored
};

}  // namespace ostrel
