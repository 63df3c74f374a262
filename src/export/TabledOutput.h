#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "export/ExportBaseClass.h"
#include "tools/Units.h"

namespace ostrel {

class OutputFile;

/// The module "table": the values of model objects over time in "tabled_output.tab", one
/// tab-separated row per object and output time: name, time, value, rate, unit and the path of
/// the object's parent. Settings: "searchingDepth" (levels below the root to walk, required),
/// "requestedVariables" (names to write; without it every plain number is written) and
/// "skipTheseVariables" (names left out with all below them).
class Table final : public ExportBase {
public:
    Table();
    ~Table() override;

    void initialize() override;
    void run(Time t) override;
    void finalize() override;

    /// A row of another module's, with the name as it is.
    void writeLine(std::string_view name, Time t, double value, double rate, const Unit& unit,
                   std::string_view path);

private:
    void visit(OstrelBase& object, Time t, int depth, std::string& path);
    /// A table without rows yet: written as 0, and warned about once, when the module goes.
    bool notYetSimulated(OstrelBase& object);
    void writeRow(std::string_view name, Time t, double value, const double* rate, const Unit& unit,
                  std::string_view path, bool padded);
    OutputFile& file();

    std::set<std::string> requested_;
    std::set<std::string> skipped_;
    std::set<std::string> matched_;  // the requested names that gave a row
    std::unique_ptr<OutputFile> file_;
    int searchingDepth_ = 0;
    bool dataMissing_ = false;
};

}  // namespace ostrel
