/*
 * Provides a root object that registers itself as the process-wide origin, and a fixture that owns
 * one per test. The fixture resets the process state before the root is made and after it is
 * destroyed.
 */
#include "support/TestTree.h"

#include "tools/ProcessState.h"

namespace ostrel {

TestOrigin::TestOrigin(const Coordinate& position)
    : OstrelBase(Name("origin"), nullptr, Unit("cm"), 0), position_(position) {
    originObject() = this;
}

TestOrigin::~TestOrigin() {
    // Clears the registration only if it still points here, so a root registered later keeps its
    // place.
    if (originObject() == this) originObject() = nullptr;
}

TreeTest::TreeTest() {
    resetProcessState();
    origin_ = std::make_unique<TestOrigin>();
}

TreeTest::~TreeTest() {
    // Destroyed explicitly, because the member would otherwise outlive the reset below.
    origin_.reset();
    resetProcessState();
}

OstrelBase* TreeTest::plain(const char* name, OstrelBase* parent, Time start, Time end) {
    return new OstrelBase(Name(name), parent ? parent : origin_.get(), Unit("na"), start, end);
}

}  // namespace ostrel
