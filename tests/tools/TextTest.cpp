/*
 * Checks the text helpers at two levels: those that read from a stream, such as words, free text,
 * quoted strings and numbers, and those that work on a string, such as trimming, splitting and
 * conversion. The stream tests check the value read and often also what is left, since the next
 * read starts there. Failures carry a position text from the stream, in which || marks the place
 * of reading. Number reading is held against the standard library's own extraction.
 */
#include "tools/Text.h"

#include <bit>
#include <cstdint>
#include <sstream>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using Text = FreshProcess;

// Takes everything left, blanks included, and so empties the stream. It also clears the stream's
// state, so a test that checks the state must do so first.
std::string rest(std::istream& in) {
    in.clear();
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Text, GetWordAndItsDelimiter) {
    struct Case {
        const char* input;
        const char* word;
        char delimiter;
        const char* left;
    };
    // A word ends at a blank or at one of = < >. The delimiter is the next character that is not
    // blank: = < and > are taken from the stream, while another character, such as the v of
    // "value", stays for the next read. A carriage return does not end a word and remains part of
    // it.
    const Case cases[] = {
        {"  name=", "name", '=', ""},   {"name  value", "name", 'v', "value"},
        {"name  >x", "name", '>', "x"}, {"x/>", "x/", '>', ""},
        {"a\r\nb", "a\r", 'b', "b"},    {"name<x", "name", '<', "x"},
    };
    for (const auto& [input, word, delimiter, left] : cases) {
        std::istringstream in(input);
        std::string got;
        char delimiterGot = 0;
        getWord(in, got, delimiterGot);
        EXPECT_EQ(got, word) << input;
        EXPECT_EQ(delimiterGot, delimiter) << input;
        EXPECT_EQ(rest(in), left) << input;
    }
}

TEST_F(Text, GetWordErrors) {
    std::string word;
    std::istringstream tag("<");
    EXPECT_ERROR(getWord(tag, word), "getWord: No text found before non white space delimiter.\n");
    // The offending character must stay unread.
    EXPECT_EQ(rest(tag), "<");
    // A word needs a delimiter after it, so the end of the input is an error even when blanks
    // follow the word.
    for (const char* input : {"word", "word   "}) {
        std::istringstream in(input);
        EXPECT_ERROR(getWord(in, word),
                     "getWord: Failbit in stream is set after trying to read a word");
    }
    std::istringstream failed("x");
    failed.setstate(std::ios::failbit);
    EXPECT_ERROR(getWord(failed, word), "getWord: Received stream with failbit set");
}

TEST_F(Text, FreeTextUpToTheNextTag) {
    std::istringstream in("  two words\n  on lines <x");
    std::string text;
    in >> text;
    // The line end is dropped but the two blanks after it stay; blanks at both ends are removed.
    EXPECT_EQ(text, "two words  on lines");
    EXPECT_EQ(rest(in), "<x");

    std::istringstream end("last\t ");
    std::string last;
    readFreeText(end, last);
    EXPECT_EQ(last, "last");

    std::istringstream empty("   <x");
    std::string none;
    EXPECT_EQ(errorOf([&] { readFreeText(empty, none); }),
              ">>std::string: missing string.\nLine 1 in '' reads:\n '||<x'");
}

TEST_F(Text, QuotedStrings) {
    std::string value = "old";
    std::istringstream twoQuotes(" \"\" x");
    getQuotedString(twoQuotes, value);
    // An empty pair of quotes is a valid value and replaces the old one.
    EXPECT_EQ(value, "");
    EXPECT_EQ(rest(twoQuotes), " x");

    std::istringstream single("'say \"hi\"'");
    getQuotedString(single, value);
    // The other kind of quote may stand inside; only the opening kind ends the string.
    EXPECT_EQ(value, "say \"hi\"");

    std::istringstream unmatched("a=\n  \"open");
    unmatched.seekg(2);
    EXPECT_EQ(errorOf([&] { getQuotedString(unmatched, value); }),
              "getQuotedString: missing matching quote?\nLine 2 in '' reads:\n '||\"open'");

    std::istringstream bare("abc");
    EXPECT_ERROR(getQuotedString(bare, value), "getQuotedString: expected opening quote.");
    std::istringstream lone("'");
    EXPECT_ERROR(getQuotedString(lone, value), "getQuotedString: error occured");
}

TEST_F(Text, FilePositionMarksTheFailure) {
    const std::string model = "<a>\n<b>\n  <a x=1>  \n</a>";
    std::istringstream in(model);
    in.seekg(static_cast<std::streamoff>(model.find('1')));
    // The mark stands before the character to be read next, and blanks at the ends of the line are
    // left out.
    EXPECT_EQ(filePosition(in, "m.xml"), "\nLine 3 in 'm.xml' reads:\n '<a x=||1>'");
    // Asking for the position must not move the stream.
    EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(model.find('1')));
    EXPECT_EQ(lineNumber(in), 3u);

    // The offset of 2 leads to the second blank after the tag; the mark is then set before the
    // closing >.
    in.seekg(static_cast<std::streamoff>(model.find('>', model.find('1')) + 2));  // on the blanks
    EXPECT_EQ(filePosition(in, "m.xml"), "\nLine 3 in 'm.xml' reads:\n '<a x=1||>'");

    in.seekg(static_cast<std::streamoff>(model.find("<b>")));  // the start of a line
    // At the start of a line nothing of it has been read yet, so the line before is reported,
    // without a mark.
    EXPECT_EQ(filePosition(in, ""), "\nLine 1 in '' reads:\n '<a>'");

    in.seekg(0);
    EXPECT_EQ(filePosition(in, "m.xml"), "\nLine 0 in 'm.xml' reads:\n '||'");

    in.seekg(0, std::ios::end);
    in.get();  // a failed stream, as after a read past the end
    EXPECT_EQ(filePosition(in, ""), "\nLine 4 in '' reads:\n '</a>||'");
}

TEST_F(Text, TrimAndQuotes) {
    const std::pair<const char*, const char*> trims[] = {
        {"  a b  ", "a b"}, {" \t\n\r\v\f ", ""}, {"abc", "abc"}, {"", ""}};
    for (const auto& [before, after] : trims) {
        std::string text = before;
        EXPECT_EQ(trim(text), after);
    }
    std::string left = "  a ";
    EXPECT_EQ(ltrim(left), "a ");
    std::string right = "  a ";
    EXPECT_EQ(rtrim(right), "  a");

    // At most one quote is taken from each end, and the two need not match: "''x''" keeps its
    // inner pair. A lone quote leaves an empty text.
    const std::pair<const char*, const char*> quotes[] = {
        {"\"file.ent'", "file.ent"}, {"'", ""}, {"x", "x"}, {"''x''", "'x'"}, {"", ""}};
    for (const auto& [before, after] : quotes) {
        std::string text = before;
        stripQuotationMarks(text);
        EXPECT_EQ(text, after) << before;
    }
}

TEST_F(Text, NextWordSplitsLists) {
    EXPECT_EQ(splitWords("a, b ,c", ','), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitWords("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Blanks are dropped inside a word too, so "x y" becomes "xy".
    EXPECT_EQ(splitWords("x y/\tz\r\n", '/'), (std::vector<std::string>{"xy", "z"}));

    // A position equal to the length is allowed and yields an empty word without moving on; only a
    // position beyond it is an error.
    std::size_t position = 3;
    EXPECT_EQ(nextWord("abc", position, ','), "");
    EXPECT_EQ(position, 3u);
    position = 4;
    EXPECT_ERROR(nextWord("abc", position, ','), "nextWord: starting position is outside string");
}

TEST_F(Text, YesWords) {
    for (const char* yes : {"T", "TRUE", "t", "true", "Y", "YES", "y", "yes", "1"}) {
        EXPECT_TRUE(string2bool(yes)) << yes;
    }
    // The list of yes words is exact: mixed case or a blank at the end makes the answer false, and
    // an unknown word is no error.
    for (const char* no : {"True", "on", "", "0", "no", "yes "})
        EXPECT_FALSE(string2bool(no)) << no;
}

TEST_F(Text, NumbersToAndFromText) {
    EXPECT_EQ(convertToString(0.1), "0.1");
    // Six significant digits are kept, so 123456.7 is rounded to 123457 and a million changes to
    // the exponent form.
    EXPECT_EQ(convertToString(123456.7), "123457");
    EXPECT_EQ(convertToString(1e6), "1e+06");
    EXPECT_EQ(convertToString(2.5e-7), "2.5e-07");
    EXPECT_EQ(convertToString(0.0001), "0.0001");
    EXPECT_EQ(convertToString(-3), "-3");
    EXPECT_EQ(convertToString(42ul), "42");
    EXPECT_EQ(convertToString(State(1.5, true)), "1.5");
    EXPECT_EQ(convertToString(Coordinate(1, -2, 0.5)), "1\t-2\t0.5");

    // With a number of decimals the sign is always written, also for zero, and zeros fill up the
    // decimals.
    EXPECT_EQ(convertToString(0.5, 2), "+0.50");
    EXPECT_EQ(convertToString(-1.25, 2), "-1.25");
    EXPECT_EQ(convertToString(0.0, 3), "+0.000");
    EXPECT_EQ(convertToString(-2.0, 3), "-2.000");

    // Conversion takes the longest number at the start and ignores the rest: "12.5kg" gives 12.5,
    // and an int stops before the point. Only a text without a number at its start fails.
    EXPECT_EQ(convertFromString<double>(" 12.5kg"), 12.5);
    EXPECT_EQ(convertFromString<double>("-1e-3"), -1e-3);
    EXPECT_EQ(convertFromString<int>("12.5"), 12);
    EXPECT_ERROR(convertFromString<double>("kg"),
                 "convertFromString: Failed to convert string 'kg'");
    EXPECT_ERROR(convertFromString<double>(""), "convertFromString: Failed to convert string ''");
}

TEST_F(Text, NumberListsStopAtTags) {
    std::istringstream in("1 2\n3.5e1 <!-- c --> 4 <?pi?></x>");
    // The old entry shows that reading replaces the list instead of adding to it.
    std::vector<double> numbers{9};
    in >> numbers;
    // The comment and the processing instruction are skipped between numbers, while the closing
    // tag ends the list and stays unread.
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 35, 4}));
    EXPECT_EQ(rest(in), "</x>");

    std::istringstream empty("");
    empty >> numbers;
    // An empty input is an empty list, not a failure.
    EXPECT_TRUE(numbers.empty());
    EXPECT_FALSE(empty.fail());

    for (const char* body : {"1 nan", "1 inf", "1e999"}) {  // no value that is not a number
        std::istringstream bad(body);
        EXPECT_ERROR(bad >> numbers, "readTag: failed to read data.") << body;
    }

    std::istringstream comma("1, 2");
    EXPECT_EQ(errorOf([&] { comma >> numbers; }),
              "readTag: failed to read data.\nLine 1 in '' reads:\n '1||, 2'");
}

// The standard library's extraction is the reference: value, state and what is left must agree.
TEST_F(Text, ReadNumberAgreesWithStreamExtraction) {
    // The cases cover unfinished exponents, signs without digits, overflow and underflow,
    // hexadecimal and named values, and a decimal text longer than a double can hold.
    const char* const cases[] = {
        "1.5",
        " \n\t-2.25e3x",
        "+7<",
        "007.50",
        "0e5",
        ".5 ",
        "5.",
        "1.e2",
        "-.5e-1",
        "1e",
        "1e+",
        "1E+2",
        "1e-2.5",
        "1.2.3",
        "e5",
        ".",
        "-",
        "+",
        "+-1",
        "",
        "   ",
        "x",
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "0x1p3",
        "12,5",
        "inf",
        "nan",
        "0.1000000000000000055511151231257827021181583404541015625",
        "2e308",
        "1e5e3",
    };
    for (const char* text : cases) {
        std::istringstream expected(text);
        // A start value that no case contains shows whether a failed read stores something or
        // leaves the variable alone.
        double expectedValue = -99;
        expected >> expectedValue;
        std::istringstream in(text);
        double value = -99;
        readNumber(in, value);
        // Comparing bits also tells -0 from 0 and allows no rounding difference, which == or a
        // tolerance would let pass.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expectedValue))
            << text << ": " << value << " against " << expectedValue;
        // The state has to be compared before rest clears it.
        EXPECT_EQ(in.rdstate(), expected.rdstate()) << text;
        EXPECT_EQ(rest(in), rest(expected)) << text;
    }
    std::istringstream failed("1");
    failed.setstate(std::ios::failbit);
    double untouched = 3;
    readNumber(failed, untouched);
    // A stream that has already failed must not touch the variable.
    EXPECT_EQ(untouched, 3);
    EXPECT_TRUE(failed.fail());
}

TEST_F(Text, PointersOrderByText) {
    const std::string a = "ab";
    const std::string b = "abc";
    // As signed characters 0xff would be -1 and sort before 1; as unsigned ones it is 255 and
    // sorts after.
    const std::string c = "b\xff";
    const std::string d = "b\x01";
    const LessStringPointer less;
    EXPECT_TRUE(less(&a, &b));
    EXPECT_FALSE(less(&b, &a));
    EXPECT_TRUE(less(&d, &c)) << "bytes compare unsigned";
    // Ordered containers need a strict order, in which nothing comes before itself.
    EXPECT_FALSE(less(&a, &a));
}

}  // namespace
}  // namespace ostrel
