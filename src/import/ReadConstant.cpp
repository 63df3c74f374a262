// The plain object, constant and derivative elements.

#include <string>
#include <string_view>

#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "import/ReadModel.h"
#include "tools/Comments.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Turns the plain object, constant and derivative elements into tree nodes. An entry function
// reads the attributes from the tag, creates the node below the given parent and, unless the tag
// closed itself, goes on to the body in the stream. The word in "type" picks the template
// argument, and that in turn picks the readValue overload for a constant's body. A constant's body
// starts with its value, while the other two hold only child elements. readTags ends the body and
// consumes the closing tag, so the stream then stands behind the element.
enum class ValueType { number, integer, text, position, truth, time, unknown };

/// The value type that "type" names; without it a number.
ValueType valueTypeOf(const Tag& tag) {
    const std::string* word = attribute(tag, "type");
    if (!word) return ValueType::number;
    // The comparison is exact, capitals included: "Double" is a number, but "Integer" is not
    // listed and comes out as unknown.
    static constexpr std::pair<std::string_view, ValueType> words[] = {
        {"double", ValueType::number},       {"numeric", ValueType::number},
        {"Double", ValueType::number},       {"int", ValueType::integer},
        {"integer", ValueType::integer},     {"string", ValueType::text},
        {"text", ValueType::text},           {"Coordinate", ValueType::position},
        {"coordinate", ValueType::position}, {"Point", ValueType::position},
        {"point", ValueType::position},      {"bool", ValueType::truth},
        {"Bool", ValueType::truth},          {"logical", ValueType::truth},
        {"Logical", ValueType::truth},       {"Time", ValueType::time},
        {"time", ValueType::time},
    };
    for (const auto& [written, type] : words) {
        if (*word == written) return type;
    }
    // A missing type means number, but an unlisted word must not fall back to it. The callers turn
    // unknown into an error.
    return ValueType::unknown;
}

/// Free text as the body holds it. In a file with Windows line ends the carriage returns stay
/// behind when the line ends are dropped; they belong to the line ends, not to the text.
std::string bodyText(std::istream& in) {
    std::string text;
    readFreeText(in, text);
    std::erase(text, '\r');
    rtrim(text);
    return text;
}

// Kept on purpose: only these texts are false, so "no" and "FALSE" read as true.
bool falseText(std::string_view text) {
    return text == "0" || text == "false" || text == "False" || text == "F" || text == "f";
}

// The overloads let readConstantValue stay one template: the type of its local variable decides
// how the text is read.
void readValue(std::istream& in, double& value) { readNumber(in, value); }
void readValue(std::istream& in, int& value) { in >> value; }
void readValue(std::istream& in, Coordinate& value) { in >> value; }
void readValue(std::istream& in, std::string& value) { value = bodyText(in); }
// Going through bodyText first matters because falseText compares whole texts: "0" followed by a
// carriage return still becomes "0" and reads as false.
void readValue(std::istream& in, bool& value) { value = !falseText(bodyText(in)); }

/// The value that stands first in a constant's body.
template <class T>
void readConstantValue(std::istream& in, T& value) {
    skipComments(in);
    // Drops any state flags left from skipping comments, so that the check below judges only the
    // reading of the value.
    in.clear();
    // Read into a local first, so the object's own value changes only after a successful read.
    T read{};
    readValue(in, read);
    if (in.fail()) {
        // A stream in a failed state refuses further reads and position queries, so the flags go
        // before the stream is handed on.
        in.clear();
        failInBody(in, ">>OstrelConstant<>*: failed to read data.");
    }
    value = std::move(read);
    skipWhiteSpace(in);
}

/// The value, comments around it, the children and the closing tag.
template <class T>
void readConstantBody(std::istream& in, OstrelBase& object, T& value) {
    skipComments(in);
    readConstantValue(in, value);
    skipComments(in);
    // The value has to come before the child elements, because from here readTags takes what
    // follows as tags up to the closing one.
    readTags(in, &object, "/OstrelConstant");
}

// Creates the node with its start time and then fills its value in place through value(). A
// self-closed tag leaves the value as the constructor set it.
template <class T>
void makeConstant(const Tag& tag, std::istream& in, OstrelBase* parent, const std::string& name,
                  const Unit& unit, Time start, const std::string& generator) {
    auto* constant = new OstrelConstant<T>(Name(name), parent, unit, start);
    bindGenerator(*constant, generator);
    if (!tag.closed) readConstantBody(in, *constant, constant->value());
}

/// "origin" in the root body describes the root itself: its position and more children.
void readIntoOrigin(const Tag& tag, std::istream& in, OstrelBase& origin) {
    if (tag.closed) return;
    auto* position = dynamic_cast<OstrelConstant<Coordinate>*>(&origin);
    // If the root is not a coordinate constant, the position is still parsed, into this local, and
    // dropped. The stream must move past it to reach the children.
    Coordinate ignored;
    readConstantBody(in, origin, position ? position->value() : ignored);
}

// A derivative has no value in its body, so only comments are skipped before the child elements.
// What it does comes from the attributes gathered in dynamicAttributes.
template <class T>
void makeDerivative(const Tag& tag, std::istream& in, OstrelBase* parent,
                    const DynamicAttributes& a) {
    auto* derivative =
        new OstrelDerivative<T>(Name(a.name), parent, a.function, *a.unit, a.start, a.end);
    bindGenerator(*derivative, a.generator);
    if (!tag.closed) {
        skipComments(in);
        readTags(in, derivative, "/OstrelDerivative");
    }
}

}  // namespace

// The object is created before its body is read, because the children are given it as their parent
// and work out their start times with it.
void tag2OstrelBase(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const Unit& unit = unitAttribute(tag);
    const std::string name = requireName(tag, in);
    const Time start = startTimeAttribute(tag, parent);
    const Time end = endTimeAttribute(tag);
    auto* object = new OstrelBase(Name(name), parent, unit, start, end);
    bindGenerator(*object, generatorAttribute(tag));
    if (!tag.closed) readTags(in, object, "/OstrelBase");
}

void tag2OstrelConstant(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const ValueType type = valueTypeOf(tag);
    const std::string name = requireName(tag, in);
    const Unit& unit = unitAttribute(tag);
    const Time start = startTimeAttribute(tag, parent);
    const Time end = endTimeAttribute(tag);
    const std::string generator = generatorAttribute(tag);

    // Only an "origin" directly below the root is special; deeper down it is an ordinary constant.
    // No node is made here, so unit, times and generator are not applied. The type is not looked
    // at either, since this comes before the switch.
    if (parent == originObject() && name == "origin") return readIntoOrigin(tag, in, *parent);
    switch (type) {
        case ValueType::number:
        case ValueType::time:
            return makeConstant<double>(tag, in, parent, name, unit, start, generator);
        case ValueType::integer:
            return makeConstant<int>(tag, in, parent, name, unit, start, generator);
        case ValueType::text:
            return makeConstant<std::string>(tag, in, parent, name, unit, start, generator);
        case ValueType::truth:
            return makeConstant<bool>(tag, in, parent, name, unit, start, generator);
        // Built here and not in makeConstant because this constructor takes a start and an end
        // time but no unit.
        case ValueType::position: {
            // A position is always in cm, whatever the element says.
            auto* constant = new OstrelConstant<Coordinate>(Name(name), parent, start, end);
            bindGenerator(*constant, generator);
            if (!tag.closed) readConstantBody(in, *constant, constant->value());
            return;
        }
        case ValueType::unknown:
            break;
    }
    failInFile(in, "tag2Constant: unknown type attribute.");
}

void tag2OstrelDerivative(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const ValueType type = valueTypeOf(tag);
    const DynamicAttributes a = dynamicAttributes(tag, in, parent);
    switch (type) {
        case ValueType::number:
            return makeDerivative<double>(tag, in, parent, a);
        case ValueType::integer:
            return makeDerivative<int>(tag, in, parent, a);
        case ValueType::text:
            return makeDerivative<std::string>(tag, in, parent, a);
        case ValueType::position:
            return makeDerivative<Coordinate>(tag, in, parent, a);
        case ValueType::truth:
            return makeDerivative<bool>(tag, in, parent, a);
        // A time is stored as a number in a constant but refused for a derivative.
        case ValueType::time:
        case ValueType::unknown:
            break;
    }
    failInFile(in, "tag2OstrelDerivative: unknown type attribute.");
}

}  // namespace ostrel
