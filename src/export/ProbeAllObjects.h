#pragma once

#include <set>
#include <string>

#include "export/ExportBaseClass.h"

namespace ostrel {

/// The module "probeAllObjects": asks, at each output time, the variables and points within
/// "searchingDepth" levels of the root (3 unless set) for their values, or only those named in
/// "requestedVariables", leaving out "skipTheseVariables" with all below them. Writes nothing.
/// It runs in every model: without a block of its own, or switched off, it asks for
/// "carbonAllocation2Shoot" and "plantNutrientUptake".
class ProbeAllObjects final : public ExportBase {
public:
    ProbeAllObjects();

    void initialize() override;
    void run(Time t) override;
    void finalize() override;

    const std::set<std::string>& requested() const { return requested_; }
    int searchingDepth() const { return searchingDepth_; }

private:
    void visit(OstrelBase& object, Time t, int depth);

    int searchingDepth_ = 3;
    std::set<std::string> requested_;
    std::set<std::string> skipped_;
    std::set<std::string> listed_;   // the names that the model itself requests
    std::set<std::string> matched_;  // the requested names that matched an object
};

}  // namespace ostrel
