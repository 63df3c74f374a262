#pragma once

#include <unordered_map>

#include "export/ExportBaseClass.h"

namespace ostrel {

/// The module "garbageCollection": at each output time, every object of the tree outside the
/// templates lets go of the history it holds for times more than "lackTime" days back (the
/// interval when not given), but never what the model may still read: objects that have not
/// caught up yet integrate from their past, and generators look back. Writes nothing.
class GarbageCollection final : public ExportBase {
public:
    GarbageCollection() : ExportBase("garbageCollection") {}

    void initialize() override;
    void run(Time t) override;
    void finalize() override {}

    /// Lets the object and all below it discard history from before c, or from before the
    /// earliest time the model below it may still read; passes over templates and runs no
    /// generator.
    void collectGarbage(OstrelBase& object, Time c);
    /// Asks every variable below the object, outside the templates, for its value at t.
    void update(OstrelBase& object, Time t);

    Time lackTime() const { return lackTime_; }

private:
    /// The objects that a generator reads further back than the rest of the model, with the
    /// time from which each keeps its history: for the whole subtree of one, for the object
    /// alone of the other.
    struct ReadBacks {
        std::unordered_map<const OstrelBase*, Time> subtrees;
        std::unordered_map<const OstrelBase*, Time> objects;
    };

    /// Lowers `from` to the earliest time that the object or anything below it may read, and
    /// notes what generators read back further.
    static void earliestRead(const OstrelBase& object, Time& from, ReadBacks& readBacks);
    static void cut(OstrelBase& object, Time c, const ReadBacks& readBacks);

    Time lackTime_ = 0;  // day
};

}  // namespace ostrel
