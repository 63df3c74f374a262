#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/OstrelBase.h"
#include "support/ScratchDirectory.h"

namespace ostrel {

/// A fresh root "origin" at (0, 0, 0), as main makes it, and a scratch directory for model
/// files. The tree goes, and the process state is reset, after each test.
class ModelFiles : public testing::Test {
public:
    /// A main file: the frame with the integration settings, and `body` in the root.
    static std::string model(std::string_view body);

protected:
    ModelFiles();
    ~ModelFiles() override;

    /// Replaces the tree by a fresh root.
    void freshTree();
    /// Writes the file and reads it as the main model file.
    void load(const std::string& path, std::string_view text);
    /// The error that loading the file raises, or "(no error)".
    std::string loadError(const std::string& path, std::string_view text);
    /// The object at an absolute path; a test failure if there is none.
    OstrelBase& at(std::string_view path);

private:
    ScratchDirectory scratch_;
};

}  // namespace ostrel
