#include "export/WriteModel2File.h"

#include <string>

#include "export/ExportLibrary.h"
#include "import/ReadModel.h"
#include "tools/OutputFile.h"
#include "tools/Text.h"

namespace ostrel {

// The time with six significant digits, so that two times that differ only further down share
// a file, and the later dump replaces the earlier.
void ModelDump::run(Time t) {
    const std::string name = "modelDump" + convertToString(t) + ".xml";
    OutputFile file(name, "ModelDump: Failed to open " + name);
    dumpModel(file);
    file << '\n';
    file.close();
}

namespace {

const ExportModuleRegister registered{{"modelDump", newExportModule<ModelDump>}};

}  // namespace

}  // namespace ostrel
