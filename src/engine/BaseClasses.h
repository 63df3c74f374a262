#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/History.h"
#include "tools/Coordinates.h"
#include "tools/ObjectPool.h"
#include "tools/StateRate.h"
#include "tools/Time.h"

namespace ostrel {

class OstrelBase;
class OstrelDynamic;
class ObjectGenerator;
class IntegrationBase;

/// The base of every model function: the code that gives the value or rate of an OstrelDynamic
/// object. It is made when its object is first evaluated; the constructor finds the objects it
/// needs and keeps references to them, and calculate() reads them at the time asked for.
/// Made by the hundred thousand, its objects come from the object pool.
class DerivativeBase : public Pooled {
public:
    explicit DerivativeBase(OstrelDynamic* owner) : owner_(owner) {}
    DerivativeBase(const DerivativeBase&) = delete;
    DerivativeBase& operator=(const DerivativeBase&) = delete;
    virtual ~DerivativeBase() = default;

    virtual void calculate(Time t, double& out);
    /// The value at a place; without an override, the value at t.
    virtual void calculate(Time t, const Coordinate& position, double& out);
    virtual void calculate(Time t, int& out);
    virtual void calculate(Time t, std::string& out);
    /// A position or velocity.
    virtual void calculate(Time t, Coordinate& out);
    /// May change the newest entry just stored; answers whether it did.
    virtual bool postIntegrationCorrection(History<StateRate>&) { return false; }
    virtual bool postIntegrationCorrection(History<MovingCoordinate>&) { return false; }
    /// For chains along a root: the object that carries the chain on at t.
    virtual OstrelBase* getNext(Time t);
    virtual std::string getName() const;
    /// News of a new root node or point, for functions whose object asked for it.
    virtual void addObject(OstrelBase* object);

protected:
    /// The object whose value or rate this function gives.
    OstrelDynamic* const owner_;

    /// For a hook that makes each step of its variable end on a target value: whether the
    /// newest step already does, with `slope` stored as the step's rate and the newest state
    /// rebuilt from it. The rate alone does not tell: a method that does not step with the stored
    /// rate (Heun's, Runge-Kutta) leaves its own end state even when the slope is unchanged.
    static bool stepEndsOnSlope(const History<StateRate>& history, double slope);
};

using DerivativeFactory = std::unique_ptr<DerivativeBase> (*)(OstrelDynamic*);
using GeneratorFactory = std::unique_ptr<ObjectGenerator> (*)(OstrelBase*);
using IntegrationFactory = std::unique_ptr<IntegrationBase> (*)();

/// The three registries of plug-ins by name, each made on first use so that files may register
/// in any order.
class BaseClassesMap {
public:
    template <class Factory>
    using Registry = std::map<std::string, Factory, std::less<>>;

    BaseClassesMap() = delete;
    static Registry<DerivativeFactory>& getDerivativeBaseClasses();
    static Registry<GeneratorFactory>& getObjectGeneratorClasses();
    static Registry<IntegrationFactory>& getIntegrationClasses();
};

/// The factory of each kind of plug-in.
template <std::derived_from<DerivativeBase> T>
std::unique_ptr<DerivativeBase> newInstantiation(OstrelDynamic* owner) {
    return std::make_unique<T>(owner);
}
template <std::derived_from<ObjectGenerator> T>
std::unique_ptr<ObjectGenerator> newInstantiation(OstrelBase* owner) {
    return std::make_unique<T>(owner);
}
template <std::derived_from<IntegrationBase> T>
std::unique_ptr<IntegrationBase> newInstantiation() {
    return std::make_unique<T>();
}

/// Enters a file's plug-ins into their registry before main() starts:
///
///     const AutoRegister registered{{"canopyCover", newInstantiation<CanopyCover>}};
///
/// A name registered again keeps the later factory.
class AutoRegister {
public:
    template <class Factory>
    using Entries = std::initializer_list<std::pair<const char*, Factory>>;

    AutoRegister(Entries<DerivativeFactory> entries) {
        enter(BaseClassesMap::getDerivativeBaseClasses(), entries);
    }
    AutoRegister(Entries<GeneratorFactory> entries) {
        enter(BaseClassesMap::getObjectGeneratorClasses(), entries);
    }
    AutoRegister(Entries<IntegrationFactory> entries) {
        enter(BaseClassesMap::getIntegrationClasses(), entries);
    }

private:
    template <class Factory>
    static void enter(BaseClassesMap::Registry<Factory>& registry, Entries<Factory> entries) {
        for (const auto& [name, factory] : entries) registry[name] = factory;
    }
};

}  // namespace ostrel
