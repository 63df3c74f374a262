#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/OstrelDynamic.h"
#include "engine/ValueTypes.h"

namespace ostrel {

/// The rows of a table in key order: one flat vector, no allocation per row. Rows are written
/// and asked for mostly at the newest keys, so searches start at the newest end.
class TableRows {
public:
    using key_type = double;
    using mapped_type = double;
    using Row = std::pair<double, double>;
    using const_iterator = std::vector<Row>::const_iterator;

    bool empty() const { return rows_.empty(); }
    std::size_t size() const { return rows_.size(); }
    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    std::vector<Row>::const_reverse_iterator rbegin() const { return rows_.rbegin(); }
    std::vector<Row>::const_reverse_iterator rend() const { return rows_.rend(); }

    /// The first row whose key is not below x.
    const_iterator lower_bound(double x) const {
        return begin() + static_cast<std::ptrdiff_t>(firstWhere([x](double k) { return k >= x; }));
    }
    /// The first row whose key is above x.
    const_iterator upper_bound(double x) const {
        return begin() + static_cast<std::ptrdiff_t>(firstWhere([x](double k) { return k > x; }));
    }
    /// The value at exactly key x; std::out_of_range when there is no such row.
    double at(double x) const {
        const auto row = lower_bound(x);
        if (row == end() || row->first != x) throw std::out_of_range("TableRows::at: no such key");
        return row->second;
    }
    /// Enters the row, replacing a row at exactly that key.
    void set(double x, double y) {
        const std::size_t i = firstWhere([x](double k) { return k >= x; });
        if (i < rows_.size() && rows_[i].first == x) {
            rows_[i].second = y;
        } else {
            rows_.emplace(rows_.begin() + static_cast<std::ptrdiff_t>(i), x, y);
        }
    }
    /// Drops the rows before `cut`.
    void eraseBefore(const_iterator cut) { rows_.erase(rows_.begin(), cut); }

private:
    /// The index of the first row for which `after` holds, `after` being false for a prefix
    /// and true for the rest; searched from the newest end in growing strides.
    template <class After>
    std::size_t firstWhere(After after) const {
        std::size_t high = rows_.size();
        std::size_t stride = 1;
        while (high > 0 && after(rows_[high - 1].first)) {
            const std::size_t low = high > stride ? high - stride : 0;
            if (!after(rows_[low].first)) {
                return static_cast<std::size_t>(
                    std::partition_point(rows_.begin() + static_cast<std::ptrdiff_t>(low),
                                         rows_.begin() + static_cast<std::ptrdiff_t>(high),
                                         [&](const Row& r) { return !after(r.first); }) -
                    rows_.begin());
            }
            high = low;
            stride *= 2;
        }
        return high;
    }

    std::vector<Row> rows_;
};

/// A two-column table: the key (time in days, thermal time in degree-days, depth in cm, or any
/// other quantity) and the value, which has the object's name and unit. Between rows it
/// interpolates linearly or stepwise; outside them it answers a bounded extrapolation with
/// warnings. A time table may have a model function that writes further rows on demand, and
/// values may be written into any table during the run.
template <class T>
class OstrelTable final : public OstrelDynamic {
public:
    enum class Interpolation { linear, step };

    OstrelTable(Name name, OstrelBase* parent, std::string_view function, const Unit& unit,
                Time startTime, Time endTime, std::string_view column1Name,
                const Unit& column1Unit);
    OstrelTable(OstrelBase* parent, Time t, const OstrelTable& source);

    std::string getType() const override {
        return std::string("OstrelTable<") + valueTypeWord<T>() + ">";
    }
    using OstrelDynamic::get;
    using OstrelDynamic::getRate;
    void getRate(Time t, double& out) override;
    void get(Time t, double& out) override;
    void get(Time t, const Coordinate& position, double& out) override;
    void getRate(Time t, const Coordinate& position, double& out) override;
    void set(double x, double y) override;
    void collectGarbage(Time t) override;
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    /// Whether the table has rows, once its model function has had the chance to give an
    /// empty table its first (the same chance that a request gives it).
    bool hasRows();
    /// "linear" or "step".
    void setInterpolationMethod(std::string_view name);
    const TableRows& getTable() const { return values_; }
    Interpolation interpolation() const { return interpolation_; }
    const std::string& column1Name() const { return nameColumn1_; }
    const Unit& column1Unit() const { return unitColumn1_; }
    /// Drops every row, for a writer that replaces what the table started with.
    void clearRows() { values_ = TableRows{}; }
    /// The time of the last garbage collection; -1 before the first.
    Time lastCollection() const { return lastCollection_; }

private:
    /// Lets the model function give an empty table its first rows; an error if it stays empty.
    void requireRows();
    double lookUp(double x);
    double scaled(double value);
    [[noreturn]] void failDimensions(std::string_view operation) const;

    TableRows values_;
    std::string nameColumn1_;
    Unit unitColumn1_;
    bool multiplierPending_ = true;
    Interpolation interpolation_ = Interpolation::linear;
    Time lastCollection_ = -1;
};

extern template class OstrelTable<double>;

}  // namespace ostrel
