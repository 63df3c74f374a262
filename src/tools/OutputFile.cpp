/*
 * Sends buffered text to a C stream and turns failures into errors. Flushing, overflow and closing
 * share one write path; the destructor uses it too but ignores the result.
 */
#include "tools/OutputFile.h"

#include <cerrno>
#include <cstring>

#include "tools/Messages.h"

namespace ostrel {

OutputFile::OutputFile(std::string path, std::string_view openError, std::size_t bufferSize)
    : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    if (!file_ && !openError.empty()) msg::error(openError);
    if (!file_) fail("open");
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);  // we buffer ourselves
    reserve(bufferSize);
}

OutputFile::~OutputFile() {
    if (file_) writeBuffer();
}

void OutputFile::flush() {
    if (!file_) msg::error("OutputFile: '" + path_ + "' was written to after it was closed");
    if (!writeBuffer()) fail("write");
}

void OutputFile::flushWithFooter(std::string_view footer) {
    *this << footer;
    flush();
    // Stepping back over the footer makes the next write start on its first byte: a 10-byte footer
    // ending at 110 leaves the position at 100.
    if (std::fseek(file_.get(), -static_cast<long>(footer.size()), SEEK_CUR) != 0) fail("write");
}

void OutputFile::close() {
    if (!file_) return;
    flush();
    // Ownership is released first, as the stream is gone even when fclose fails and must not be
    // closed twice.
    if (std::fclose(file_.release()) != 0) fail("write");
}

bool OutputFile::writeBuffer() {
    const std::string_view pending = text();
    // Emptied even if the write fails, so the destructor does not repeat it. The view is read
    // afterwards, so clear() must leave the bytes in place.
    clear();
    return std::fwrite(pending.data(), 1, pending.size(), file_.get()) == pending.size();
}

void OutputFile::fail(std::string_view action) const {
    // Read first, before building the message can change errno.
    const std::string reason = std::strerror(errno);
    msg::error("OutputFile: failed to " + std::string(action) + " '" + path_ + "': " + reason);
}

}  // namespace ostrel
