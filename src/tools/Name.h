#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

/// Keeps one copy of each text, at an address that never changes.
class ReferenceList {
public:
    const std::string& getReference(std::string_view text);
    const std::string* getPointer(std::string_view text) { return &getReference(text); }

private:
    struct Slot {
        std::size_t hash = 0;
        const std::string* text = nullptr;
    };

    Slot& slotFor(std::size_t hash, std::string_view text);
    void grow();

    std::deque<std::string> texts_;
    std::vector<Slot> slots_ = std::vector<Slot>(1024);  // open addressing; a power of two
};

/// The list behind every Name. It only grows, and survives resetProcessState().
ReferenceList& nameList();

/// An interned text: one pointer, compared by address. Making one from text costs a hash lookup,
/// so code that runs at every step keeps its names in members or in constants.
class Name {
public:
    Name(std::string_view text) : text_(nameList().getPointer(text)) {}
    Name(const std::string& text) : Name(std::string_view(text)) {}
    Name(const char* text) : Name(std::string_view(text)) {}

    const std::string& text() const { return *text_; }

    friend bool operator==(Name a, Name b) { return a.text_ == b.text_; }
    /// Byte order of the texts: the order in which children are walked.
    friend bool operator<(Name a, Name b) { return *a.text_ < *b.text_; }

private:
    const std::string* text_;
};

}  // namespace ostrel
