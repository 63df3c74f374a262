/*
 * Gives a test its own working directory and simple whole-file text access, so relative paths in
 * the test end up in a place that is removed afterwards.
 */
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ostrel {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
    std::string pattern = fs::temp_directory_path() / "ostrel-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Leave the directory before removing it; the error_code overloads keep the destructor from
    // throwing.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void writeTextFile(const fs::path& path, std::string_view text) {
    // A bare file name has an empty parent path, for which there is nothing to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readTextFile(const fs::path& path) {
    const std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    // An empty file sets the failbit of text here, but str() still returns an empty string.
    text << file.rdbuf();
    return text.str();
}

}  // namespace ostrel
