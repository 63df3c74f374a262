#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Messages.h"
#include "tools/TextWriter.h"

namespace ostrel {

inline bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
