#include "tools/Comments.h"

#include <string_view>

#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

[[noreturn]] void endOfFile() {
    msg::error("peek4comment: reached end of file while searching for comment terminator in file " +
               getCurrentInputFileName());
}

/// The next character, which must exist. As in.get(), straight from the buffer.
char take(std::istream& in, std::string& text) {
    constexpr int endOfInput = std::istream::traits_type::eof();
    int c = endOfInput;
    if (in.good()) {
        c = in.rdbuf()->sbumpc();
        if (c == endOfInput) in.setstate(std::ios::eofbit | std::ios::failbit);
    } else {
        in.setstate(std::ios::failbit);
    }
    if (c == endOfInput) endOfFile();
    text += static_cast<char>(c);
    return static_cast<char>(c);
}

/// Scans up to the end of `closing`, whose last character is ">"; the read position stays on that
/// ">". `seen` is what counts as already read: the dashes of "<!--" may close it, as in "<!-->".
void scanTo(std::istream& in, std::string& text, std::string_view closing, std::string seen) {
    while (!seen.ends_with(closing)) {
        // Only the last characters can end the scan.
        if (seen.size() == closing.size()) seen.erase(0, 1);
        seen += take(in, text);
    }
    in.unget();
    text.pop_back();
}

}  // namespace

bool peek4comment(std::istream& in, std::string& text, std::int64_t& length) {
    const std::istream::pos_type start = in.tellg();
    length = 0;
    text.clear();
    in >> std::ws;
    if (in.peek() == '<') take(in, text);
    bool found = false;
    const char c = take(in, text);
    if (c == '!') {
        if (take(in, text) == '-' && take(in, text) == '-') {
            scanTo(in, text, "-->", "--");
            found = true;
        }
    } else if (c == '?') {
        scanTo(in, text, "?>", "");
        found = true;
    }
    if (found) length = static_cast<std::int64_t>(in.tellg() - start) + 1;
    in.clear();
    in.seekg(start);
    return found;
}

bool peek4comment(std::istream& in, std::int64_t& length) {
    std::string text;
    return peek4comment(in, text, length);
}

// Most looks meet a tag's name or a number, and the full look costs two seeks.
bool plainlyNoComment(std::istream& in) {
    if (!in.good()) return false;
    std::streambuf* const buffer = in.rdbuf();
    // Two characters ahead in the buffer, so that the step back cannot fail.
    if (buffer->in_avail() < 2) return false;
    const auto marksOne = [](int c) { return c == '!' || c == '?'; };
    const int first = buffer->sgetc();
    if (first != '<') return !(marksOne(first) || isWhiteSpace(static_cast<char>(first)));
    buffer->sbumpc();
    const int second = buffer->sgetc();
    buffer->sungetc();
    return !marksOne(second);
}

void skipComments(std::istream& in) {
    if (plainlyNoComment(in)) return;
    std::int64_t length = 0;
    while (peek4comment(in, length)) in.seekg(length, std::ios::cur);
}

}  // namespace ostrel
