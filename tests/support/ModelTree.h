#pragma once

#include "support/TreeFixture.h"

namespace ostrel {

/// The tree fixture with "origin" as a reference.
class ModelTree : public TreeTest {
protected:
    OstrelBase& origin() { return *TreeTest::origin(); }
};

}  // namespace ostrel
