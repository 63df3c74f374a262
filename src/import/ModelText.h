#pragma once

// The word, quoted-value and comment readers that the tag parser stands on, and the name of the
// model file being read. They live in their own namespace so that they cannot clash with the
// shared text helpers of src/tools/; once those provide the same operations, the tag parser can
// switch to them and this file can go.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace ostrel::scan {

/// The path of the model file being read, as error messages quote it. The reader sets it.
std::string& currentFileName();
inline std::string getCurrentInputFileName() { return currentFileName(); }

/// True for the characters that end a word: blank, tab, newline, "<", "=" and ">".
inline bool isWordDelimiter(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '<' || c == '=' || c == '>';
}

/// Skips blanks, tabs, line ends, vertical tabs and form feeds.
void skipWhiteSpace(std::istream& in);

/// The read position, also when the end of the input has been seen (where tellg() would fail).
std::int64_t positionOf(std::istream& in);

/// Clears the stream's state and moves the read position.
void moveTo(std::istream& in, std::int64_t position);

/// Reads a word after white space. `delimiter` receives "<", "=" or ">" (consumed) when one of
/// them ends the word, possibly after blanks; otherwise the next character, left in the stream.
void getWord(std::istream& in, std::string& word, char& delimiter);
void getWord(std::istream& in, std::string& word);

/// A value between single or double quotes, taken literally; no escapes.
void getQuotedString(std::istream& in, std::string& value);

/// "\nLine N in 'file' reads:\n '...'" with "||" marking the read position, which it moves back
/// over trailing blanks.
std::string filePosition(std::istream& in, std::string_view fileName);

/// Whether a comment "<!-- -->" or a processing instruction "<? ?>" begins at the read position
/// (after white space; the "<" may already be gone). The read position is left where it was;
/// `length` tells how far to move it to land just behind the closing ">". The end of the input
/// is an error, since a tag or a value was expected there.
bool peek4comment(std::istream& in, std::string& text, std::int64_t& length);
bool peek4comment(std::istream& in, std::int64_t& length);

/// Moves past comments and processing instructions; white space before whatever follows them
/// stays in the stream.
void skipComments(std::istream& in);

}  // namespace ostrel::scan
