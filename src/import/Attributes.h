#pragma once

// What the element readers share: the common attributes and the position text of their errors.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "import/Tag.h"
#include "tools/Time.h"
#include "tools/Units.h"

namespace ostrel {

class OstrelBase;

/// The attribute's value, or null.
const std::string* attribute(const Tag& tag, std::string_view name);

/// The value of the first of the names that the tag has, or null.
const std::string* firstAttribute(const Tag& tag, std::initializer_list<std::string_view> names);

/// An error with the position text for the file being read.
[[noreturn]] void failInFile(std::istream& in, std::string_view message);

/// An error with the position text for an empty file name, as the body readers give it.
[[noreturn]] void failInBody(std::istream& in, std::string_view message);

/// "name", which every element but the table needs.
std::string requireName(const Tag& tag, std::istream& in);

/// The value of a required attribute; `check` is what its error begins with ("CHECK_FUNCTION").
std::string requireAttribute(const Tag& tag, std::istream& in, std::string_view name,
                             std::string_view check);

/// The unit that "unit" names, or the no-unit unit.
const Unit& unitAttribute(const Tag& tag);
const Unit& unitNamed(const std::string* name);

/// "startTime": without it, the parent's start time, so that a child never starts before its
/// parent by default.
Time startTimeAttribute(const Tag& tag, const OstrelBase* parent);
/// "endTime", 0 (no end) when absent.
Time endTimeAttribute(const Tag& tag);
/// "objectGenerator", empty when absent.
std::string generatorAttribute(const Tag& tag);

/// What an element with a model function names: "name", "unit", the times, "function" (required)
/// and "objectGenerator", read in that order.
struct DynamicAttributes {
    std::string name;
    const Unit* unit;
    Time start;
    Time end;
    std::string function;
    std::string generator;
};
DynamicAttributes dynamicAttributes(const Tag& tag, std::istream& in, const OstrelBase* parent);

/// The numbers that open an element's body, up to its first child element; `failure` is the
/// error when they do not read.
std::vector<double> bodyNumbers(std::istream& in, std::string_view failure);

/// Binds the object generator of that name, if any, to the object's children.
void bindGenerator(OstrelBase& object, const std::string& generator);

}  // namespace ostrel
