#pragma once

#include "export/ExportBaseClass.h"

namespace ostrel {

/// The module "modelDump": at each output time, the whole tree in the model language, in
/// "modelDump" + the time + ".xml".
class ModelDump final : public ExportBase {
public:
    ModelDump() : ExportBase("modelDump") {}

    void initialize() override {}
    void run(Time t) override;
    void finalize() override {}
};

}  // namespace ostrel
