#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "import/Tag.h"

namespace ostrel {

class OstrelBase;
class TextWriter;

/// Reads the main model file and every file it includes into the tree below "origin", which
/// must exist. Any fault ends loading with an error that names the file and, where there is
/// one, the line.
void readFile(const std::string& path);

/// Reads elements into `parent` up to the closing tag `closing` ("/OstrelBase"), which it
/// consumes.
void readTags(std::istream& in, OstrelBase* parent, std::string_view closing);

/// Hands the element that `tag` opens to the reader of its kind.
void tag2object(const Tag& tag, std::istream& in, OstrelBase* parent);

/// Reads the file that an include element names into `parent`.
void readFileInclude(const Tag& tag, std::istream& in, OstrelBase* parent);

/// Reads the elements of a directive into the object that its path names.
void followDirective(const Tag& tag, std::istream& in, OstrelBase* parent);

/// Writes the whole tree below "origin" as a main model file, which reads back in.
void dumpModel(TextWriter& out);
/// Writes only that object, without the frame of a model file.
void dumpModel(TextWriter& out, OstrelBase& object);

}  // namespace ostrel
