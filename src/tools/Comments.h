#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace ostrel {

/// Whether a comment "<!-- ... -->" or a processing instruction "<? ... ?>" begins at the read
/// position, after white space. The "<" may already have been taken. `length` is then the number
/// of characters from the read position to just past the closing ">", and `text` gets the
/// characters scanned. The read position is left where it was. The end of the input, inside a
/// comment or where anything at all was expected, is an error.
bool peek4comment(std::istream& in, std::string& text, std::int64_t& length);
bool peek4comment(std::istream& in, std::int64_t& length);

/// True where the next characters show at once that neither begins at the read position (a tag's
/// name, a number), and peek4comment() would find none without moving. False says nothing.
bool plainlyNoComment(std::istream& in);

/// Moves past any comments and processing instructions. White space before whatever follows them
/// stays in the stream.
void skipComments(std::istream& in);

}  // namespace ostrel
