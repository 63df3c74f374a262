/*
 * Writes the ASCII VTK data files and the collection that lists them. Both keep their closing tags
 * apart from the running text: a data file gets its footer from checkpoint() or close(), a
 * collection after each piece of text, where later text overwrites it. The collection also mirrors
 * its text in memory, and outputTimeText() makes the time part of a data file's name.
 */
#include "export/VtkXmlFile.h"

#include <charconv>

#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr std::string_view collectionHeader =
    "<?xml version=\"1.0\"?>\n <VTKFile type=\"Collection\" version=\"0.1\">\n  <Collection>\n";
constexpr std::string_view collectionFooter = "   </Collection>\n  </VTKFile>\n";
constexpr std::size_t fileNameDecimals = 3;
constexpr std::size_t fileNameTimeWidth = 7;  // characters

}  // namespace

VtkXmlFile::VtkXmlFile(std::string path, std::string_view openError, std::string footer)
    : file_(std::move(path), openError), footer_(std::move(footer)) {}

void VtkXmlFile::tuple(const Coordinate& c, int decimals) {
    file_.write(c.x, std::chars_format::fixed, decimals);
    file_ << '\t';
    file_.write(c.y, std::chars_format::fixed, decimals);
    file_ << '\t';
    file_.write(c.z, std::chars_format::fixed, decimals);
    file_ << '\n';
}

void VtkXmlFile::scientific(double value) {
    file_ << ' ';
    file_.write(value, std::chars_format::scientific, 3);
}

void VtkXmlFile::close() {
    file_ << footer_;
    file_.close();
}

VtkCollection::VtkCollection(std::string path, std::string_view openError)
    : file_(std::move(path), openError) {
    // Going through write() puts the closing tags on disk as well, so a collection without any
    // entry is already well-formed.
    write(collectionHeader);
}

void VtkCollection::add(Time t, std::string_view dataFile) {
    std::string line = "   <DataSet timestep=\"" + convertToString(t) +
                       "\" group=\"\" part=\"0\" file=\"" + std::string(dataFile) + "\"/>\n";
    write(line);
}

void VtkCollection::close() {
    if (!file_.isOpen()) return;
    // The mirror takes the footer only here; those that write() flushes stay out of it.
    text_ += collectionFooter;
    file_ << collectionFooter;
    file_.close();
}

void VtkCollection::write(std::string_view text) {
    text_ += text;
    file_ << text;
    file_.flushWithFooter(collectionFooter);
}

std::string outputTimeText(Time t, char decimalMark) {
    std::string text = convertToString(t);
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        // A text without a point, such as 12, becomes 12.000 here and 012.000 after padding.
        text += '.';
        text.append(fileNameDecimals, '0');
    } else if (text.size() - point - 1 > fileNameDecimals) {
        // More decimals than a file name holds (a third of a day): rounded to three.
        text = fixedNotation(t, static_cast<int>(fileNameDecimals));
    } else {
        text.append(fileNameDecimals - (text.size() - point - 1), '0');
    }
    text[text.find('.')] = decimalMark;
    // The width is a minimum: 1234.500 has eight characters and stays as it is. Without the test
    // the unsigned subtraction would wrap around.
    if (text.size() < fileNameTimeWidth) text.insert(0, fileNameTimeWidth - text.size(), '0');
    return text;
}

}  // namespace ostrel
