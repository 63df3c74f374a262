/*
 * Holds the current input file's name and the main file's folder in one shared state, in which
 * only setMainInputFile() sets the folder.
 */
#include "tools/InputFile.h"

#include "tools/ProcessState.h"

namespace ostrel {
namespace {

struct InputFile {
    std::string currentFileName;
    std::string dirname;
};

ProcessState<InputFile> inputFile;

}  // namespace

std::string getCurrentInputFileName() { return inputFile->currentFileName; }

std::string getCurrentInputDirName() { return inputFile->dirname; }

void setCurrentInputFileName(std::string_view path) { inputFile->currentFileName = path; }

void setMainInputFile(std::string_view path) {
    inputFile->currentFileName = path;
    const std::size_t slash = path.rfind('/');
    // The path models/a.xml gives models/, and a.xml gives an empty folder.
    inputFile->dirname = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace ostrel
