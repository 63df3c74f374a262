#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace ostrel {

/// One tag of a model file, as getTag() reads it from the stream that the element readers share.
///
///     <name attribute='value' other="value">   opens an element
///     <name attribute='value'/>  <name />       is closed at once: no body, no closing tag
///     </name>                                   closes one; its name is "/name"
///     &entity;                                  an include of the file declared for the entity
struct Tag {
    /// "NA" for a tag with attributes but no name; "OstrelIncludeFile" for an entity reference.
    std::string name;
    std::map<std::string, std::string> attributes;
    /// Self-closed. getTag() only ever sets it, so a caller that reuses a tag clears it.
    bool closed = false;

    Tag() = default;
    /// The tag that the text begins with.
    explicit Tag(std::string_view text);

    /// The declared external entities, entity name to file name, for the whole process: a
    /// declaration read in one file holds in every file read after it.
    static std::map<std::string, std::string>& entities();
};

/// Compares the name only.
inline bool operator==(const Tag& tag, std::string_view name) { return tag.name == name; }

/// The names are equal and `left` has every attribute of `right`, with the same value; `left`
/// may have more, so the order matters.
bool operator==(const Tag& left, const Tag& right);

/// "<name a="1" b="2">", attributes in name order; whether the tag is closed is not shown.
std::ostream& operator<<(std::ostream& out, const Tag& tag);

/// Reads the next tag, after white space, comments, processing instructions and any number of
/// entity declaration blocks "<!DOCTYPE x [ <!ENTITY name SYSTEM 'file'> ]>", which it records.
/// `fileName` is what some of its error messages name as the file.
void getTag(std::istream& in, Tag& tag, std::string_view fileName);

/// Reads the next tag, which must be "</name>".
void closeTag(std::istream& in, std::string_view name);
inline void closeTag(std::istream& in, const Tag& tag) { closeTag(in, tag.name); }

/// Reads the next tag and goes back; returns how many characters it took, including what came
/// before it.
std::int64_t peekTag(std::istream& in, Tag& tag);

/// Goes back to the "<" of the tag just read; returns by how many characters.
std::int64_t ungetTag(std::istream& in);

}  // namespace ostrel
