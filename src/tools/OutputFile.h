#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "tools/TextWriter.h"

namespace ostrel {

/// The one way to write a file. Opening empties it, and any failure to open, write or close is an
/// error that names it, so that a run never reports success after losing output.
///
/// Call close() when done: the destructor saves what it can but cannot report a failure.
class OutputFile final : public TextWriter {
public:
    /// Small enough that the dozen files of a coupled run do not weigh on its memory; a write of
    /// this size still costs far less than filling it.
    static constexpr std::size_t defaultBuffer = 16 * 1024;  // bytes
    /// `openError` replaces the standard message for a file that cannot be opened. A file that
    /// is flushed after every few lines takes a smaller buffer: the buffer grows should a line
    /// need more.
    explicit OutputFile(std::string path, std::string_view openError = {},
                        std::size_t bufferSize = defaultBuffer);
    ~OutputFile() override;

    const std::string& path() const { return path_; }
    bool isOpen() const { return file_ != nullptr; }

    /// Hands everything written so far to the operating system.
    void flush();

    /// Flushes with `footer` at the end, which later output then overwrites. This keeps a file
    /// that needs closing tags well-formed however the run ends.
    void flushWithFooter(std::string_view footer);

    /// Does nothing if the file is closed already.
    void close();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void overflow() override { flush(); }
    bool writeBuffer();
    [[noreturn]] void fail(std::string_view action) const;

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace ostrel
