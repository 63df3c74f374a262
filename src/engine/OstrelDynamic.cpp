#include "engine/OstrelDynamic.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

// Made once: every new model function looks for it.
const Name multiplierName("multiplier");

/// The factories of the model functions that objects have named, by number; 0 stands for none.
/// An object keeps the number, which takes a quarter of the room of the factory's address. Like
/// the registry it numbers, it holds plug-ins only, never anything of a model.
std::vector<DerivativeFactory>& factories() {
    static std::vector<DerivativeFactory> list{nullptr};
    return list;
}

std::uint16_t numberOf(DerivativeFactory factory) {
    std::vector<DerivativeFactory>& list = factories();
    const auto found = std::find(list.begin(), list.end(), factory);
    if (found != list.end()) return static_cast<std::uint16_t>(found - list.begin());
    // An object keeps the number in 14 bits.
    if (list.size() > 0x3fff) {
        msg::error("OstrelDynamic: more model functions than can be numbered");
    }
    list.push_back(factory);
    return static_cast<std::uint16_t>(list.size() - 1);
}

DerivativeFactory factoryOf(std::uint16_t number) { return factories()[number]; }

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
      factoryNumber_(source.factoryNumber_),
      garbageCollection_(source.garbageCollection_) {}

OstrelDynamic::~OstrelDynamic() {
    if (hasMultiplier_) framework().multipliers.erase(this);
}

void OstrelDynamic::setMultiplier(OstrelBase* multiplier) {
    auto& kept = framework().multipliers;
    if (multiplier) {
        kept[this] = multiplier;
    } else if (hasMultiplier_) {
        kept.erase(this);
    }
    hasMultiplier_ = multiplier != nullptr;
}

OstrelBase* OstrelDynamic::keptMultiplier() const { return framework().multipliers.at(this); }

void OstrelDynamic::setRateFunction(std::string_view function) {
    rateCalculator_.reset();
    if (function == "doNothing") {
        factoryNumber_ = 0;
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
    factoryNumber_ = numberOf(found->second);
}

DerivativeBase* OstrelDynamic::makeRateCalculator() {
    if (factoryNumber_ == 0) return nullptr;
    // The constructor may ask other objects, which may ask this one back: it is stored only
    // when complete.
    auto made = factoryOf(factoryNumber_)(this);
    rateCalculator_ = std::move(made);
    setMultiplier(hasChildren() ? hasChildren()->existing(multiplierName) : nullptr);
    return rateCalculator_.get();
}

DerivativeBase& OstrelDynamic::madeOrFail() {
    DerivativeBase* const function = makeRateCalculator();
    if (!function) {
        msg::error("OstrelDynamic: " + getPath() +
                   " is evaluated, but its function is \"doNothing\"");
    }
    return *function;
}

std::string OstrelDynamic::getRateFunctionName() const {
    if (factoryNumber_ == 0) {
        msg::error("OstrelDynamic::getRateFunctionName: no rate function set");
    }
    const DerivativeFactory factory = factoryOf(factoryNumber_);
    // A class registered under several names calls itself by one of them, or by none: the name
    // must be one that the registry gives this factory, or a dump would not load again.
    const auto& registry = BaseClassesMap::getDerivativeBaseClasses();
    if (rateCalculator_) {
        const std::string own = rateCalculator_->getName();
        const auto found = registry.find(own);
        if (found != registry.end() && found->second == factory) return own;
    }
    for (const auto& [name, registered] : registry) {
        if (registered == factory) return name;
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
