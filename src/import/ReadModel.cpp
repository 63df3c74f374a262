#include "import/ReadModel.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "tools/CallStack.h"
#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Elements nest as deep as a root system has orders of branching, a few dozen levels at most.
// The bound keeps a malformed or hostile file from running the stack out.
constexpr int maximumNesting = 1000;  // levels of elements

/// A file on its device, to recognise it under any of its names.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

struct ReaderState {
    /// The files being read, the main file first: one that includes itself, directly or through
    /// others, would be read without end.
    std::vector<FileIdentity> openFiles;
    int nesting = 0;
};

ProcessState<ReaderState> reader;

/// Takes a file off the list of open files when it has been read, or when reading it failed.
class OpenFile {
public:
    explicit OpenFile(FileIdentity identity) { reader->openFiles.push_back(identity); }
    ~OpenFile() { reader->openFiles.pop_back(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

/// One more level of elements for as long as it lives.
class Nesting {
public:
    explicit Nesting(std::istream& in) {
        if (++reader->nesting > maximumNesting || stackIsNearlyFull()) {
            --reader->nesting;
            failInFile(in, "readTags: elements nest more than " + convertToString(maximumNesting) +
                               " levels deep.");
        }
    }
    ~Nesting() { --reader->nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

/// The whole file in memory: the readers step back and forth, which is cheap only there. `size`
/// is what the file held when it was looked at; it is read to its end all the same.
bool readWholeFile(const std::string& path, std::string& text, std::size_t size) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.resize(size);
    file.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (file.bad()) return false;
    if (file) {
        std::ostringstream rest;  // the file has grown since
        rest << file.rdbuf();
        if (file.bad()) return false;
        text += std::move(rest).str();
    }
    return true;
}

/// Opens a file that may be read: an existing regular file (not a folder, device or pipe).
bool openModelFile(const std::string& path, std::istringstream& in, FileIdentity& identity) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    identity = {status.st_dev, status.st_ino};
    std::string text;
    if (!readWholeFile(path, text, static_cast<std::size_t>(status.st_size))) return false;
    in.str(std::move(text));
    return true;
}

/// Reads tags, the self-closed ones before the root are skipped.
Tag firstOpenTag(std::istream& in) {
    Tag tag;
    do {
        tag.closed = false;
        getTag(in, tag, getCurrentInputFileName());
    } while (tag.closed);
    return tag;
}

}  // namespace

void readFile(const std::string& path) {
    OstrelBase* const origin = originObject();
    if (!origin) msg::error("readModelFile: there is no root object to read " + path + " into");
    reader->openFiles.clear();
    reader->nesting = 0;

    std::istringstream in;
    FileIdentity identity{};
    if (!openModelFile(path, in, identity)) msg::error("readModelFile: Failed to open " + path);
    setMainInputFile(path);
    const OpenFile open(identity);

    const Tag root = firstOpenTag(in);
    if (root.name == "SimulationModelIncludeFile") {
        msg::error("readFile: File " + path +
                   " is a SimulationModelIncludeFile, not the main file.");
    }
    if (root.name != "SimulationModel") {
        msg::error("readFile: File " + path +
                   " does not start with a SimulationModel Tag but with " + root.name + ".");
    }
    readTags(in, origin, "/SimulationModel");
}

void readTags(std::istream& in, OstrelBase* parent, std::string_view closing) {
    const Nesting level(in);
    for (;;) {
        Tag tag;
        getTag(in, tag, getCurrentInputFileName());
        if (tag.name == closing) return;
        if (tag.name.starts_with('/')) {
            failInFile(in, "readTags: found closing tag <" + tag.name +
                               "> but expected closing tag <" + std::string(closing) + "> first.");
        }
        tag2object(tag, in, parent);
    }
}

void tag2object(const Tag& tag, std::istream& in, OstrelBase* parent) {
    using Reader = void (*)(const Tag&, std::istream&, OstrelBase*);
    static constexpr std::pair<std::string_view, Reader> readers[] = {
        {"OstrelBase", tag2OstrelBase},
        {"OstrelConstant", tag2OstrelConstant},
        {"OstrelStochastic", tag2OstrelStochastic},
        {"OstrelTable", tag2OstrelTable},
        {"OstrelGrid", tag2OstrelGrid},
        {"OstrelVariable", tag2OstrelVariable},
        {"OstrelPoint", tag2OstrelPoint},
        {"OstrelDerivative", tag2OstrelDerivative},
        {"OstrelLink", tag2OstrelLink},
        {"OstrelExternal", tag2OstrelExternal},
        {"OstrelIncludeFile", readFileInclude},
        {"OstrelDirective", followDirective},
    };
    for (const auto& [name, read] : readers) {
        if (tag.name == name) return read(tag, in, parent);
    }
    failInFile(in, "tag2object: unidentified tag: <" + tag.name + ">");
}

void readFileInclude(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const std::string* fileName = attribute(tag, "fileName");
    if (!fileName) failInFile(in, "tag2OstrelFileInclude: missing 'fileName' attribute. ");
    // Always below the main file's folder, also from an include in another folder.
    const std::string path = getCurrentInputDirName() + *fileName;
    const std::string including = getCurrentInputFileName();

    std::istringstream file;
    FileIdentity identity{};
    if (!openModelFile(path, file, identity)) {
        msg::error("readFileInclude: Failed to open " + path + " which is referenced in " +
                   including);
    }
    // The same file twice, one after the other, is fine; within itself it never ends.
    for (const FileIdentity& open : reader->openFiles) {
        if (open == identity) {
            failInFile(in, "readFileInclude: " + path + " includes itself, through " + including);
        }
    }
    {
        const OpenFile open(identity);
        setCurrentInputFileName(path);
        Tag root;
        getTag(file, root, path);
        if (root.name != "SimulationModelIncludeFile") {
            msg::error("readFile: File " + path +
                       " does not start with a SimulationModelIncludeFile Tag but with " +
                       root.name + ".");
        }
        readTags(file, parent, "/SimulationModelIncludeFile");
        setCurrentInputFileName(including);
    }
    if (!tag.closed) {
        Tag closing;
        getTag(in, closing, including);
        if (closing.name != "/OstrelIncludeFile") {
            failInFile(in, "readFileInclude: no closing tag found.");
        }
    }
}

void followDirective(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const std::string* path = attribute(tag, "path");
    if (!path) failInFile(in, "tag2OstrelFileInclude: missing 'path' attribute. ");
    if (tag.closed) {
        failInFile(in, "followDirective: a directive that is closed right away has no meaning");
    }
    OstrelBase* const target = parent->getChildren().existingPath(*path, anyTime);
    if (!target) {
        failInFile(in, "followDirective: '" + parent->getPath() + "/" + *path + "' is not found.");
    }
    readTags(in, target, "/OstrelDirective");
}

}  // namespace ostrel
