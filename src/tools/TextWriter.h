#pragma once

#include <charconv>
#include <concepts>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Coordinates.h"
#include "tools/Units.h"

namespace ostrel {

/// Formats text into a buffer. Numbers come out as a fresh std::ostream would write them (six
/// significant digits), several times faster. On its own it collects a string; OutputFile sends
/// the same text to disk.
class TextWriter {
public:
    TextWriter() = default;
    virtual ~TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    TextWriter& operator<<(std::string_view text) {
        if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    TextWriter& operator<<(const char* text) { return *this << std::string_view(text); }
    TextWriter& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
    TextWriter& operator<<(bool truth) { return *this << (truth ? '1' : '0'); }
    template <std::integral Integer>
    TextWriter& operator<<(Integer number) {
        return format(shortNumber, number);
    }
    TextWriter& operator<<(double number) { return write(number, std::chars_format::general, 6); }

    /// A number as printf's %g, %f or %e would give it with that precision.
    TextWriter& write(double number, std::chars_format notation, int precision) {
        const std::size_t digits = notation == std::chars_format::fixed ? longNumber : shortNumber;
        return format(digits + static_cast<std::size_t>(precision), number, notation, precision);
    }

    /// What has been written and not yet sent anywhere.
    std::string_view text() const { return {buffer_.data(), used_}; }

protected:
    /// Called when the buffer is full, before it is made larger.
    virtual void overflow() {}
    void reserve(std::size_t size) { buffer_.resize(size); }
    void clear() { used_ = 0; }

private:
    static constexpr std::size_t shortNumber = 24;  // characters
    static constexpr std::size_t longNumber = 320;  // characters; 1e308 written out

    char* room(std::size_t size) {
        if (used_ + size > buffer_.size()) makeRoom(size);
        return buffer_.data() + used_;
    }
    void makeRoom(std::size_t size);

    template <class... Arguments>
    TextWriter& format(std::size_t atMost, Arguments... arguments) {
        char* const begin = room(atMost);
        used_ += std::to_chars(begin, begin + atMost, arguments...).ptr - begin;
        return *this;
    }

    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Components are separated by tabs; estimate flags are not written.
TextWriter& operator<<(TextWriter& out, const State& state);
TextWriter& operator<<(TextWriter& out, const StateRate& entry);
TextWriter& operator<<(TextWriter& out, const Coordinate& coordinate);
TextWriter& operator<<(TextWriter& out, const MovingCoordinate& entry);
TextWriter& operator<<(TextWriter& out, const Unit& unit);

}  // namespace ostrel
