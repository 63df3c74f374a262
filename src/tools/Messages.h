#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>

namespace ostrel {

/// The one exception type. It ends loading or the run; nothing catches it in order to go on.
class MyException : public std::exception {
public:
    explicit MyException(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    void set(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

namespace msg {

/// How often each warning was given, in the order of the texts.
using WarningCounts = std::map<std::string, std::int64_t, std::less<>>;

/// Ends loading or the run with "FAIL" and this text, which should name the object or file.
[[noreturn]] void error(std::string_view text);

/// Counts a warning for the summary at exit. Level 0 is ordinary, 1 and 2 count only with -v, and
/// -1 counts even with -q. Equal texts share a line, so put a path in only if each object matters.
void warning(std::string_view text, int level = 0);

const WarningCounts& getWarnings();

/// The highest level of warning that is counted.
int& verboseThreshHold();

/// The last error raised; "none" before the first.
const MyException& globalerror();

}  // namespace msg

/// msg::error and msg::warning for the soil routines, whose texts come with a length.
extern "C" [[noreturn]] void errormessage(const char* text, std::size_t length);
extern "C" void warningmessage(const char* text, std::size_t length);

}  // namespace ostrel
