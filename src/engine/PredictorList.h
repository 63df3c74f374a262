#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ostrel {

class OstrelBase;

/// The objects that answered the present request with an estimate, in order, repeats counted.
/// An object asked again and again beyond its wall time is listed each time, and in a coupled
/// run nine entries in ten repeat the one before: such a repeat lengthens the run of entries
/// before it instead of taking a place of its own. Sizes and places count every entry.
class PredictorList {
public:
    /// Entries of one object in a row; the run after it holds another object.
    struct Run {
        OstrelBase* object;
        std::size_t end;  // one past its last entry
    };

    std::size_t size() const { return runs_.empty() ? 0 : runs_.back().end; }
    bool empty() const { return runs_.empty(); }
    void clear() { runs_.clear(); }
    void push_back(OstrelBase* object) {
        if (!runs_.empty() && runs_.back().object == object) {
            ++runs_.back().end;
        } else {
            runs_.push_back({object, size() + 1});
        }
    }
    /// Keeps the first n entries; the list never grows by it.
    void resize(std::size_t n) {
        while (!runs_.empty() && startOf(runs_.size() - 1) >= n) runs_.pop_back();
        if (!runs_.empty() && runs_.back().end > n) runs_.back().end = n;
    }
    bool contains(const OstrelBase* object) const {
        return std::any_of(runs_.begin(), runs_.end(),
                           [object](const Run& run) { return run.object == object; });
    }
    const std::vector<Run>& runs() const { return runs_; }
    /// The place in runs() of the run that holds entry i; runs().size() when i >= size().
    /// Searched from the newest end, near which the places asked for lie: it passes no more
    /// runs than there are entries from i on.
    std::size_t runOf(std::size_t i) const {
        std::size_t run = runs_.size();
        while (run > 0 && runs_[run - 1].end > i) --run;
        return run;
    }

private:
    std::size_t startOf(std::size_t run) const { return run == 0 ? 0 : runs_[run - 1].end; }

    std::vector<Run> runs_;
};

}  // namespace ostrel
