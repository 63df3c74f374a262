/*
 * Splits model text into words, quoted values and comments, working directly on the stream's read
 * position. Looking ahead means reading on and then moving back, so the stream must be seekable.
 * Errors found here get their place from filePosition(), which rereads the input from its start;
 * the name of the current file is the only state kept between calls.
 */
#include "import/ModelText.h"

#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel::scan {
namespace {

constexpr int endOfInput = std::char_traits<char>::eof();

struct InputFile {
    std::string currentFileName;
};

ProcessState<InputFile> inputFile;

bool isLineBlank(int c) { return c == '\n' || c == ' ' || c == '\t'; }

[[noreturn]] void endOfFileInComment() {
    msg::error("peek4comment: reached end of file while searching for comment terminator in file " +
               currentFileName());
}

}  // namespace

std::string& currentFileName() { return inputFile->currentFileName; }

void skipWhiteSpace(std::istream& in) {
    // The end of input is tested before the cast, which could turn it into an ordinary character.
    // Peeking leaves the first character that is not white space unread.
    for (int c = in.peek(); c != endOfInput && isWhiteSpace(static_cast<char>(c)); c = in.peek()) {
        in.get();
    }
}

std::int64_t positionOf(std::istream& in) {
    const std::ios::iostate state = in.rdstate();
    // With eofbit set, tellg() would fail and return -1, so that bit alone is lifted for the
    // query. A stream that has already failed still gives -1.
    in.clear(state & ~std::ios::eofbit);
    const std::int64_t position = in.tellg();
    in.clear(state);
    return position;
}

void moveTo(std::istream& in, std::int64_t position) {
    in.clear();
    in.seekg(position);
}

void getWord(std::istream& in, std::string& word, char& delimiter) {
    if (in.fail()) msg::error("getWord: Received stream with failbit set");
    word.clear();
    skipWhiteSpace(in);
    int c = in.get();
    for (; c != endOfInput && !isWordDelimiter(c); c = in.get()) word += static_cast<char>(c);
    if (word.empty()) {
        // Puts the delimiter back so that the error position falls on it and not behind it.
        if (c != endOfInput) in.unget();
        msg::error("getWord: No text found before non white space delimiter." +
                   filePosition(in, ""));
    }
    if (c == '<' || c == '=' || c == '>') {
        delimiter = static_cast<char>(c);
    } else {
        // A blank ended the word, so the delimiter may still follow: in "name = 'x'" the "=" is
        // found here and consumed, while in "plant name=" the "n" is reported but stays unread.
        skipWhiteSpace(in);
        const int next = in.peek();
        delimiter = static_cast<char>(next);
        if (next == '<' || next == '=' || next == '>') in.get();
    }
    // A word that runs up to the end of input is an error too, since something must follow it;
    // "abc>" passes even when ">" is the last character.
    if (in.fail() || in.eof())
        msg::error("getWord: Failbit in stream is set after trying to read a word");
}

void getWord(std::istream& in, std::string& word) {
    char delimiter = 0;
    getWord(in, word, delimiter);
}

void getQuotedString(std::istream& in, std::string& value) {
    value.clear();
    skipWhiteSpace(in);
    // Kept so that a missing closing quote is reported where the value begins, not at the end of
    // input that getline() ran into.
    const std::int64_t opening = positionOf(in);
    const int quote = in.get();
    if (quote != '"' && quote != '\'') {
        msg::error("getQuotedString: expected opening quote." + filePosition(in, ""));
    }
    std::getline(in, value, static_cast<char>(quote));
    // An empty value passes, because getline() counts the closing quote as extracted and sets no
    // failbit.
    if (in.fail()) msg::error("getQuotedString: error occured" + filePosition(in, ""));
    if (in.eof()) {
        moveTo(in, opening);
        msg::error("getQuotedString: missing matching quote?" + filePosition(in, ""));
    }
}

std::string filePosition(std::istream& in, std::string_view fileName) {
    in.clear();
    std::int64_t failure = std::max<std::int64_t>(in.tellg(), 0);
    for (;;) {
        moveTo(in, failure);
        if (failure == 0 || !isLineBlank(in.peek())) break;
        --failure;
    }

    // Counts lines up to the failure. For "ab\ncd" and position 4, the second line starts at 3, so
    // the column is 1 and the text becomes "c||d". The 1 added to each length stands for the
    // newline that getline() drops.
    moveTo(in, 0);
    std::size_t lines = 0;
    std::int64_t lineStart = 0;
    std::int64_t nextLine = 0;
    std::string line;
    std::string text;
    while (nextLine < failure && in.peek() != endOfInput) {
        std::getline(in, line);
        ++lines;
        lineStart = nextLine;
        nextLine += static_cast<std::int64_t>(line.size()) + 1;
        text.swap(line);
    }
    moveTo(in, failure);

    const auto column = static_cast<std::size_t>(failure - lineStart);
    // insert() throws when the column lies beyond the end of the text, hence the test.
    if (text.size() >= column) trim(text.insert(column, "||"));
    return "\nLine " + std::to_string(lines) + " in '" + std::string(fileName) + "' reads:\n '" +
           text + "'";
}

bool peek4comment(std::istream& in, std::string& text, std::int64_t& length) {
    const std::int64_t start = positionOf(in);
    length = 0;
    text.clear();
    const auto take = [&] {
        const int c = in.get();
        if (c == endOfInput) endOfFileInComment();
        text += static_cast<char>(c);
        return c;
    };

    skipWhiteSpace(in);
    if (in.peek() == '<') take();
    bool found = false;
    const int first = take();
    // Stops at the first character that does not fit, so "<!DOCTYPE" is not taken for a comment.
    if (first == '!' && take() == '-' && take() == '-') {
        found = true;
        // The dashes of the opening mark count, so "<!-->" is a whole comment.
        int beforeLast = '-';
        int last = '-';
        for (int c = take(); c != '>' || beforeLast != '-' || last != '-'; c = take()) {
            beforeLast = last;
            last = c;
        }
    } else if (first == '?') {
        found = true;
        // Unlike the dashes above, the opening "?" does not count towards the end mark: "<?>" is
        // still open.
        int last = 0;
        for (int c = take(); c != '>' || last != '?'; c = take()) last = c;
    }
    // Measured from before the white space: " <!--a-->" gives 9.
    if (found) length = positionOf(in) - start;
    moveTo(in, start);
    return found;
}

bool peek4comment(std::istream& in, std::int64_t& length) {
    std::string text;
    return peek4comment(in, text, length);
}

// Each length includes the white space before its comment, so moving by it lands behind ">". The
// last, unsuccessful look restores the position.
void skipComments(std::istream& in) {
    std::int64_t length = 0;
    while (peek4comment(in, length)) moveTo(in, positionOf(in) + length);
}

}  // namespace ostrel::scan
