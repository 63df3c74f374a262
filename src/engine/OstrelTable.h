#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/OstrelDynamic.h"
#include "engine/TableRows.h"
#include "engine/ValueTypes.h"

namespace ostrel {

/// A two-column table: the key (time in days, thermal time in degree-days, depth in cm, or any
/// other quantity) and the value, which has the object's name and unit. Between rows it
/// interpolates linearly or stepwise; outside them it answers a bounded extrapolation with
/// warnings. A time table may have a model function that writes further rows on demand, and
/// values may be written into any table during the run.
template <class T>
class OstrelTable final : public OstrelDynamic {
public:
    enum class Interpolation : std::uint8_t { linear, step };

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
    Interpolation interpolation() const {
        return stepInterpolation_ ? Interpolation::step : Interpolation::linear;
    }
    const std::string& column1Name() const { return nameColumn1_.text(); }
    Name column1UnitName() const { return Name::withNumber(unitColumn1_); }
    /// Drops every row, for a writer that replaces what the table started with. The table keeps
    /// its place among the copies of its template, whose keys it may share.
    void clearRows() { values_.clear(); }
    /// The time of the last garbage collection; -1 before the first.
    Time lastCollection() const { return lastCollection_; }

private:
    /// Lets the model function give an empty table its first rows; an error if it stays empty.
    void requireRows();
    double lookUp(double x);
    double scaled(double value);
    [[noreturn]] void failDimensions(std::string_view operation) const;

    // Interned names rather than a string and a whole unit: the soil and the network give every
    // root node tables of their own, thousands of them in a coupled run. Of the keys' unit only
    // the name is asked for; it is kept by its number, with the two flags in the rest of its word.
    // The rows come first: where their newest value lies is then within the object's first 64
    // bytes, which the network fetches ahead of writing a node's tables.
    TableRows values_;
    Name nameColumn1_;
    std::uint32_t unitColumn1_ : 30;
    std::uint32_t multiplierPending_ : 1 = 1;
    std::uint32_t stepInterpolation_ : 1 = 0;  // else linear
    Time lastCollection_ = -1;
};

extern template class OstrelTable<double>;

}  // namespace ostrel
