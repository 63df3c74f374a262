#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel {

/// An empty directory that is the working directory for as long as this object lives.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_ = std::filesystem::current_path();
    std::filesystem::path path_;
};

/// Makes the file's directory if need be.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

/// Throws if there is no such file.
std::string readTextFile(const std::filesystem::path& path);

}  // namespace ostrel
