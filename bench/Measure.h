#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

// Absolute times say little about another machine, so each benchmark measures what it compares
// within one run and reports a ratio or a count against its target.

/// Registers `void function(benchmark::State&)` to run once; it does its own timing.
#define OSTREL_BENCHMARK(function)                                                         \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* const function##Registered = \
        ::benchmark::RegisterBenchmark(#function, ::ostrel::runOnce, function)             \
            ->Iterations(1)                                                                \
            ->Unit(benchmark::kMillisecond)

namespace ostrel {

void runOnce(benchmark::State& state, void (*function)(benchmark::State&));

/// The wall time that `work` takes.
double seconds(const std::function<void()>& work);

/// The shortest of several runs, each after an untimed `prepare`.
double bestSeconds(int runs, const std::function<void()>& work,
                   const std::function<void()>& prepare = {});

/// The shortest of several runs of each of two pieces of work, run in turns (a, b, a, b, ...) so
/// that both see the same load of the machine; each run of `a` after an untimed `prepareA`, each
/// run of `b` after an untimed `prepareB`.
struct PairOfTimes {
    double a;
    double b;
};
PairOfTimes bestSecondsInTurns(int runs, const std::function<void()>& a,
                               const std::function<void()>& b,
                               const std::function<void()>& prepareA = {},
                               const std::function<void()>& prepareB = {});

/// How many blocks have been taken from the heap so far (malloc and its kin, operator new
/// among them, and every resize), blocks of the object pool included.
std::size_t allocationCount();

/// The bytes now held on the heap, with the allocator's rounding and headers, less the
/// bytes that the object pool holds for objects to come.
std::size_t heapBytes();

/// Leaves the blocks that the object pool holds freed unused from now on, so that the objects made
/// next are laid out in fresh memory, as in a process of their own. Handed out again, freed blocks
/// come in the order the last tree was freed, scattered among blocks of other kinds: a walk over
/// 80,000 root nodes then took half as long again, in some runs and not in others.
void leaveFreedBlocksUnused();

/// Reports a figure, and marks it MISSED if it is above `limit`.
void reportAtMost(benchmark::State& state, const std::string& name, double value, double limit);

}  // namespace ostrel
