#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Messages.h"
#include "tools/TextWriter.h"

namespace ostrel {

inline bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Readers of model text. Each raises its error through msg::error; none returns an error code.

/// The next word: text up to a blank, tab, line end, "<", "=" or ">". `delimiter` gets the "<",
/// "=" or ">" that ends the word, possibly after blanks, which is then consumed; otherwise the
/// first character of what follows, which stays in the stream.
void getWord(std::istream& in, std::string& word, char& delimiter);
void getWord(std::istream& in, std::string& word);

/// Free text up to the next "<" or the end, appended to `text`; line ends are dropped and trailing
/// blanks removed. Nothing at all is an error.
std::istream& readFreeText(std::istream& in, std::string& text);

/// The same as readFreeText(). Beware: in namespace ostrel `in >> text` means this, not a word.
inline std::istream& operator>>(std::istream& in, std::string& text) {
    return readFreeText(in, text);
}

/// A value in single or double quotes, which has no escapes.
void getQuotedString(std::istream& in, std::string& value);

/// The number of lines before the one that holds the read position.
unsigned lineNumber(std::istream& in);

/// What input errors append: the line number, the file and the line with "||" at the failure.
/// Moves the read position back over line white space.
std::string filePosition(std::istream& in, std::string_view fileName);

/// The numbers of an element's body, up to the end or a "<" that opens no comment.
std::istream& operator>>(std::istream& in, std::vector<double>& numbers);

/// `in >> number`, with the same result, stream state and read position, but read straight from
/// the stream's buffer.
void readNumber(std::istream& in, double& number);

/// Skips standard white space; unlike std::ws it leaves a stream at its end unfailed.
void skipWhiteSpace(std::istream& in);

/// The read position, also when the end of the input has been seen (where tellg() would fail).
std::int64_t positionOf(std::istream& in);

/// Clears the stream's state and moves the read position.
void moveTo(std::istream& in, std::int64_t position);

/// Orders pointers to texts by the texts, as the children of an object are ordered.
struct LessStringPointer {
    bool operator()(const std::string* a, const std::string* b) const { return *a < *b; }
};

std::string& ltrim(std::string& text);
std::string& rtrim(std::string& text);
std::string& trim(std::string& text);

/// Removes one quote, of either kind, from each end.
void stripQuotationMarks(std::string& text);

inline bool findWord(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

/// The field that begins at `position`, without any of its blanks; `position` moves past the
/// delimiter that ends it.
std::string nextWord(std::string_view text, std::size_t& position, char delimiter);

/// All fields of a list, as nextWord() gives them.
std::vector<std::string> splitWords(std::string_view text, char delimiter);

/// True for T, TRUE, t, true, Y, YES, y, yes and 1, and for nothing else.
bool string2bool(std::string_view text);

/// Fills the text up to `width` characters from the left.
std::string padLeft(std::string text, std::size_t width, char fill);

/// A value as TextWriter writes it: numbers with six significant digits.
template <class T>
std::string convertToString(const T& value) {
    TextWriter out;
    out << value;
    return std::string(out.text());
}

/// Fixed notation with `precision` decimals.
std::string fixedNotation(double value, int precision);

/// Fixed notation, always with a sign.
std::string convertToString(double value, int precision);

/// Takes a double or an int from the front of `text`, after any white space, by the rules of
/// stream extraction: no "inf", no "nan", nothing out of range.
template <class Number>
std::optional<Number> takeNumber(std::string_view& text);

/// The number that the text begins with; an error if there is none.
template <class Number>
Number convertFromString(std::string_view text) {
    std::string_view rest = text;
    if (const auto number = takeNumber<Number>(rest)) return *number;
    msg::error("convertFromString: Failed to convert string '" + std::string(text) + "'");
}

}  // namespace ostrel
