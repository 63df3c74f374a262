// Value types written to and read from model text.

#include <istream>
#include <ostream>
#include <vector>

#include "tools/Coordinates.h"
#include "tools/Text.h"
#include "tools/Units.h"

namespace ostrel {
namespace {

/// The numbers of a body, and the white space after them.
std::vector<double> readNumbers(std::istream& in) {
    // A formatted read on a stream that still has its fail or end bit set takes nothing, so a
    // state left by earlier reading is cleared first.
    in.clear();
    std::vector<double> numbers;
    in >> numbers;
    if (in.fail()) {
        in.clear();
        msg::error("readTag: failed to read data." + filePosition(in, ""));
    }
    skipWhiteSpace(in);
    return numbers;
}

// The readers index n right after their count check, so they depend on this call not returning:
// with an empty body, n[0] would be out of range.
[[noreturn]] void wrongCount(std::istream& in, const char* message) {
    in.clear();
    msg::error(message + filePosition(in, ""));
}

bool isSet(double flag) { return !(flag == 0); }  // not a number counts as set

}  // namespace

std::ostream& operator<<(std::ostream& out, const State& state) { return out << state.value; }

// Writes two numbers. The state's estimate flag is not among them, and reading the pair back
// leaves the target's flag as it was.
std::ostream& operator<<(std::ostream& out, const StateRate& entry) {
    return out << entry.state << '\t' << entry.rate;
}

std::ostream& operator<<(std::ostream& out, const Coordinate& coordinate) {
    return out << coordinate.x << '\t' << coordinate.y << '\t' << coordinate.z;
}

std::ostream& operator<<(std::ostream& out, const MovingCoordinate& entry) {
    return out << entry.state << '\t' << entry.rate << '\t';
}

std::ostream& operator<<(std::ostream& out, const Unit& unit) { return out << unit.name.text(); }

std::istream& operator>>(std::istream& in, State& state) {
    const std::vector<double> n = readNumbers(in);
    if (n.size() != 1 && n.size() != 2) wrongCount(in, ">>State: Expected 1 or 2 values.");
    // The second number is a flag: "3 1" gives the value 3 as an estimate, while "3 0" and a lone
    // "3" give it as no estimate.
    state = {n[0], n.size() == 2 && isSet(n[1])};
    return in;
}

std::istream& operator>>(std::istream& in, StateRate& entry) {
    const std::vector<double> n = readNumbers(in);
    if (n.empty() || n.size() > 3) wrongCount(in, ">>StateRate: Expected 1,2 or 3 values.");
    entry.state.value = n[0];
    // A rate left out becomes 0, whereas the state's estimate flag changes only when a third
    // number is given.
    entry.rate = {n.size() > 1 ? n[1] : 0, false};
    if (n.size() == 3) entry.state.estimate = isSet(n[2]);
    return in;
}

std::istream& operator>>(std::istream& in, Coordinate& coordinate) {
    const std::vector<double> n = readNumbers(in);
    if (n.size() != 3) wrongCount(in, ">>Coordinate: Expected 3 values.");
    // The estimate flag is not part of the text, so it keeps the value it had.
    coordinate.x = n[0];
    coordinate.y = n[1];
    coordinate.z = n[2];
    return in;
}

std::istream& operator>>(std::istream& in, MovingCoordinate& entry) {
    const std::vector<double> n = readNumbers(in);
    if (n.size() != 3 && n.size() != 6) {
        wrongCount(in, ">>MovingCoordinate: Expected 3 or 6 values.");
    }
    entry.state.x = n[0];
    entry.state.y = n[1];
    entry.state.z = n[2];
    // Three numbers leave the rate as it was; it is not reset to 0 as in a StateRate.
    if (n.size() == 6) {
        entry.rate.x = n[3];
        entry.rate.y = n[4];
        entry.rate.z = n[5];
    }
    return in;
}

std::istream& operator>>(std::istream& in, Unit& unit) {
    std::string word;
    getWord(in, word);
    // Goes back one character, so that the one just before the position getWord() leaves is read
    // again by the next extraction. The stream has to be seekable.
    in.seekg(-1, std::ios::cur);
    unit = Unit(word);
    return in;
}

}  // namespace ostrel
