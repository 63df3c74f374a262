#include "tools/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <type_traits>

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

std::string& trim(std::string& text) { return ltrim(rtrim(text)); }

void stripQuotationMarks(std::string& text) {
    if (!text.empty() && isQuote(text.front())) text.erase(0, 1);
    if (!text.empty() && isQuote(text.back())) text.pop_back();
}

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

std::string padLeft(std::string text, std::size_t width, char fill) {
    return text.size() < width ? std::string(width - text.size(), fill) + text : text;
}

std::string fixedNotation(double value, int precision) {
    TextWriter out;
    return std::string(out.write(value, std::chars_format::fixed, precision).text());
}

std::string convertToString(double value, int precision) {
    std::string text = value >= 0 ? "+" : "";
    return text += fixedNotation(value + 0.0, precision);  // adding 0 turns -0 into 0
}

template <class Number>
std::optional<Number> takeNumber(std::string_view& text) {
    const char* const end = text.data() + text.size();
    const char* begin = std::find_if_not(text.data(), end, isWhiteSpace);
    const char* const digits = begin + (begin != end && (*begin == '+' || *begin == '-'));
    if (digits == end || !(isDigit(*digits) || *digits == '.')) return std::nullopt;
    if (*begin == '+') ++begin;

    Number number{};
    auto [stop, problem] = std::from_chars(begin, end, number);
    if constexpr (std::is_floating_point_v<Number>) {
        if (problem == std::errc::result_out_of_range) {  // too small is fine, too large is not
            number = std::strtod(std::string(begin, stop).c_str(), nullptr);
            if (std::isfinite(number)) problem = {};
        }
        const auto isExponentMark = [](char c) { return c == 'e' || c == 'E'; };
        const bool emptyExponent =
            stop != end && isExponentMark(*stop) && std::none_of(begin, stop, isExponentMark);
        if (emptyExponent) return std::nullopt;
    }
    if (problem != std::errc{}) return std::nullopt;
    text = {stop, end};
    return number;
}

template std::optional<double> takeNumber(std::string_view&);
template std::optional<int> takeNumber(std::string_view&);

}  // namespace ostrel
