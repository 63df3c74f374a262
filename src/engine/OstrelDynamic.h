#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/BaseClasses.h"
#include "engine/OstrelBase.h"

namespace ostrel {

/// An object whose value comes from a model function chosen by its registered name. The model
/// function is made when the object is first evaluated.
class OstrelDynamic : public OstrelBase {
public:
    OstrelDynamic(OstrelBase* parent, std::string_view function, const Unit& unit, Time startTime);
    OstrelDynamic(Name name, OstrelBase* parent, std::string_view function, const Unit& unit,
                  Time startTime, Time endTime = 0);
    OstrelDynamic(OstrelBase* parent, Time t, const OstrelDynamic& source);
    ~OstrelDynamic() override;

    void databaseSignalingHook(OstrelBase* object) override;
    OstrelBase* followChain(Time t) override;
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    virtual void setInitialValue(const State& value);
    /// Replaces the model function; "doNothing" leaves the object without one.
    virtual void setRateFunction(std::string_view function);
    virtual void garbageCollectionOff() { garbageCollection_ = false; }
    virtual void avoidPredictorCorrectedLoops() {}

    /// The model function, made on first use; null for "doNothing". Inline where it is made
    /// already, as at nearly every request.
    DerivativeBase* getRateCalculator() {
        if (rateCalculator_) return rateCalculator_.get();
        return makeRateCalculator();
    }
    /// As getRateCalculator(), but an error naming the object when there is none.
    DerivativeBase& rateCalculator() {
        if (rateCalculator_) return *rateCalculator_;
        return madeOrFail();
    }
    /// The model function if it has been made, else null; makes nothing.
    const DerivativeBase* madeRateCalculator() const { return rateCalculator_.get(); }
    /// The registered name to write into a model file; an error for "doNothing".
    std::string getRateFunctionName() const;
    /// False for "doNothing".
    bool hasRateFunction() const { return factoryNumber_ != 0; }
    bool garbageCollectionIsOn() const { return garbageCollection_; }
    /// The child "multiplier", found when the model function was made; null if none.
    OstrelBase* multiplier() const { return hasMultiplier_ ? keptMultiplier() : nullptr; }

protected:
    void setMultiplier(OstrelBase* multiplier);
    void setGarbageCollection(bool on) { garbageCollection_ = on; }

private:
    OstrelBase* keptMultiplier() const;
    /// The first use: makes the model function, if there is one.
    DerivativeBase* makeRateCalculator();
    /// makeRateCalculator(), or an error naming the object for "doNothing".
    DerivativeBase& madeOrFail();

    // The small fields first, in one word that fills the end of OstrelBase. Few objects have a
    // multiplier: it is kept beside the tree (see Framework.h), and a bit tells which have one.
    std::uint16_t factoryNumber_ : 14 = 0;  // of the model function's factory; 0: "doNothing"
    std::uint16_t garbageCollection_ : 1 = 1;
    std::uint16_t hasMultiplier_ : 1 = 0;
    std::unique_ptr<DerivativeBase> rateCalculator_;
};

/// Drives an outside computation: its model function runs once for each later time at which
/// the object is asked, and never while it is already running.
class OstrelExternal final : public OstrelDynamic {
public:
    OstrelExternal(Name name, OstrelBase* parent, std::string_view function, const Unit& unit,
                   Time startTime, Time endTime);
    OstrelExternal(OstrelBase* parent, Time t, const OstrelExternal& source);

    std::string getType() const override { return "OstrelExternal"; }
    using OstrelDynamic::get;
    void get(Time t, double& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;
    void dumpXML(TextWriter& out) override;

private:
    bool busy_ = false;
    Time lastTime_ = -1;
};

}  // namespace ostrel
