// Feeds arbitrary bytes to the tag parser, read tag after tag as the model-file reader reads them.
// Every input must end in the parser's own error (the end of the input is one): any other
// exception, a crash, a hang or a read position that stands still is a fault.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "import/Tag.h"
#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool plainName(std::string_view text) {
    if (text.empty() || text.front() == '!' || text.front() == '?') return false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != ':' && c != '.' && c != '-') return false;
    }
    return true;
}

bool plainValue(std::string_view text) {
    return text.find_first_of("\"\r") == std::string_view::npos;
}

/// A tag of plain names and values reads back from its text output as the same tag.
void checkRoundTrip(const Tag& tag) {
    if (!plainName(tag.name)) return;
    for (const auto& [name, value] : tag.attributes) {
        if (!plainName(name) || !plainValue(value)) return;
    }
    std::ostringstream out;
    out << tag;
    const Tag again(out.str());
    require(again == tag && tag == again);
}

void readAllTags(const std::string& text) {
    std::istringstream in(text);
    std::int64_t last = -1;
    for (;;) {
        const std::int64_t before = positionOf(in);
        Tag peeked;
        const std::int64_t length = peekTag(in, peeked);
        require(positionOf(in) == before);

        Tag tag;
        getTag(in, tag, "fuzz.xml");
        const std::int64_t after = positionOf(in);
        require(after > last);  // a reader that loops on getTag would hang otherwise
        require(after - before == length && peeked.name == tag.name &&
                peeked.attributes == tag.attributes);
        last = after;
        checkRoundTrip(tag);

        if (tag.name != "OstrelIncludeFile") {
            const std::int64_t back = ungetTag(in);
            require(in.peek() == '<');
            moveTo(in, positionOf(in) + back);
        }
        // An element's value, as a reader of words takes it: it may consume the next "<".
        skipWhiteSpace(in);
        const int next = in.peek();
        if (next != '<' && next != '&' && next != std::char_traits<char>::eof()) {
            std::string word;
            getWord(in, word);
        }
    }
}

}  // namespace
}  // namespace ostrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel::resetProcessState();
    ostrel::setCurrentInputFileName("fuzz.xml");
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ostrel::readAllTags(text);
    } catch (const ostrel::MyException&) {
        // The end of the input, or a flaw in it: both are reported as errors.
    }
    return 0;
}
