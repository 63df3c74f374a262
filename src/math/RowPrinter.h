#pragma once

#include <ostream>

#include "math/CompressedRows.h"

namespace ostrel {

inline void endLine(std::ostream& out) { out << std::endl; }
template <class Out>
void endLine(Out& out) {
    out << '\n';
}

/// Writes "i: " and then "(j) = value\t" for each entry, one line per row.
template <class Out>
void printRows(const CompressedRows& rows, Out& out) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out << i << ": ";
        for (const auto [column, value] : rows.row(i))
            out << "(" << column << ") = " << value << "\t";
        endLine(out);
    }
}

}  // namespace ostrel
