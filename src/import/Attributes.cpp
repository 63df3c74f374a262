/*
 * Looks up attributes of a parsed tag and turns them into names, units, times and numbers for the
 * element readers. A lookup gives a null pointer for a missing attribute, and the typed readers
 * built on it answer that null with a default or with an error that quotes the place in the
 * stream.
 */
#include "import/Attributes.h"

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "tools/Comments.h"
#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {

const std::string* attribute(const Tag& tag, std::string_view name) {
    // A tag has a handful of attributes: a walk that compares lengths first beats the tree's
    // ordered comparisons, and builds no key.
    for (const auto& [key, value] : tag.attributes) {
        // Points into the tag itself, so the result must not outlive the tag.
        if (key == name) return &value;
    }
    return nullptr;
}

// The order of the names decides, not the order in the tag. An attribute that is present but empty
// still counts as found.
const std::string* firstAttribute(const Tag& tag, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (const std::string* value = attribute(tag, name)) return value;
    }
    return nullptr;
}

void failInFile(std::istream& in, std::string_view message) {
    msg::error(std::string(message) + filePosition(in, getCurrentInputFileName()));
}

void failInBody(std::istream& in, std::string_view message) {
    msg::error(std::string(message) + filePosition(in, ""));
}

std::string requireName(const Tag& tag, std::istream& in) {
    return requireAttribute(tag, in, "name", "CHECK_NAME");
}

std::string requireAttribute(const Tag& tag, std::istream& in, std::string_view name,
                             std::string_view check) {
    const std::string* value = attribute(tag, name);
    if (!value) {
        failInFile(in, std::string(check) + ": missing '" + std::string(name) + "' attribute. ");
    }
    return *value;
}

// Only a missing attribute gives the no-unit unit directly; an empty one is looked up in the
// registry by its empty name.
const Unit& unitNamed(const std::string* name) {
    return name ? UnitRegistry::getUnit(Name(*name)) : UnitRegistry::noUnit();
}

const Unit& unitAttribute(const Tag& tag) { return unitNamed(attribute(tag, "unit")); }

// A start time on the tag wins without being compared with the parent's; an object without a
// parent defaults to 0.
Time startTimeAttribute(const Tag& tag, const OstrelBase* parent) {
    if (const std::string* value = attribute(tag, "startTime")) {
        return convertFromString<double>(*value);
    }
    return parent ? parent->getStartTime() : 0;
}

Time endTimeAttribute(const Tag& tag) {
    const std::string* value = attribute(tag, "endTime");
    return value ? convertFromString<double>(*value) : 0;
}

std::string generatorAttribute(const Tag& tag) {
    const std::string* value = attribute(tag, "objectGenerator");
    return value ? *value : std::string();
}

// The order of the reads decides which error comes first: a tag without both "name" and "function"
// fails with CHECK_NAME.
DynamicAttributes dynamicAttributes(const Tag& tag, std::istream& in, const OstrelBase* parent) {
    DynamicAttributes read;
    read.name = requireName(tag, in);
    read.unit = &unitAttribute(tag);
    read.start = startTimeAttribute(tag, parent);
    read.end = endTimeAttribute(tag);
    read.function = requireAttribute(tag, in, "function", "CHECK_FUNCTION");
    read.generator = generatorAttribute(tag);
    return read;
}

std::vector<double> bodyNumbers(std::istream& in, std::string_view failure) {
    skipComments(in);
    in.clear();
    std::vector<double> numbers;
    in >> numbers;
    if (in.fail()) {
        // tellg() gives -1 on a failed stream, so the failure is cleared before the position text
        // is made.
        in.clear();
        failInBody(in, failure);
    }
    return numbers;
}

void bindGenerator(OstrelBase& object, const std::string& generator) {
    // Without a generator name, getChildren() is not called at all.
    if (!generator.empty()) object.getChildren().setFunctionPointer(generator);
}

}  // namespace ostrel
