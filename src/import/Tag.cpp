#include "import/Tag.h"

#include <iostream>
#include <sstream>

#include "tools/Comments.h"
#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

struct EntityTable {
    std::map<std::string, std::string> entities;
};

ProcessState<EntityTable> entityTable;

/// In a file with Windows line ends, a word that ends at a line break keeps the carriage return
/// in front of it. It belongs to the line end, not to the word: "OstrelBase" must stay a name
/// that the reader knows, and "&a;" a complete reference.
void dropCarriageReturns(std::string& word) {
    while (!word.empty() && word.back() == '\r') word.pop_back();
}

/// Likewise, a quoted value that spans lines reads as it would with plain line ends.
void dropCarriageReturnsBeforeNewlines(std::string& value) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        value[kept++] = value[i];
    }
    value.resize(kept);
}

void readWord(std::istream& in, std::string& word, char& delimiter) {
    getWord(in, word, delimiter);
    dropCarriageReturns(word);
}

std::string textOf(const Tag& tag) {
    std::ostringstream out;
    out << tag;
    return out.str();
}

enum class Opening { entityReference, tag, declarationBlock };

/// Moves past white space and comments to what opens the next tag, and consumes it.
Opening findOpening(std::istream& in, std::string_view fileName) {
    skipWhiteSpace(in);
    skipComments(in);
    skipWhiteSpace(in);
    int c = in.get();
    if (c != '&' && c != '<') {
        // A word reader before us may have taken the "<" as the end of its word.
        const std::int64_t after = positionOf(in);
        c = 0;
        if (after >= 2) {
            moveTo(in, after - 2);
            c = in.get();
        }
    }
    if (in.peek() == '!') return Opening::declarationBlock;
    if (c == '&') return Opening::entityReference;
    if (c == '<') return Opening::tag;
    msg::error("getTag: Didn't find an opening bracket." + filePosition(in, fileName));
}

/// "&name;" stands for an include element of the file declared for the name.
void readEntityReference(std::istream& in, Tag& tag, std::string_view fileName) {
    std::string word;
    char delimiter = 0;
    readWord(in, word, delimiter);
    if (word.empty() || word.back() != ';') {
        msg::error("getTag: failed to read entity. Missing ';'" + filePosition(in, fileName));
    }
    word.pop_back();
    tag.name = "OstrelIncludeFile";
    tag.closed = true;

    const auto& entities = Tag::entities();
    if (const auto entity = entities.find(word); entity != entities.end()) {
        tag.attributes["fileName"] = entity->second;
        return;
    }
    for (const auto& [name, file] : entities) std::cout << std::endl << name << ' ' << file;
    msg::error("getTag: missing external entity declaration for entity " + word +
               filePosition(in, fileName));
}

/// The name and attributes up to the closing ">", the "<" already read.
void readNameAndAttributes(std::istream& in, Tag& tag) {
    std::string word;
    char delimiter = 0;
    for (;;) {
        if (in.eof()) {
            msg::error("getTag: error or reached end of file before '>' was found while reading: " +
                       textOf(tag) + " in file " + getCurrentInputFileName());
        }
        readWord(in, word, delimiter);
        if (delimiter == '<') {
            moveTo(in, positionOf(in) - 1);
            msg::error("getTag: found '<' but expected '>' first" +
                       filePosition(in, getCurrentInputFileName()));
        }
        if (delimiter == '=') {
            const auto [slot, isNew] = tag.attributes.try_emplace(word);
            if (!isNew) {
                msg::error("getTag: Found two times '" + word + "' in tag '" + tag.name + "'." +
                           filePosition(in, ""));
            }
            std::string& value = slot->second;
            getQuotedString(in, value);
            dropCarriageReturnsBeforeNewlines(value);
            skipWhiteSpace(in);
            if (in.peek() == '/') {
                in.get();
                tag.closed = true;
            }
            if (in.peek() == '>') {
                in.get();
                return;
            }
            continue;
        }
        if (word == "/" && delimiter == '>' && tag.name != "NA") {
            tag.closed = true;
            return;
        }
        if (tag.name != "NA") {
            msg::error("getTag: Found two tagnames in one tag namely: '" + tag.name + "' and '" +
                       word + "'. Tag may be missing a '=' or a '>'");
        }
        tag.name = word;
        skipWhiteSpace(in);
        if (delimiter == '>') {
            tag.closed = word == "/";
            return;
        }
    }
}

/// "<!DOCTYPE x [ <!ENTITY name SYSTEM 'file'> ]>", the "<" already read. Records the entity and
/// skips every other word up to "]>". The ">" of the declaration ends its file word, so a block
/// holds one declaration.
void readDeclarationBlock(std::istream& in) {
    std::string previous;
    std::string word;
    char delimiter = 0;
    while (!in.eof()) {
        previous = word;
        readWord(in, word, delimiter);
        if (word == "SYSTEM") {
            readWord(in, word, delimiter);
            stripQuotationMarks(word);
            Tag::entities()[previous] = word;
        }
        if (word == "]" && delimiter == '>') return;
    }
}

}  // namespace

Tag::Tag(std::string_view text) {
    std::istringstream in{std::string(text)};
    getTag(in, *this, "");
}

std::map<std::string, std::string>& Tag::entities() { return entityTable->entities; }

bool operator==(const Tag& left, const Tag& right) {
    if (left.name != right.name) return false;
    for (const auto& [name, value] : right.attributes) {
        const auto found = left.attributes.find(name);
        if (found == left.attributes.end() || found->second != value) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const Tag& tag) {
    out << '<' << tag.name;
    for (const auto& [name, value] : tag.attributes) out << ' ' << name << "=\"" << value << '"';
    return out << '>';
}

void getTag(std::istream& in, Tag& tag, std::string_view fileName) {
    // A loop, not a recursion, over the declaration blocks in front of the tag: a file of
    // nothing but such blocks must not exhaust the stack.
    for (;;) {
        if (in.fail()) msg::error("getTag: received stream with failbit set");
        tag.name = "NA";
        tag.attributes.clear();
        switch (findOpening(in, fileName)) {
            case Opening::entityReference:
                readEntityReference(in, tag, fileName);
                return;
            case Opening::tag:
                readNameAndAttributes(in, tag);
                return;
            case Opening::declarationBlock:
                readDeclarationBlock(in);
                break;
        }
    }
}

void closeTag(std::istream& in, std::string_view name) {
    Tag found;
    getTag(in, found, "");
    const std::string_view foundName = found.name;
    if (!foundName.starts_with('/') || foundName.substr(1) != name) {
        msg::error("closeTag: expected closing tag for <" + std::string(name) + "> but found <" +
                   found.name + ">." + filePosition(in, getCurrentInputFileName()));
    }
}

std::int64_t peekTag(std::istream& in, Tag& tag) {
    const std::int64_t start = positionOf(in);
    getTag(in, tag, "");
    const std::int64_t end = positionOf(in);
    moveTo(in, start);
    return end - start;
}

std::int64_t ungetTag(std::istream& in) {
    const std::int64_t start = positionOf(in);
    std::int64_t position = start;
    if (position > 0) --position;
    moveTo(in, position);
    while (in.peek() != '<') {
        if (position <= 0) {
            msg::error("ungetTag: reached beginning of file before finding beginning of tag" +
                       filePosition(in, getCurrentInputFileName()));
        }
        moveTo(in, --position);
    }
    return start - position;
}

}  // namespace ostrel
