// The variable and point elements: objects integrated over time, with their first values or a
// history in the body.

#include <string>
#include <vector>

#include "engine/OstrelPoint.h"
#include "engine/OstrelVariable.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "import/ReadModel.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// What a variable and a point element share.
struct TimeDrivenAttributes {
    std::string name;
    Time start;
    Time end;
    std::string function;
    std::string integration;
    std::string generator;
};

// Gathers and checks the shared attributes before any object exists, so a missing name or rate
// function is reported with nothing created yet. A null `unit` means the caller has no use for a
// unit, as with a point, and the unit attribute is then not looked up.
TimeDrivenAttributes readCommon(const Tag& tag, std::istream& in, OstrelBase* parent,
                                const Unit** unit) {
    TimeDrivenAttributes common;
    common.name = requireName(tag, in);
    if (unit) *unit = &unitAttribute(tag);
    common.start = startTimeAttribute(tag, parent);
    common.end = endTimeAttribute(tag);
    const std::string* function = firstAttribute(tag, {"function", "rateFunction"});
    if (!function) failInFile(in, "CHECK_RATEF: missing 'rateFunction' attribute. ");
    common.function = *function;
    const std::string* integration = attribute(tag, "integrationFunction");
    // Without an integration function the literal name "default" goes to the constructor, so the
    // string is not empty for lack of the attribute.
    common.integration = integration ? *integration : "default";
    common.generator = generatorAttribute(tag);
    return common;
}

/// The time steps and the garbage collection, after the object has been made.
void applySettings(const Tag& tag, OstrelTimeDriven& object) {
    // Each step is written only when its attribute is present; otherwise the object keeps what its
    // constructor gave it.
    if (const std::string* step = attribute(tag, "minTimeStep")) {
        object.minTimeStep() = convertFromString<double>(*step);
    }
    if (const std::string* step = attribute(tag, "maxTimeStep")) {
        object.maxTimeStep() = convertFromString<double>(*step);
    }
    if (const std::string* step = attribute(tag, "preferedTimeStep")) {
        object.preferedTimeStep() = convertFromString<double>(*step);
    }
    // Works in one direction only: a false value does the same as a missing attribute and does not
    // switch collection on.
    if (const std::string* off = attribute(tag, "garbageCollectionOff"); off && string2bool(*off)) {
        object.garbageCollectionOff();
    }
}

/// The numbers of a variable's or a point's body, and the white space behind them.
std::vector<double> timeDrivenNumbers(std::istream& in) {
    std::vector<double> numbers = bodyNumbers(in, "readTag: failed to read data.");
    skipWhiteSpace(in);
    return numbers;
}

// The count of numbers selects the form: one is an initial value, two are a value and its rate,
// and multiples of three are a history of time, value and rate. The body "0 5 1 10 6 2" has n = 6
// and gives two entries, value 5 with rate 1 at time 0 and value 6 with rate 2 at time 10.
void readVariableBody(std::istream& in, OstrelVariable& variable) {
    const std::vector<double> v = timeDrivenNumbers(in);
    const std::size_t n = v.size();
    // One and two are exempt from the multiple-of-three rule. Zero passes as well: the loop below
    // then inserts nothing, and a body with only nested tags is accepted.
    if (n > 2 && n % 3 != 0) {
        failInBody(in, ">>OstrelVariable: Expected 1 OR 2 values, or multiple of 3.");
    }
    if (n == 1 || n == 2) {
        variable.setInitialValue(State(v[0]));
        if (n == 2) variable.setInitialRate(State(v[1]));
    } else {
        for (std::size_t i = 0; i < n; i += 3) {
            variable.table().insert(v[i], StateRate(State(v[i + 1]), State(v[i + 2])));
        }
    }
    if (in.fail()) {
        // A stream in the fail state can neither read nor tell its position, so the state is reset
        // before the stream is handed on for the error.
        in.clear();
        failInBody(in, ">>OstrelVariable*: failed to read initial state.");
    }
    skipWhiteSpace(in);
    readTags(in, &variable, "/OstrelVariable");
}

// Three numbers are a position without a time; multiples of seven are rows of time, x, y, z and
// the three rate components. With 14 numbers the second row starts at v[7]. Three is no multiple
// of seven, so the forms cannot be confused.
void readPointBody(std::istream& in, OstrelPoint& point) {
    const std::vector<double> v = timeDrivenNumbers(in);
    const std::size_t n = v.size();
    if (n != 0 && n != 3 && n % 7 != 0) {
        failInBody(in, ">>OstrelPoint: Expected 3 values, or multiple of 7.");
    }
    if (n == 3) {
        point.setInitialValue(MovingCoordinate(Coordinate(v[0], v[1], v[2])));
    } else {
        for (std::size_t i = 0; i < n; i += 7) {
            const Coordinate position(v[i + 1], v[i + 2], v[i + 3]);
            Coordinate rate(v[i + 4], v[i + 5], v[i + 6]);
            // Must be set before the rate is passed into the MovingCoordinate below, or the table
            // entry would lack the mark.
            rate.estimate = true;
            // Comes before the insert, so that a refused position does not enter the table.
            refuseNaNPosition(point, v[i], position);
            point.table().insert(v[i], MovingCoordinate(position, rate));
        }
    }
    if (in.fail()) {
        in.clear();
        failInBody(in, ">>OstrelPoint*: failed to read data");
    }
    skipWhiteSpace(in);
    readTags(in, &point, "/OstrelPoint");
}

}  // namespace

void tag2OstrelVariable(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const Unit* unit = nullptr;
    const TimeDrivenAttributes a = readCommon(tag, in, parent, &unit);
    auto* variable =
        new OstrelVariable(Name(a.name), parent, a.function, a.integration, *unit, a.start, a.end);
    bindGenerator(*variable, a.generator);
    applySettings(tag, *variable);
    // A self-closed tag has no body; reading one here would consume the elements that follow it.
    if (!tag.closed) readVariableBody(in, *variable);
}

void tag2OstrelPoint(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const TimeDrivenAttributes a = readCommon(tag, in, parent, nullptr);
    auto* point = new OstrelPoint(Name(a.name), parent, a.function, a.integration, a.start, a.end);
    bindGenerator(*point, a.generator);
    applySettings(tag, *point);
    if (!tag.closed) readPointBody(in, *point);
}

}  // namespace ostrel
