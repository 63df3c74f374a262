#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

/// Keeps one copy of each text, at an address that never changes, and numbers the texts in the
/// order they first came.
class ReferenceList {
public:
    const std::string& getReference(std::string_view text) { return textOf(numberOf(text)); }
    const std::string* getPointer(std::string_view text) { return &getReference(text); }
    /// The number of the text, which is entered if it is new.
    std::uint32_t numberOf(std::string_view text);
    const std::string& textOf(std::uint32_t number) const { return *byNumber_[number]; }

private:
    struct Slot {
        std::size_t hash = 0;
        const std::string* text = nullptr;
        std::uint32_t number = 0;
    };

    Slot& slotFor(std::size_t hash, std::string_view text);
    void grow();

    std::deque<std::string> texts_;
    std::vector<const std::string*> byNumber_;
    std::vector<Slot> slots_ = std::vector<Slot>(1024);  // open addressing; a power of two
};

/// The list behind every Name. It only grows, and survives resetProcessState().
inline ReferenceList& nameList() {
    static ReferenceList& list = *new ReferenceList;  // names must outlive every exit handler
    return list;
}

/// An interned text: its number in the name list, four bytes, compared as a number. Making one
/// from text costs a hash lookup, so code that runs at every step keeps its names in members or
/// in constants.
class Name {
public:
    Name(std::string_view text) : number_(nameList().numberOf(text)) {}
    Name(const std::string& text) : Name(std::string_view(text)) {}
    Name(const char* text) : Name(std::string_view(text)) {}

    const std::string& text() const { return nameList().textOf(number_); }
    /// Its place in the name list: names are numbered from 0 in the order they first came.
    std::uint32_t number() const { return number_; }
    /// The name that number() gave, for an object that keeps it in fewer bits.
    static Name withNumber(std::uint32_t number) { return Name(number); }

    friend bool operator==(Name a, Name b) { return a.number_ == b.number_; }
    /// Byte order of the texts: the order in which children are walked.
    friend bool operator<(Name a, Name b) { return a.text() < b.text(); }

private:
    explicit Name(std::uint32_t number) : number_(number) {}

    std::uint32_t number_;
};

}  // namespace ostrel
