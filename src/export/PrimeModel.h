#pragma once

#include "export/ExportBaseClass.h"

namespace ostrel {

/// The module "primeModel": asks, at each output time, for every object within four levels of
/// the root whose name marks a potential, optimal or minimal quantity, so that these are
/// computed before the modules that write anything ask. Writes nothing.
class PrimeModel final : public ExportBase {
public:
    PrimeModel() : ExportBase("primeModel") {}

    void initialize() override;
    void run(Time t) override;
    void finalize() override {}

private:
    void visit(OstrelBase& object, Time t, int level);
};

}  // namespace ostrel
