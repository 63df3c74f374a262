/*
 * Makes buffer space for TextWriter and writes composite values by passing their parts to the
 * basic operators.
 */
#include "tools/TextWriter.h"

namespace ostrel {

void TextWriter::makeRoom(std::size_t size) {
    overflow();
    // overflow() may have emptied the buffer, so the need is tested again. Doubling keeps regrowth
    // rare; earlier text() views become invalid.
    if (used_ + size > buffer_.size()) buffer_.resize(2 * (used_ + size));
}

TextWriter& operator<<(TextWriter& out, const State& state) { return out << state.value; }

TextWriter& operator<<(TextWriter& out, const StateRate& entry) {
    return out << entry.state << '\t' << entry.rate;
}

TextWriter& operator<<(TextWriter& out, const Coordinate& coordinate) {
    return out << coordinate.x << '\t' << coordinate.y << '\t' << coordinate.z;
}

TextWriter& operator<<(TextWriter& out, const MovingCoordinate& entry) {
    return out << entry.state << '\t' << entry.rate << '\t';
}

TextWriter& operator<<(TextWriter& out, const Unit& unit) { return out << unit.name.text(); }

}  // namespace ostrel
