#include "engine/OstrelDynamic.h"

#include "engine/Database.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

// Made once: every new model function looks for it.
const Name multiplierName("multiplier");

}  // namespace

OstrelDynamic::OstrelDynamic(OstrelBase* parent, std::string_view function, const Unit& unit,
                             Time startTime)
    : OstrelBase(parent, unit, startTime) {
    setRateFunction(function);
}

OstrelDynamic::OstrelDynamic(Name name, OstrelBase* parent, std::string_view function,
                             const Unit& unit, Time startTime, Time endTime)
    : OstrelBase(name, parent, unit, startTime, endTime) {
    setRateFunction(function);
}

OstrelDynamic::OstrelDynamic(OstrelBase* parent, Time t, const OstrelDynamic& source)
    : OstrelBase(parent, t, source),
      rateFactory_(source.rateFactory_),
      garbageCollection_(source.garbageCollection_) {}

OstrelDynamic::~OstrelDynamic() = default;

void OstrelDynamic::setRateFunction(std::string_view function) {
    rateCalculator_.reset();
    if (function == "doNothing") {
        rateFactory_ = nullptr;
        return;
    }
    const auto& registry = BaseClassesMap::getDerivativeBaseClasses();
    const auto found = registry.find(function);
    if (found == registry.end()) {
        std::string text = "OstrelVariable::setRateFunction: ratefunction " +
                           std::string(function) + " not registered. Registered functions:";
        if (registry.empty()) text += "nothing registered";
        for (const auto& entry : registry) text += " " + entry.first;
        msg::error(text);
    }
    rateFactory_ = found->second;
}

DerivativeBase* OstrelDynamic::getRateCalculator() {
    if (rateCalculator_) return rateCalculator_.get();
    if (!rateFactory_) return nullptr;
    // The constructor may ask other objects, which may ask this one back: it is stored only
    // when complete.
    auto made = rateFactory_(this);
    rateCalculator_ = std::move(made);
    multiplier_ = hasChildren() ? hasChildren()->existing(multiplierName) : nullptr;
    return rateCalculator_.get();
}

DerivativeBase& OstrelDynamic::rateCalculator() {
    DerivativeBase* const function = getRateCalculator();
    if (!function) {
        msg::error("OstrelDynamic: " + getPath() +
                   " is evaluated, but its function is \"doNothing\"");
    }
    return *function;
}

std::string OstrelDynamic::getRateFunctionName() const {
    if (!rateFactory_) msg::error("OstrelDynamic::getRateFunctionName: no rate function set");
    // A class registered under several names calls itself by one of them, or by none: the name
    // must be one that the registry gives this factory, or a dump would not load again.
    const auto& registry = BaseClassesMap::getDerivativeBaseClasses();
    if (rateCalculator_) {
        const std::string own = rateCalculator_->getName();
        const auto found = registry.find(own);
        if (found != registry.end() && found->second == rateFactory_) return own;
    }
    for (const auto& [name, factory] : registry) {
        if (factory == rateFactory_) return name;
    }
    return {};
}

void OstrelDynamic::setInitialValue(const State&) {
    msg::error("OstrelDynamic: setInitialValue not implemented for object " + getType());
}

void OstrelDynamic::databaseSignalingHook(OstrelBase* object) {
    rateCalculator().addObject(object);
}

OstrelBase* OstrelDynamic::followChain(Time t) {
    DerivativeBase* const function = getRateCalculator();
    if (!function) msg::error("OstrelDynamic::followChain: no getRate function set");
    return function->getNext(t);
}

OstrelBase* OstrelDynamic::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelDynamic(parent, t, *this);
}

OstrelExternal::OstrelExternal(Name name, OstrelBase* parent, std::string_view function,
                               const Unit& unit, Time startTime, Time endTime)
    : OstrelDynamic(name, parent, function, unit, startTime, endTime) {
    // The soil coupling must hear of every root node from the start.
    if (getName() == "Zududer") rateCalculator();
}

OstrelExternal::OstrelExternal(OstrelBase* parent, Time t, const OstrelExternal& source)
    : OstrelDynamic(parent, t, source) {
    msg::error("OstrelExternal::copy constructor called but it's not save to copy this");
}

OstrelBase* OstrelExternal::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelExternal(parent, t, *this);
}

void OstrelExternal::get(Time t, double& out) {
    out = 0;
    if (t > lastTime_ && !busy_) {
        DerivativeBase& function = rateCalculator();
        busy_ = true;
        function.calculate(t, out);
        busy_ = false;
        lastTime_ = t;
    }
    if (OstrelBase* factor = multiplier()) {
        double scale = 0;
        factor->get(scale);
        out *= scale;
    }
}

}  // namespace ostrel
