#pragma once

#include "engine/OstrelTimeDriven.h"

namespace ostrel {

/// A scalar whose value is the integral over time of the rate that its model function gives.
/// It keeps what it has computed and answers between stored times by linear interpolation.
class OstrelVariable : public OstrelTimeDriven {
public:
    OstrelVariable(Name name, OstrelBase* parent, std::string_view function,
                   std::string_view integrationFunction, const Unit& unit, Time startTime,
                   Time endTime = 0);
    OstrelVariable(OstrelBase* parent, Time t, const OstrelVariable& source);

    std::string getType() const override { return "OstrelVariable"; }
    using OstrelTimeDriven::get;
    using OstrelTimeDriven::getRate;
    using OstrelTimeDriven::getTime;
    void get(Time t, double& out) override;
    void getRate(Time t, double& out) override;
    /// The time, searched between lower and upper, at which the variable reaches `value`.
    void getTime(double value, Time& t, Time lower, Time upper) override;
    Time lastTimeStep() override;
    void collectGarbage(Time t) override;
    Time resumesFrom() const override { return resumesFrom_(history_); }
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;
    void setInitialValue(const State& value) override;
    void setInitialRate(const State& rate);

    const History<StateRate>& getTable() const { return history_; }
    /// For the reader of the element body, which enters tabulated rows.
    History<StateRate>& table() { return history_; }

private:
    State valueWhileBusy(Time t);
    State valueWhenIdle(Time t);
    State rateWhileBusy(Time t);
    State rateWhenIdle(Time t);
    State scaled(Time t, State value);
    /// The single starting entry, at the start time.
    std::size_t startEntry();

    History<StateRate> history_;
};

}  // namespace ostrel
