#pragma once

#include <gtest/gtest.h>

#include "tools/ProcessState.h"

namespace ostrel {

/// Each test starts with no warnings, no error, the default threshold and fresh unit tables.
class FreshProcess : public testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
};

}  // namespace ostrel
