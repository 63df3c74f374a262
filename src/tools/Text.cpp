/*
 * Handles model text in two settings: strings in memory, which are trimmed, split and turned into
 * numbers or back, and streams, from which words, quoted values, free text and numbers are taken.
 * The stream readers pass no data to each other except through the stream itself, whose read
 * position and state bits carry over from one call to the next. Several of them therefore begin by
 * refusing a stream that has already failed. Malformed input ends in failAt(), where
 * filePosition() rereads the input from its start to quote the line, so the stream has to be
 * seekable.
 */
#include "tools/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "tools/Comments.h"

namespace ostrel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

std::string& ltrim(std::string& text) {
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isWhiteSpace));
    return text;
}

std::string& rtrim(std::string& text) {
    while (!text.empty() && isWhiteSpace(text.back())) text.pop_back();
    return text;
}

// The right end goes first, so that ltrim() has fewer characters to move. The text is edited in
// place.
std::string& trim(std::string& text) { return ltrim(rtrim(text)); }

// Each end is judged by itself, so the two quotes need not match. A lone quote becomes empty text,
// which is why emptiness is tested a second time.
void stripQuotationMarks(std::string& text) {
    if (!text.empty() && isQuote(text.front())) text.erase(0, 1);
    if (!text.empty() && isQuote(text.back())) text.pop_back();
}

// Blanks, tabs and line ends are dropped inside the field too: with ',' the text "a b, c" gives
// "ab" and then "c". The delimiter is tested first, so a blank can serve as one. A position equal
// to the size is allowed and gives an empty word.
std::string nextWord(std::string_view text, std::size_t& position, char delimiter) {
    if (position > text.size()) msg::error("nextWord: starting position is outside string");
    std::string word;
    while (position < text.size()) {
        const char c = text[position++];
        if (c == delimiter) break;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') word += c;
    }
    return word;
}

// An empty field between two delimiters is kept, but none is added behind a delimiter that ends
// the text: "a,,b," gives "a", "" and "b".
std::vector<std::string> splitWords(std::string_view text, char delimiter) {
    std::vector<std::string> words;
    for (std::size_t position = 0; position < text.size();) {
        words.push_back(nextWord(text, position, delimiter));
    }
    return words;
}

bool string2bool(std::string_view text) {
    constexpr std::array yes{"T", "TRUE", "t", "true", "Y", "YES", "y", "yes", "1"};
    return std::find(yes.begin(), yes.end(), text) != yes.end();
}

// Text that is wide enough already comes back whole; the test also keeps the unsigned subtraction
// from wrapping.
std::string padLeft(std::string text, std::size_t width, char fill) {
    return text.size() < width ? std::string(width - text.size(), fill) + text : text;
}

std::string fixedNotation(double value, int precision) {
    TextWriter out;
    // text() is a view into the writer's buffer, which dies with the writer, so the characters are
    // copied out.
    return std::string(out.write(value, std::chars_format::fixed, precision).text());
}

std::string convertToString(double value, int precision) {
    // Negative zero passes this test as well; without the addition below it would come out as
    // "+-0.00".
    std::string text = value >= 0 ? "+" : "";
    return text += fixedNotation(value + 0.0, precision);  // adding 0 turns -0 into 0
}

// On failure `text` stays as it was. On success it starts right behind the number, so calls can
// follow each other: "12 7" gives 12, then 7. An int stops at a decimal point: "3.7" gives 3 and
// leaves ".7".
template <class Number>
std::optional<Number> takeNumber(std::string_view& text) {
    const char* const end = text.data() + text.size();
    const char* begin = std::find_if_not(text.data(), end, isWhiteSpace);
    // Looks past one sign, because a digit or a point has to follow it. This turns away "inf" and
    // "nan", which from_chars would accept, and also "+-5".
    const char* const digits = begin + (begin != end && (*begin == '+' || *begin == '-'));
    if (digits == end || !(isDigit(*digits) || *digits == '.')) return std::nullopt;
    // from_chars accepts a minus sign but no plus.
    if (*begin == '+') ++begin;

    Number number{};
    auto [stop, problem] = std::from_chars(begin, end, number);
    if constexpr (std::is_floating_point_v<Number>) {
        if (problem == std::errc::result_out_of_range) {  // too small is fine, too large is not
            // from_chars leaves `number` untouched here, and strtod tells the two cases apart:
            // 1e-400 becomes 0 and is taken, 1e400 becomes infinite and is refused.
            number = std::strtod(std::string(begin, stop).c_str(), nullptr);
            if (std::isfinite(number)) problem = {};
        }
        // from_chars reads "1e" as 1 and stops at the mark, where stream extraction would fail, so
        // a mark right behind a number without an exponent is refused. In "1e5e" the number has
        // its exponent already: 1e5 is taken and "e" stays.
        const auto isExponentMark = [](char c) { return c == 'e' || c == 'E'; };
        const bool emptyExponent =
            stop != end && isExponentMark(*stop) && std::none_of(begin, stop, isExponentMark);
        if (emptyExponent) return std::nullopt;
    }
    if (problem != std::errc{}) return std::nullopt;
    text = {stop, end};
    return number;
}

// The template is defined in this file, so a further number type needs its own line here before
// other files can link to it.
template std::optional<double> takeNumber(std::string_view&);
template std::optional<int> takeNumber(std::string_view&);

}  // namespace ostrel

namespace ostrel {
namespace {

// Buffer calls return characters as non-negative ints, which keeps them apart from this value.
// Narrow to char only after comparing with it.
constexpr int endOfInput = std::istream::traits_type::eof();

bool endsWord(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '<' || c == '=' || c == '>';
}
bool isMark(int c) { return c == '<' || c == '=' || c == '>'; }
bool isLineWhiteSpace(int c) { return c == '\n' || c == ' ' || c == '\t'; }

/// Whether the stream holds no further character; sets the end-of-input state if so.
bool atEnd(std::istream& in) {
    if (in.eof()) return true;
    if (in.rdbuf()->sgetc() != endOfInput) return false;
    in.setstate(std::ios::eofbit);
    return true;
}

[[noreturn]] void failAt(std::istream& in, const std::string& message) {
    msg::error(message + filePosition(in, ""));
}

// The three below do what `in >> std::ws`, `in.peek()` and `in.get()` do, state bits included,
// straight on the buffer: the stream's checks and locale look-ups at every character took most
// of the time of loading a large model. Model text is read in the classic locale, whose white
// space is what isWhiteSpace() names.

void skipSpaces(std::istream& in) {
    // Asking again after the end has been seen fails the stream. getWord() relies on this, while
    // skipWhiteSpace() tests for the end first to avoid it.
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return;
    }
    std::streambuf* const buffer = in.rdbuf();
    int c = buffer->sgetc();
    while (c != endOfInput && isWhiteSpace(static_cast<char>(c))) c = buffer->snextc();
    if (c == endOfInput) in.setstate(std::ios::eofbit);
}

int peekCharacter(std::istream& in) {
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return endOfInput;
    }
    const int c = in.rdbuf()->sgetc();
    if (c == endOfInput) in.setstate(std::ios::eofbit);
    return c;
}

int takeCharacter(std::istream& in) {
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return endOfInput;
    }
    const int c = in.rdbuf()->sbumpc();
    if (c == endOfInput) in.setstate(std::ios::eofbit | std::ios::failbit);
    return c;
}

/// The characters that stream extraction of a double takes in the classic locale: a sign, the
/// digits with one decimal point, and an exponent mark with its sign and digits once a digit has
/// been seen; the first character that does not fit stays in the stream. Sets the end-of-input
/// state when the input ends on the way.
void takeNumberText(std::istream& in, std::string& text) {
    std::streambuf* const buffer = in.rdbuf();
    int c = buffer->sgetc();
    const auto next = [&] {
        c = buffer->snextc();
        return c != endOfInput;
    };
    bool more = c != endOfInput;
    if (more && (c == '+' || c == '-')) {
        text += static_cast<char>(c);
        more = next();
    }
    bool digit = false;
    bool point = false;
    bool exponent = false;
    while (more) {
        if (c >= '0' && c <= '9') {
            text += static_cast<char>(c);
            digit = true;
        } else if (c == '.' && !point && !exponent) {
            text += '.';
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && digit) {
            // Either mark is stored as 'e'. A sign is allowed only directly behind it; any other
            // character goes back to the top of the loop, still unread. So "2e-3x" gives "2e-3"
            // and leaves "x", while "2ex" gives "2e", which readNumber() rejects because parsing
            // stops before the end of the text.
            text += 'e';
            exponent = true;
            if (!next()) break;
            if (c != '+' && c != '-') continue;
            text += static_cast<char>(c);
        } else {
            break;
        }
        more = next();
    }
    if (c == endOfInput) in.setstate(std::ios::eofbit);
}

}  // namespace

void readNumber(std::istream& in, double& number) {
    if (!in.good() || (in.flags() & std::ios::skipws) == 0) {
        in >> number;
        return;
    }
    skipSpaces(in);
    if (!in.good()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        in >> number;  // at the end: the same states as without the blanks
        return;
    }
    std::string text;
    takeNumberText(in, text);
    // The plus sign is stepped over for from_chars. At most one sign was taken, so "+-5" yields
    // just "+", nothing is left to parse, and the read fails.
    const char* const begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const char* const end = text.data() + text.size();
    auto [stop, problem] = std::from_chars(begin, end, number);
    // A value too small for a double passes without failure. One too large becomes infinite and is
    // cut back below: "-1e400" gives the lowest double and sets failbit, where takeNumber() would
    // return nothing.
    if (problem == std::errc::result_out_of_range) {
        number = std::strtod(text.c_str(), nullptr);
        problem = std::errc{};
    }
    // As stream extraction has it: nothing read is 0, too large is the largest double.
    if (problem != std::errc{} || stop != end || begin == end) {
        number = 0;
        in.setstate(std::ios::failbit);
    } else if (std::isinf(number)) {
        number = std::copysign(std::numeric_limits<double>::max(), number);
        in.setstate(std::ios::failbit);
    }
}

void skipWhiteSpace(std::istream& in) {
    if (!in.eof()) skipSpaces(in);
}

std::int64_t positionOf(std::istream& in) {
    const std::ios::iostate state = in.rdstate();
    // tellg() fails a stream whose end has been seen, so that bit is lifted for the call and the
    // old state is put back. If failbit is set, the answer is -1.
    in.clear(state & ~std::ios::eofbit);
    const std::int64_t position = in.tellg();
    in.clear(state);
    return position;
}

void moveTo(std::istream& in, std::int64_t position) {
    // seekg() does nothing on a failed stream, so the state is cleared first.
    in.clear();
    in.seekg(position);
}

// What ends the word decides how it goes on: "a=5" takes the "=" at once; "a = 5" stops at the
// blank, skips on and then takes the "="; "a 5" reports '5' and leaves it unread. Something must
// follow the word: if the input ends there, even after blanks, the last test raises an error.
void getWord(std::istream& in, std::string& word, char& delimiter) {
    if (in.fail()) msg::error("getWord: Received stream with failbit set");
    word.clear();
    skipWhiteSpace(in);
    int c = endOfInput;
    while ((c = takeCharacter(in)) != endOfInput && !endsWord(c)) word += static_cast<char>(c);
    if (c != endOfInput) delimiter = static_cast<char>(c);
    if (word.empty()) {
        // Puts the mark back, so that the error shows the position before it.
        if (c != endOfInput) in.unget();
        failAt(in, "getWord: No text found before non white space delimiter.");
    }
    if (!isMark(c)) {
        skipSpaces(in);  // at the end of the input this fails the stream, as it should
        const int next = peekCharacter(in);
        delimiter = static_cast<char>(next);
        if (isMark(next)) takeCharacter(in);
    }
    if (in.fail()) msg::error("getWord: Failbit in stream is set after trying to read a word");
}

void getWord(std::istream& in, std::string& word) {
    char delimiter = 0;
    getWord(in, word, delimiter);
}

std::istream& readFreeText(std::istream& in, std::string& text) {
    if (in.fail()) msg::error(">>string: Received stream with failbit set");
    skipWhiteSpace(in);
    while (!atEnd(in) && in.peek() != '<') {
        const char c = static_cast<char>(in.get());
        // No blank takes the place of a line end: "ab" and "cd" on two lines become "abcd".
        if (c != '\n') text += c;
    }
    while (!text.empty() && isLineWhiteSpace(text.back())) text.pop_back();
    if (text.empty()) failAt(in, ">>std::string: missing string.");
    return in;
}

// Only the kind of quote that opened the value closes it, so an apostrophe may stand between
// double quotes. Two quotes with nothing between them give an empty value, and line ends inside
// are kept.
void getQuotedString(std::istream& in, std::string& value) {
    value.clear();
    skipWhiteSpace(in);
    const std::istream::pos_type opening = in.tellg();
    const int quote = in.get();
    if (quote != '"' && quote != '\'') failAt(in, "getQuotedString: expected opening quote.");
    std::getline(in, value, static_cast<char>(quote));
    if (in.fail()) failAt(in, "getQuotedString: error occured");
    if (in.eof()) {
        // The input ran out before a closing quote. Going back to the opening one makes the
        // message quote the line where the value began.
        in.clear();
        in.seekg(opening);
        failAt(in, "getQuotedString: missing matching quote?");
    }
}

namespace {

struct LastLine {
    unsigned count = 0;
    std::streamoff start = 0;
    std::string text;
};

/// Rereads the input from its start, line by line, while the next line starts before `end`.
LastLine linesBefore(std::istream& in, std::streamoff end) {
    LastLine last;
    in.seekg(0);
    std::string line;
    // For the lines "ab" and "cd", which start at 0 and 3, an `end` of 4 gives count 2 and start
    // 3. An `end` of 3 gives count 1, as the second line does not start before it. The stream must
    // not have failed on entry and may be at its end afterwards, so callers clear it and seek
    // back.
    for (std::streamoff start = 0; start < end && std::getline(in, line); start = in.tellg()) {
        last = {last.count + 1, start, line};
        if (in.eof()) break;
    }
    return last;
}

}  // namespace

unsigned lineNumber(std::istream& in) {
    const std::istream::pos_type position = in.tellg();
    if (position < 0) return 0;
    const LastLine last = linesBefore(in, position);
    in.clear();
    in.seekg(position);
    return last.count;
}

std::string filePosition(std::istream& in, std::string_view fileName) {
    in.clear();
    std::streamoff position = in.tellg();
    if (position < 0) position = 0;
    while (position > 0 && isLineWhiteSpace(in.seekg(position).peek())) --position;
    in.clear();

    LastLine last = linesBefore(in, position);
    in.clear();
    in.seekg(position);
    // If the line "n=?" starts at 3 and the position is 5, the column is 2 and the text becomes
    // "n=||?". A position on the first character of a later line is counted with the line before,
    // whose text is shorter than the column; insert() would throw there, hence the test.
    const std::streamoff column = position - last.start;
    if (static_cast<std::streamoff>(last.text.size()) >= column) {
        last.text.insert(static_cast<std::size_t>(column), "||");
        trim(last.text);
    }
    return "\nLine " + std::to_string(last.count) + " in '" + std::string(fileName) +
           "' reads:\n '" + last.text + "'";
}

std::istream& operator>>(std::istream& in, std::vector<double>& numbers) {
    if (in.fail()) msg::error(">>vector<double>: error on received input stream");
    numbers.clear();
    skipWhiteSpace(in);
    while (!atEnd(in)) {
        skipWhiteSpace(in);
        if (atEnd(in)) break;
        if (in.peek() == '<') {
            std::int64_t length = 0;
            // A "<" that opens no comment is left for the caller to read. A comment is skipped by
            // its length, and numbers may go on behind it.
            if (plainlyNoComment(in) || !peek4comment(in, length)) break;
            in.seekg(length, std::ios::cur);
            continue;
        }
        in.clear();
        double number = 0;
        readNumber(in, number);
        // A number that ends with the input sets only the end bit, which this test does not see:
        // it is stored, and atEnd() stops the loop. Malformed or too large numbers end here.
        if (!in) {
            in.clear();
            failAt(in, "readTag: failed to read data.");
        }
        skipWhiteSpace(in);
        numbers.push_back(number);
    }
    return in;
}

}  // namespace ostrel
