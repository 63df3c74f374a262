#pragma once

#include "engine/OstrelTimeDriven.h"

namespace ostrel {

/// A moving position (cm, relative to the parent) whose velocity (cm/day) comes from its model
/// function and is integrated on demand, as a variable integrates its rate. It is the frame of
/// reference of the objects below it, and it answers when and in which direction its path
/// passed a position; either question keeps its whole path from then on.
class OstrelPoint : public OstrelTimeDriven {
public:
    OstrelPoint(Name name, OstrelBase* parent, std::string_view function,
                std::string_view integrationFunction, Time startTime, Time endTime = 0);
    OstrelPoint(OstrelBase* parent, Time t, const OstrelPoint& source);

    std::string getType() const override { return "OstrelPoint"; }
    OstrelBase* getReference() override { return this; }
    using OstrelTimeDriven::get;
    using OstrelTimeDriven::getAbsolute;
    using OstrelTimeDriven::getRate;
    using OstrelTimeDriven::getTime;
    void get(Time t, Coordinate& out) override;
    void getAbsolute(Time t, Coordinate& out) override;
    void getBase(Time t, Coordinate& out) override;
    void getRate(Time t, Coordinate& out) override;
    void getAbsolute(Time t, MovingCoordinate& out) override;
    /// The time at which the path passed nearest to `position`; the bounds are not used.
    void getTime(const Coordinate& position, Time& t, Time lower, Time upper) override;
    Time lastTimeStep() override;
    void collectGarbage(Time t) override;
    Time resumesFrom() const override { return resumesFrom_(history_); }
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    using OstrelTimeDriven::setInitialValue;
    void setInitialValue(const MovingCoordinate& value);
    /// The direction of the path where it passed nearest to `position`, and the foot point on it.
    void getTangent(const Coordinate& position, Coordinate& tangent, Coordinate& base);
    const History<MovingCoordinate>& getTable() const { return history_; }
    /// For the reader of the element body, which enters tabulated rows.
    History<MovingCoordinate>& table() { return history_; }

private:
    Coordinate positionWhileBusy(Time t);
    Coordinate positionWhenIdle(Time t);
    Coordinate velocityWhileBusy(Time t);
    Coordinate velocityWhenIdle(Time t);
    void startWhereTheParentIs();
    void refuseMultiplier() const;

    struct Projection {
        std::size_t segmentEnd = 0;  // index of the later entry; 0 when no segment took it
        double foot = 0;
    };
    Projection project(const Coordinate& position);

    History<MovingCoordinate> history_;
};

/// Ends the run when a position to be stored in the history of `point` is not a number.
void refuseNaNPosition(const OstrelBase& point, Time t, const Coordinate& position);

}  // namespace ostrel
