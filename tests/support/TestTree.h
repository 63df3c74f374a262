#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/OstrelBase.h"

namespace ostrel {

/// A stand-in for the root "origin": its own frame of reference, at a fixed position.
class TestOrigin final : public OstrelBase {
public:
    explicit TestOrigin(const Coordinate& position = {});
    ~TestOrigin() override;

    using OstrelBase::get;
    using OstrelBase::getAbsolute;
    OstrelBase* getReference() override { return this; }
    void getAbsolute(Time, Coordinate& out) override { out = position_; }
    void get(Time, Coordinate& out) override { out = position_; }

private:
    Coordinate position_;
};

/// A fixture with a fresh root; process-wide state starts afresh for every test.
class TreeTest : public testing::Test {
protected:
    TreeTest();
    ~TreeTest() override;

    /// A plain object below `parent` (the root when null).
    OstrelBase* plain(const char* name, OstrelBase* parent = nullptr, Time start = 0, Time end = 0);

    std::unique_ptr<TestOrigin> origin_;
};

}  // namespace ostrel
