// What the object tree costs: the time of an integration step against a loop that makes the same
// virtual calls and stores as much, the allocations of steps and requests, the memory of
// constants and variables, walks over many children, and steps of dense re-entrant loops.

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelVariable.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

constexpr int runs = 5;

/// "v12" from "v" and 12. (Written out: GCC 12 warns wrongly about "v" + std::to_string(12).)
std::string numbered(const char* prefix, std::size_t number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}
constexpr int steps = 200000;
constexpr Time stepLength = 0.2;  // day, the default step

/// dy/dt = k, with k read from a constant at every evaluation.
class ReadsOneConstant final : public DerivativeBase {
public:
    explicit ReadsOneConstant(OstrelDynamic* owner)
        : DerivativeBase(owner),
          rate_(owner->getParent()->getChildren().get(Name("rate"), Unit("na"))) {}
    void calculate(Time t, double& out) override { out = rate_.valueAt(t); }
    std::string getName() const override { return "readsOneConstant"; }

private:
    OstrelBase& rate_;
};

const AutoRegister registered{{"readsOneConstant", newInstantiation<ReadsOneConstant>}};

/// A fresh tree with "origin" and the integration settings, gone at the end of the scope.
class Tree {
public:
    Tree() {
        resetProcessState();
        origin_ = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
        originObject() = origin_.get();
        auto* controls = new OstrelBase(Name("simulationControls"), root(), Unit("na"), 0);
        new OstrelBase(Name("integrationParameters"), controls, Unit("na"), 0);
        new OstrelConstant<double>(Name("rate"), root(), 0.5, Unit("na"), 0);
    }
    ~Tree() {
        origin_.reset();
        resetProcessState();
    }
    OstrelBase* root() { return origin_.get(); }
    OstrelVariable* variable(const std::string& name) {
        return new OstrelVariable(Name(name), root(), "readsOneConstant", "RungeKutta4", Unit("na"),
                                  0);
    }

private:
    std::unique_ptr<OstrelConstant<Coordinate>> origin_;
};

/// The same work without the framework: per step, the evaluations that a Runge-Kutta step
/// makes (three, since the first rate is the previous step's last) through the same virtual
/// calls, and one stored entry of the same size.
struct BareStep {
    struct Record {
        double time, state, rate;
        bool flags[2];
    };
    DerivativeBase* function;
    std::vector<Record> history{{0, 0, 0, {false, false}}};

    [[gnu::noinline]] void run(int count) {
        for (int i = 0; i < count; ++i) {
            const Record& last = history.back();
            const double t1 = last.time;
            double k2 = 0, k3 = 0, k4 = 0;
            function->calculate(t1 + stepLength / 2, k2);
            function->calculate(t1 + stepLength / 2, k3);
            function->calculate(t1 + stepLength, k4);
            const double slope = (last.rate + (k2 + k3) * 2 + k4) / 6;
            history.push_back({t1 + stepLength, last.state + slope * stepLength, k4, {}});
        }
    }
};

void IntegrationStep(benchmark::State& state) {
    double framework = 0;
    std::size_t stepAllocations = 0;
    std::size_t requestAllocations = 0;
    {
        Tree tree;
        OstrelVariable* v = nullptr;
        framework = bestSeconds(
            runs, [&] { v->valueAt(steps * stepLength); },
            [&] { v = tree.variable(numbered("v", allocationCount())); });
        OstrelVariable* counted = tree.variable("counted");
        counted->valueAt(stepLength);  // makes the model function
        const std::size_t before = allocationCount();
        counted->valueAt(steps * stepLength);
        stepAllocations = allocationCount() - before;
        const std::size_t beforeRequests = allocationCount();
        double sum = 0;
        for (int i = 0; i < steps; ++i) sum += counted->valueAt(i * stepLength * 0.999);
        benchmark::DoNotOptimize(sum);
        requestAllocations = allocationCount() - beforeRequests;
    }
    double bare = 0;
    {
        Tree tree;
        OstrelVariable* owner = tree.variable("owner");
        ReadsOneConstant function(owner);
        std::unique_ptr<BareStep> loop;
        bare = bestSeconds(
            runs, [&] { loop->run(steps); },
            [&] { loop = std::make_unique<BareStep>(BareStep{&function}); });
    }
    state.counters["framework_ns_per_step"] = framework / steps * 1e9;
    state.counters["bare_ns_per_step"] = bare / steps * 1e9;
    reportAtMost(state, "RungeKutta4 step / bare loop", framework / bare, 5);
    // A growing history reallocates about log2(steps) times: far below one per thousand steps.
    reportAtMost(state, "allocations per step", double(stepAllocations) / steps, 0.001);
    reportAtMost(state, "allocations per request", double(requestAllocations) / steps, 0);
}

void ObjectMemory(benchmark::State& state) {
    constexpr int count = 20000;
    constexpr int storedSteps = 1000;
    Tree tree;
    // Names are interned once for the whole process, and a model's names recur in every plant
    // and root, so they are interned before counting.
    std::vector<Name> names;
    for (int i = 0; i < count; ++i) names.emplace_back(numbered("c", i));
    for (int i = 0; i < count; ++i) Name(numbered("v", i));

    const std::size_t beforeConstants = heapBytes();
    for (const Name& name : names)
        new OstrelConstant<double>(name, tree.root(), 1.0, Unit("na"), 0);
    const double perConstant = double(heapBytes() - beforeConstants) / count;

    const std::size_t beforeVariables = heapBytes();
    std::vector<OstrelVariable*> variables;
    for (int i = 0; i < count; ++i) variables.push_back(tree.variable(numbered("v", i)));
    const double perVariable = double(heapBytes() - beforeVariables) / count;

    // Histories of many lengths, so that the growth of their storage is seen on average.
    std::mt19937 draw(7);
    std::uniform_int_distribution<int> length(storedSteps / 2, storedSteps * 3 / 2);
    std::size_t stored = 0;
    const std::size_t beforeSteps = heapBytes();
    for (int i = 0; i < 200; ++i) {
        const int n = length(draw);
        variables[std::size_t(i)]->valueAt(n * stepLength);
        stored += std::size_t(n);
    }
    const double perStep = double(heapBytes() - beforeSteps) / double(stored);

    reportAtMost(state, "bytes per number constant", perConstant, 100);
    reportAtMost(state, "bytes per variable", perVariable, 300);
    reportAtMost(state, "bytes per stored step", perStep, 32);
}

/// The time of one walk over that many children, the best of many; each timed sample repeats
/// the walk until it has visited a million children, so that a short walk is not lost in noise.
double walkSeconds(int children) {
    Tree tree;
    auto* owner = new OstrelBase(Name("owner"), tree.root(), Unit("na"), 0);
    for (int i = 0; i < children; ++i) {
        new OstrelBase(Name(numbered("child", std::size_t(i))), owner, Unit("na"), 0);
    }
    Database& list = owner->getChildren();
    const int repeats = std::max(1, 1000000 / children);
    const double best = bestSeconds(runs * 4, [&] {
        std::size_t visited = 0;
        for (int r = 0; r < repeats; ++r) {
            for (OstrelBase* child = list.getFirst(1); child;
                 child = list.getNext(child->name(), 1)) {
                ++visited;
            }
        }
        benchmark::DoNotOptimize(visited);
    });
    return best / repeats;
}

void ChildWalk(benchmark::State& state) {
    const double small = walkSeconds(10000);
    const double large = walkSeconds(100000);
    state.counters["ns_per_child_10k"] = small / 10000 * 1e9;
    state.counters["ns_per_child_100k"] = large / 100000 * 1e9;
    reportAtMost(state, "walk of 100,000 children / walk of 10,000", large / small, 15);
}

/// What each object of a loop reads: set before the loop's first request.
std::vector<std::vector<OstrelBase*>>& loopReads() {
    static std::vector<std::vector<OstrelBase*>> reads;
    return reads;
}
std::vector<OstrelBase*>& loopOwners() {
    static std::vector<OstrelBase*> owners;
    return owners;
}

/// dy/dt = the mean of the objects it reads less y: values that the loop asks back for.
class ReadsItsLoop final : public DerivativeBase {
public:
    explicit ReadsItsLoop(OstrelDynamic* owner) : DerivativeBase(owner) {
        const auto& owners = loopOwners();
        const auto at = std::find(owners.begin(), owners.end(), owner);
        reads_ = &loopReads()[std::size_t(at - owners.begin())];
    }
    void calculate(Time t, double& out) override {
        double sum = 0;
        for (OstrelBase* read : *reads_) sum += read->valueAt(t);
        out = reads_->empty() ? 0 : sum / double(reads_->size()) - 0.5;
    }
    std::string getName() const override { return "readsItsLoop"; }

private:
    const std::vector<OstrelBase*>* reads_;
};

const AutoRegister registeredLoop{{"readsItsLoop", newInstantiation<ReadsItsLoop>}};

/// The time of an outer step in two re-entrant loops: a deep chain in which every object reads
/// the next and the last asks the one before it back many times, so that it rests on a
/// prediction deep in the calling order; and one object that reads many, each of which reads it
/// back and is locked on it.
void DependencyLoops(benchmark::State& state) {
    constexpr std::size_t depth = 60;
    constexpr std::size_t askedBack = 200;
    constexpr std::size_t fan = 600;
    constexpr int loopSteps = 20;
    Tree tree;
    std::size_t made = 0;
    OstrelVariable* first = nullptr;
    const auto makeLoop = [&](bool chain) {
        loopOwners().clear();
        loopReads().clear();
        const std::size_t n = chain ? depth : fan + 1;
        for (std::size_t i = 0; i < n; ++i) {
            auto* v = new OstrelVariable(Name(numbered("loop", made++)), tree.root(),
                                         "readsItsLoop", "RungeKutta4", Unit("na"), 0);
            loopOwners().push_back(v);
        }
        loopReads().resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto& reads = loopReads()[i];
            if (chain && i + 1 < n) {
                reads.push_back(loopOwners()[i + 1]);
            } else if (chain) {
                reads.assign(askedBack, loopOwners()[i - 1]);
            } else if (i == 0) {
                reads.assign(loopOwners().begin() + 1, loopOwners().end());
            } else {
                reads.push_back(loopOwners()[0]);
            }
        }
        first = static_cast<OstrelVariable*>(loopOwners()[0]);
    };
    const double chain = bestSeconds(
        runs, [&] { first->valueAt(loopSteps * stepLength); }, [&] { makeLoop(true); });
    const double wide = bestSeconds(
        runs, [&] { first->valueAt(loopSteps * stepLength); }, [&] { makeLoop(false); });
    state.counters["chain_ms_per_step"] = chain / loopSteps * 1e3;
    state.counters["fan_ms_per_step"] = wide / loopSteps * 1e3;
}

}  // namespace

OSTREL_BENCHMARK(IntegrationStep);
OSTREL_BENCHMARK(ObjectMemory);
OSTREL_BENCHMARK(ChildWalk);
OSTREL_BENCHMARK(DependencyLoops);

}  // namespace ostrel
