#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ostrel {

/// A read-only view of a square matrix in compressed rows, with the kernels that the solvers run.
/// Each row sum starts from zero and runs in the stored column order. The matrices keep their row
/// starts in 64 bits; a solver may read them from a narrower copy.
template <class Column, class Start = std::size_t>
struct FlatRows {
    static_assert(std::is_same_v<std::size_t, std::uint64_t>, "row starts are 64 bits wide");

    const Start* starts;
    const Column* columns;
    const double* values;
    std::size_t rows;

    double rowTimes(std::size_t i, const double* x) const {
        double sum = 0.0;
        for (std::size_t k = starts[i]; k < starts[i + 1]; ++k) sum += values[k] * x[columns[k]];
        return sum;
    }

    /// y = A x.
    void multiply(const double* x, double* y) const {
        for (std::size_t i = 0; i < rows; ++i) y[i] = rowTimes(i, x);
    }

    /// y = A x, and returns y·w.
    double multiplyDot(const double* x, double* y, const double* w) const {
        double dot = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            y[i] = rowTimes(i, x);
            dot += y[i] * w[i];
        }
        return dot;
    }

    /// y = A x; yy = y·y, and returns y·w.
    double multiplyDots(const double* x, double* y, const double* w, double& yy) const {
        double dot = 0.0;
        yy = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            y[i] = rowTimes(i, x);
            yy += y[i] * y[i];
            dot += y[i] * w[i];
        }
        return dot;
    }

    /// r = b - A x.
    void residual(const double* b, const double* x, double* r) const {
        for (std::size_t i = 0; i < rows; ++i) r[i] = b[i] - rowTimes(i, x);
    }
};

}  // namespace ostrel
