#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "export/ExportBaseClass.h"
#include "tools/Name.h"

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
    using Floors = std::unordered_map<const OstrelBase*, Time>;
    struct ReadBacks {
        Floors subtrees;
        Floors objects;
    };

    /// What the first walk finds: the earliest time read, the generators' read-backs, and the
    /// objects that may let history go, in the order of the tree (most of the tree keeps no
    /// history: it is passed by).
    struct Walk {
        Time from;
        ReadBacks readBacks;
        std::vector<OstrelBase*>& visits;
    };

    /// Lowers `from` to the earliest time that the object or anything below it may read, notes
    /// what generators read back further, and lists the objects that may let history go.
    void earliestRead(OstrelBase& object, Walk& walk);
    /// The time from which each object that a generator reads back into keeps its history: the
    /// least of its own read-back and those of the subtrees that it lies in.
    Floors floorsOf(const ReadBacks& readBacks);
    void lowerBelow(const OstrelBase& object, Time from, Floors& floors);
    static void cut(const std::vector<OstrelBase*>& visits, Time c, const Floors& floors);
    /// Whether the name holds "Template": kept by the name's number, as the walk asks of every
    /// object each time.
    bool isTemplate(Name name);

    std::vector<std::uint8_t> templateNames_;  // by name number: 0 not known yet, 1 no, 2 yes
    std::size_t lastVisits_ = 0;               // how many the last collection visited
    Time lackTime_ = 0;                        // day
};

}  // namespace ostrel
