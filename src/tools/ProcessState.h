#pragma once

#include <functional>
#include <memory>

namespace ostrel {

/// Returns every ProcessState to its initial value. Delete the object tree first.
void resetProcessState();

/// Adds a step to resetProcessState().
void onProcessReset(std::function<void()> reset);

/// Holds a struct of which the process has exactly one, so that tests can start afresh:
///
///     ProcessState<SoilBox> soilBox;  // at namespace scope
///
/// The struct is never destroyed: exit handlers still read it, and freeing millions of objects
/// just before the process ends would be wasted time.
template <class T>
class ProcessState {
public:
    ProcessState() : value_() {
        onProcessReset([this] {
            std::destroy_at(&value_);
            std::construct_at(&value_);
        });
    }
    ~ProcessState() {}
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    T& operator*() { return value_; }
    T* operator->() { return &value_; }

private:
    union {
        T value_;
    };
};

}  // namespace ostrel
