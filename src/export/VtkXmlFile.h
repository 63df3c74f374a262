#pragma once

#include <string>
#include <string_view>

#include "tools/Coordinates.h"
#include "tools/OutputFile.h"
#include "tools/Time.h"

namespace ostrel {

/// An ASCII VTK XML file. The caller writes the text through out(); the closing tags are kept
/// apart, and checkpoint() puts them on disk behind what has been written so far. A file that
/// is checkpointed before every request to the model therefore stays well-formed however the run
/// ends: by an error (the file is dropped, not closed) or by a signal (the process aborts).
///
/// Every failure to open, write or close ends the run with an error that names the file.
class VtkXmlFile {
public:
    /// Opens the file, emptying it; `openError` replaces the standard message on failure.
    VtkXmlFile(std::string path, std::string_view openError, std::string footer);

    TextWriter& out() { return file_; }
    const std::string& path() const { return file_.path(); }

    /// x, y and z in fixed notation, separated by tabs, and a line feed.
    void tuple(const Coordinate& c, int decimals);
    /// A blank and the value in scientific notation with three decimals (1.250e+00).
    void scientific(double value);

    /// Writes the footer behind the text so far; later text overwrites it.
    void checkpoint() { file_.flushWithFooter(footer_); }
    /// Writes the footer and closes the file.
    void close();

private:
    OutputFile file_;
    std::string footer_;
};

/// A VTK collection (".pvd"): one DataSet line per output time. Each line is on disk, followed
/// by the closing tags, before add() returns.
class VtkCollection {
public:
    VtkCollection(std::string path, std::string_view openError);

    void add(Time t, std::string_view dataFile);
    /// Writes the footer and closes the file; does nothing the second time.
    void close();
    bool isOpen() const { return file_.isOpen(); }
    /// The whole text of the collection as written, footer included once closed.
    const std::string& text() const { return text_; }

private:
    void write(std::string_view text);

    OutputFile file_;
    std::string text_;
};

/// The time of an output file's name: t with six significant digits and exactly three
/// decimals (rounded when it has more), the decimal point replaced by `decimalMark`, padded
/// with zeros in front to seven characters: 0.5 gives "000.500" or "000-500".
std::string outputTimeText(Time t, char decimalMark);

}  // namespace ostrel
