/*
 * Gives each test its own root object and process state, and builds the model files it reads. Both
 * are shared by the whole process, so the constructor resets the state before it makes a root, and
 * the destructor drops the tree before it resets the state again.
 */
#include "import/ModelFiles.h"

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "import/ReadModel.h"
#include "support/Expect.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

// The pointer is cleared so that a later drop deletes null, which does nothing, and not the same
// tree twice.
void dropTree() {
    delete originObject();
    originObject() = nullptr;
}

}  // namespace

ModelFiles::ModelFiles() {
    resetProcessState();
    freshTree();
}

ModelFiles::~ModelFiles() {
    dropTree();
    resetProcessState();
}

void ModelFiles::freshTree() {
    dropTree();
    originObject() =
        new OstrelConstant<Coordinate>(Name("origin"), nullptr, Coordinate(0, 0, 0), 0);
}

void ModelFiles::load(const std::string& path, std::string_view text) {
    writeTextFile(path, text);
    readFile(path);
}

std::string ModelFiles::loadError(const std::string& path, std::string_view text) {
    writeTextFile(path, text);
    return errorOf([&] { readFile(path); });
}

OstrelBase& ModelFiles::at(std::string_view path) {
    OstrelBase* object = originObject()->getChildren().existingPath(path, anyTime);
    if (!object) ADD_FAILURE() << "no object " << path;
    // ADD_FAILURE does not end the test, so the root stands in as a valid reference for the rest
    // of it.
    return object ? *object : *originObject();
}

std::string ModelFiles::model(std::string_view body) {
    return "<SimulationModel>\n"
           "<OstrelBase name='simulationControls'>"
           "<OstrelBase name='integrationParameters'/></OstrelBase>\n" +
           std::string(body) + "\n</SimulationModel>\n";
}

}  // namespace ostrel
