#pragma once

#include "export/ExportBaseClass.h"

namespace ostrel {

/// The module "garbageCollection": at each output time, every object of the tree outside the
/// templates lets go of the history it holds for times more than "lackTime" days back (the
/// interval when not given). Writes nothing.
class GarbageCollection final : public ExportBase {
public:
    GarbageCollection() : ExportBase("garbageCollection") {}

    void initialize() override;
    void run(Time t) override;
    void finalize() override {}

    /// Lets the object and all below it discard history from before c; passes over templates
    /// and runs no generator.
    void collectGarbage(OstrelBase& object, Time c);
    /// Asks every variable below the object, outside the templates, for its value at t.
    void update(OstrelBase& object, Time t);

    Time lackTime() const { return lackTime_; }

private:
    Time lackTime_ = 0;  // day
};

}  // namespace ostrel
