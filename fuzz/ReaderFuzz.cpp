// Feeds arbitrary bytes to the model-file reader as a main file. Every input must load or end in
// the reader's own error: any other exception, a crash, a hang or a stack overflow is a fault.
// Include files are read from the working directory, where the seeds' include files may lie.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/OstrelConstant.h"
#include "import/ReadModel.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/TextWriter.h"

namespace {

constexpr const char* modelFile = "ostrel-reader-fuzz.xml";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    resetProcessState();
    {
        std::ofstream file(modelFile, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    originObject() = new OstrelConstant<Coordinate>(Name("origin"), nullptr, Coordinate(), 0);
    try {
        readFile(modelFile);
        // What loaded must dump; the dump of a loaded model is itself a model.
        TextWriter out;
        dumpModel(out);
    } catch (const MyException&) {
        // A flaw in the input, reported as an error.
    }
    delete originObject();
    originObject() = nullptr;
    return 0;
}
