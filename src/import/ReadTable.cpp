// The table and grid elements: rows of numbers in the body.

#include <string>
#include <vector>

#include "engine/OstrelGrid.h"
#include "engine/OstrelTable.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "import/ReadModel.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Reads table and grid elements, whose bodies are a flat list of numbers followed by child
// elements. The entry functions create the node from the attributes and pass it to a body reader,
// which checks the count, cuts the list into rows and leaves the children and the closing tag to
// readTags. The interpolation method is set last, after the rows are in.
void readTableBody(std::istream& in, OstrelTable<double>& table) {
    const std::vector<double> numbers = bodyNumbers(in, ">>OstrelTable*: failed to read data.");
    if (numbers.size() % 2 != 0) {
        failInBody(in, ">>OstrelTable: vector xy does not have an even number of numbers.");
    }
    // The list alternates between the columns: "0 1.5 10 2.5" sets 1.5 at 0 and 2.5 at 10. The
    // even count checked above keeps i + 1 inside the list.
    for (std::size_t i = 0; i < numbers.size(); i += 2) table.set(numbers[i], numbers[i + 1]);
    skipWhiteSpace(in);
    readTags(in, &table, "/OstrelTable");
}

void readGridBody(std::istream& in, OstrelGrid& grid) {
    const std::vector<double> numbers = bodyNumbers(in, ">>OstrelGrid*: failed to read data.");
    if (numbers.size() % 4 != 0) {
        failInBody(in, ">>OstrelGrid: list of numbers is not a multiple of 4.");
    }
    // Four numbers make a row, the three coordinates and then the value: "0 0 -10 7" sets 7 at (0,
    // 0, -10).
    for (std::size_t i = 0; i < numbers.size(); i += 4) {
        grid.set(Coordinate(numbers[i], numbers[i + 1], numbers[i + 2]), numbers[i + 3]);
    }
    skipWhiteSpace(in);
    readTags(in, &grid, "/OstrelGrid");
}

}  // namespace

void tag2OstrelTable(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const Time start = startTimeAttribute(tag, parent);
    const Time end = endTimeAttribute(tag);
    const std::string generator = generatorAttribute(tag);
    // Both spellings of the column attributes are accepted, here and for the units below.
    const std::string* column1 = firstAttribute(tag, {"name_colum1", "name_column1"});
    if (!column1) failInFile(in, "CHECK_NAME: missing 'name_colum1' attribute. ");
    const std::string* column2 = firstAttribute(tag, {"name_colum2", "name_column2"});
    if (!column2) failInFile(in, "CHECK_NAME: missing 'name_colum2' attribute. ");
    const Unit& unit1 = unitNamed(firstAttribute(tag, {"unit_colum1", "unit_column1"}));
    // A plain "unit" is accepted for the second column only, as that column holds the table's
    // values.
    const Unit& unit2 = unitNamed(firstAttribute(tag, {"unit_colum2", "unit_column2", "unit"}));

    // The table has no name attribute of its own: the second column gives the node its name and
    // unit, the first describes the argument.
    auto* table = new OstrelTable<double>(Name(*column2), parent, "doNothing", unit2, start, end,
                                          *column1, unit1);
    bindGenerator(*table, generator);
    if (!tag.closed) readTableBody(in, *table);
    // Only a table over time can be extended by a model function.
    if (unit1 == Unit("day")) {
        // With another unit in the first column a "function" attribute is passed over without an
        // error.
        if (const std::string* function = attribute(tag, "function")) {
            table->setRateFunction(*function);
        }
    }
    if (const std::string* method = attribute(tag, "interpolationMethod")) {
        table->setInterpolationMethod(*method);
    }
}

// Unlike a table, a grid has a name attribute and a single unit, which belongs to the values.
void tag2OstrelGrid(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const std::string name = requireName(tag, in);
    const Unit& unit = unitAttribute(tag);
    const Time start = startTimeAttribute(tag, parent);
    const Time end = endTimeAttribute(tag);
    auto* grid = new OstrelGrid(Name(name), parent, unit, start, end);
    bindGenerator(*grid, generatorAttribute(tag));
    // A self-closed grid gets no points here but still takes its interpolation method below.
    if (!tag.closed) readGridBody(in, *grid);
    if (const std::string* method = attribute(tag, "interpolationMethod")) {
        grid->setInterpolationMethod(*method);
    }
}

}  // namespace ostrel
