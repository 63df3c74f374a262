/*
 * Walks the model's object tree at each output time and writes a row for every object that the
 * settings select. initialize must come first, as it opens the file, reads the name lists and sets
 * the depth of the walk. run then starts visit at the origin; visit calls itself for the children
 * and passes what it reads to writeRow. Other modules add rows through writeLine, which ends in
 * the same writeRow and so under the same check for finite numbers.
 */
#include "export/TabledOutput.h"

#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "export/ExportLibrary.h"
#include "tools/Messages.h"
#include "tools/OutputFile.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr const char* fileName = "tabled_output.tab";
/// Names in rows of the walk are padded, together with their closing quote, to this width.
constexpr std::size_t nameWidth = 35;

// y counts upward from the soil surface, so depths are negative.
struct Depth {
    const char* label;
    double y;  // cm
};
constexpr std::array<Depth, 6> soilTemperatureDepths{{{"a 0cm", 0},
                                                      {"b 5cm", -5},
                                                      {"c 10cm", -10},
                                                      {"d 20cm", -20},
                                                      {"e 50cm", -50},
                                                      {"f 200cm", -200}}};

// Variables are not among these kinds: visit handles them apart because they also have a rate.
bool isNumber(const std::string& kind) {
    return findWord(kind, "State") || findWord(kind, "Time") || findWord(kind, "double") ||
           kind == "OstrelExternal";
}

}  // namespace

Table::Table() : ExportBase("table") {}
Table::~Table() {
    // Nothing may leave a destructor.
    try {
        if (dataMissing_)
            msg::warning("generateTable: Data is not simulated entering 0 in the list");
    } catch (const std::exception&) {
    }
}

OutputFile& Table::file() {
    // The dereference below relies on msg::error not returning.
    if (!file_) msg::error("generateTable: " + std::string(fileName) + " is not open");
    return *file_;
}

void Table::initialize() {
    file_ = std::make_unique<OutputFile>(fileName,
                                         "generateTable: Failed to open " + std::string(fileName));
    if (settings()) {
        readNameList(*settings(), "requestedVariables", requested_);
        readNameList(*settings(), "skipTheseVariables", skipped_);
    }
    // Each row begins with a line break instead of ending with one, so the header has none and
    // finalize adds the last.
    file() << "name                    \ttime\tvalue\trate\tunit\tpath";
    if (!settings()) msg::error("generateTable: the table has no settings");
    settings()->getChildren().get(Name("searchingDepth"), anyTime).get(searchingDepth_);
}

void Table::run(Time t) {
    std::string path;
    visit(*originObject(), t, 0, path);
}

void Table::finalize() {
    if (!file_) return;
    warnUnmatchedNames("generateTable", requested_, matched_);
    *file_ << '\n';
    file_->close();
    // Without a file a second finalize returns at once, and a late writeLine ends in the error of
    // file().
    file_.reset();
}

void Table::writeLine(std::string_view name, Time t, double value, double rate, const Unit& unit,
                      std::string_view path) {
    writeRow(name, t, value, &rate, unit, path, false);
}

// Every value is read before its row is begun, so that a signal handled while the model
// computes never finds half a row in the file.
void Table::visit(OstrelBase& object, Time t, int depth, std::string& path) {
    const std::string& name = object.getName();
    // This test comes before the requested names are looked at, so a name in both lists gives no
    // row.
    if (findWord(name, "Template") || findWord(name, "Parameter") || skipped_.contains(name)) {
        return;
    }
    // Rows show the path of the parent. For b below a below the origin, path is "/" on entering a
    // and "//a" on entering b, so the row of b shows "//a". The old text is put back at the end,
    // so that siblings start from the same prefix.
    const std::string parentPath = path;
    // The root adds a lone "/", so that paths below it begin with "//": kept on purpose.
    path += name == "origin" ? "/" : "/" + name;
    const std::string kind = object.getType();
    const bool variable = kind == "OstrelVariable";
    const Unit unit = object.getUnit();
    // With a list of requested names the kind of object plays no part: whatever bears the name is
    // read with valueAt, and only variables get a rate.
    if (!requested_.empty()) {
        if (requested_.contains(name) && notYetSimulated(object)) {
            writeRow(name, t, 0, nullptr, unit, parentPath, true);
            matched_.insert(name);  // found, only not simulated yet
        } else if (requested_.contains(name)) {
            const double value = object.valueAt(t);
            const double rate = variable ? object.rateAt(t) : 0;
            writeRow(name, t, value, variable ? &rate : nullptr, unit, parentPath, true);
            matched_.insert(name);
        }
    } else if (isNumber(kind)) {
        double value = 0;
        if (!notYetSimulated(object)) object.get(t, Coordinate(0, 0, 0), value);
        writeRow(name, t, value, nullptr, unit, parentPath, true);
    } else if (variable) {
        const double value = object.valueAt(t);
        const double rate = object.rateAt(t);
        writeRow(name, t, value, &rate, unit, parentPath, true);
    }
    if (name == "soilTemperature") {
        // These rows come on top of the object's own and do not depend on the requested names. The
        // label is joined straight to the name, as in "soilTemperatureb 5cm".
        for (const Depth& d : soilTemperatureDepths) {
            double value = 0;
            object.get(t, Coordinate(0, d.y, 0), value);
            const double rate = 0;
            writeRow(name + d.label, t, value, &rate, unit, parentPath, true);
        }
    }
    // The origin has depth 0, so a searchingDepth of 2 reaches its children and grandchildren and
    // stops there.
    if (depth < searchingDepth_ && object.hasChildren()) {
        std::vector<OstrelBase*> children;
        object.getChildren().getAll(children, t);
        for (OstrelBase* child : children) visit(*child, t, depth + 1, path);
    }
    path = parentPath;
}

bool Table::notYetSimulated(OstrelBase& object) {
    if (!hasNoRowsYet(object)) return false;
    dataMissing_ = true;
    return true;
}

// A null rate is written as NA, a rate of 0 as a number.
void Table::writeRow(std::string_view name, Time t, double value, const double* rate,
                     const Unit& unit, std::string_view path, bool padded) {
    // A nan or inf is no result: the run stops rather than end as a success with it.
    if (!std::isfinite(value) || (rate && !std::isfinite(*rate))) {
        msg::error("generateTable: " + std::string(path) + "/" + std::string(name) + " has the " +
                   (std::isfinite(value) ? "rate " + convertToString(*rate)
                                         : "value " + convertToString(value)) +
                   " at time " + convertToString(t));
    }
    OutputFile& out = file();
    out << "\n\"" << name << '"';
    // The count starts at the name plus its closing quote: "soilTemperature" has 15 characters, so
    // width starts at 16 and 19 spaces bring it to 35. Longer names are not cut.
    for (std::size_t width = name.size() + 1; padded && width < nameWidth; ++width) out << ' ';
    out << '\t';
    out.write(t, std::chars_format::fixed, 3);
    out << '\t';
    out.write(value, std::chars_format::fixed, 8);
    out << '\t';
    if (rate) {
        out.write(*rate, std::chars_format::fixed, 8);
    } else {
        out << "NA";
    }
    out << "\t\"" << unit.name.text() << "\"\t\"" << path << '"';
}

namespace {

const ExportModuleRegister registered{{"table", newExportModule<Table>}};

}  // namespace

}  // namespace ostrel
