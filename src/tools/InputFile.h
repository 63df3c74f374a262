#pragma once

#include <string>
#include <string_view>

namespace ostrel {

/// The model file being read, as error messages name it: the main file's path as the user gave
/// it, or an include file's while that one is read. Empty before the first file is opened.
std::string getCurrentInputFileName();

/// The main file's folder up to and including its last "/", or empty; include paths start here.
std::string getCurrentInputDirName();

/// Names the file that is read from now on; include files do not change the folder.
void setCurrentInputFileName(std::string_view path);

/// Names the main model file and takes its folder.
void setMainInputFile(std::string_view path);

}  // namespace ostrel
