/*
 * Solves sparse linear systems on the node pattern of a tetrahedral grid by a preconditioned
 * iteration. iadmake has to run first, because the factorisation, the triangular solves and the
 * matrix product all find their entries through the pattern it builds with insert and find. ilu
 * then turns a matrix's values into an approximate factor of the same layout, so one value index
 * serves both arrays. orthomin takes matrix and factor together, and in each iteration applies the
 * factor through lusolv and the matrix through matm2 until a limit is met or the iterations run
 * out.
 */
#include "FunctionLibrary/SoilModule/Zududer/Solver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "FunctionLibrary/SoilModule/Zududer/FixedFields.h"
#include "tools/Messages.h"
#include "tools/OutputFile.h"

namespace ostrel::zududer {

// Keeps the row ascending and free of duplicates: with columns 2, 5, 9, entering 7 moves 9 up one
// place and returns 2, while entering 5 changes nothing and returns 1. A returned position holds
// only until a smaller column enters the row. Call it only while every row still has its full
// capacity, since in a closed-up pattern the shift would run into the next row.
std::size_t insert(RowPattern& p, std::size_t i, std::size_t j) {
    const std::size_t n = p.iadn[i];
    std::size_t k = 0;
    while (k < n && p.iad[p.at(i, k)] < j) ++k;
    if (k < n && p.iad[p.at(i, k)] == j) return k;
    if (n == RowPattern::rowCapacity)
        msg::error("ERROR IN IADMAKE: NODE " + integerField(static_cast<std::int64_t>(i + 1), 5) +
                   " HAS > " + integerField(RowPattern::rowCapacity, 5) + " ADJACENCIES");
    // Runs from the end downwards, so that no column is overwritten before it has been moved.
    for (std::size_t m = n; m > k; --m) p.iad[p.at(i, m)] = p.iad[p.at(i, m - 1)];
    p.iad[p.at(i, k)] = static_cast<std::uint32_t>(j);
    p.iadn[i] = static_cast<std::uint8_t>(n + 1);
    return k;
}

long find(const RowPattern& p, std::size_t i, std::size_t j) {
    for (std::size_t k = 0; k < p.iadn[i]; ++k) {
        // The row ascends, so the first column not below j settles the answer.
        if (p.iad[p.at(i, k)] < j) continue;
        return p.iad[p.at(i, k)] == j ? static_cast<long>(k) : -1;
    }
    return -1;
}

void iadmake(const soil::SoilGrid& grid, RowPattern& p) {
    p.rows = grid.numNodes;
    p.iad.assign(p.rows * RowPattern::rowCapacity, 0);
    p.rowStart.resize(p.rows + 1);
    // Provisional starts, 20 places apart, which at() needs while insert fills the rows.
    for (std::size_t n = 0; n <= p.rows; ++n)
        p.rowStart[n] = static_cast<std::uint32_t>(n * RowPattern::rowCapacity);
    p.iadn.assign(p.rows, 0);
    p.iadd.assign(p.rows, 0);
    for (const auto& nodes : grid.tetraNodes)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                if (a != b) insert(p, nodes[a], nodes[b]);
    // The diagonals enter last: a neighbour entered afterwards could shift them and leave iadd
    // pointing at another column. A node in no tetrahedron still gets its diagonal.
    for (std::size_t n = 0; n < p.rows; ++n) p.iadd[n] = static_cast<std::uint8_t>(insert(p, n, n));
    // The rows close up: a row holds about 12 of its 20 places, and every value array on the
    // pattern (the matrix, its factor) would carry the empty ones.
    std::vector<std::uint32_t> columns;
    columns.reserve(p.rows * RowPattern::rowCapacity);
    for (std::size_t n = 0; n < p.rows; ++n) {
        // The old start is computed from the capacity, not read from rowStart, because the
        // previous pass has already overwritten this row's entry with its closed-up start.
        const auto row = p.iad.begin() + static_cast<std::ptrdiff_t>(n * RowPattern::rowCapacity);
        columns.insert(columns.end(), row, row + p.iadn[n]);
        p.rowStart[n + 1] = static_cast<std::uint32_t>(columns.size());
    }
    columns.shrink_to_fit();
    p.iad = std::move(columns);
    // Positions shift while a row fills, so the slots are found once the pattern is complete.
    p.slot.assign(16 * grid.numTetra(), 0);
    for (std::size_t t = 0; t < grid.numTetra(); ++t)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                const auto row = grid.tetraNodes[t][a];
                // Each pair of corners, equal ones included, was entered above, so find does not
                // return -1 here.
                const auto k = static_cast<std::size_t>(find(p, row, grid.tetraNodes[t][b]));
                // For example, tetrahedron 2 with corners 1 and 3 uses slot 32 + 4 + 3 = 39.
                p.slot[16 * t + 4 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b)] =
                    static_cast<std::uint32_t>(p.at(row, k));
            }
}

double du(const RowPattern& p, const std::vector<double>& a1, std::size_t i, std::size_t j) {
    if (i == j) return 1;
    // Only the part right of the diagonal is searched, so a column to the left gives 0 even where
    // the row stores an L value.
    for (std::size_t k = p.iadd[i] + 1u; k < p.iadn[i]; ++k)
        if (p.iad[p.at(i, k)] == j) return a1[p.at(i, k)];
    return 0;
}

namespace {

/// U(r, j) of the factor for the columns j > r of one row r, asked in ascending order: a cursor
/// walks the sorted upper part of row r once, where du would search it afresh at every call.
class UpperCursor {
public:
    UpperCursor() = default;
    UpperCursor(const RowPattern& p, std::size_t r)
        : at_(p.at(r, p.iadd[r] + 1u)), end_(p.at(r, p.iadn[r])) {}
    // Columns must not descend between calls, as the cursor does not go back. A match leaves it in
    // place, and a column missing from the row gives 0.
    double next(const RowPattern& p, const std::vector<double>& a1, std::size_t j) {
        while (at_ < end_ && p.iad[at_] < j) ++at_;
        return at_ < end_ && p.iad[at_] == j ? a1[at_] : 0;
    }

private:
    std::size_t at_ = 0, end_ = 0;
};

}  // namespace

// Row i needs the finished U of the earlier rows, so rows go in ascending order. For the rows (4,
// 2) and (2, 3), the first stores 0.25 and 2 * 0.25 = 0.5; the second stores L = 2 and the pivot 3
// - 0.5 * 2 = 2 as 0.5. The matrix and factor must be separate vectors, because a1 is cleared
// while a is still to be read.
void ilu(const RowPattern& p, const std::vector<double>& a, std::vector<double>& a1) {
    a1.assign(a.size(), 0.0);
    std::array<UpperCursor, RowPattern::rowCapacity> upper;
    for (std::size_t i = 0; i < p.rows; ++i) {
        const std::size_t d = p.iadd[i];
        auto c = [&](std::size_t k) { return p.iad[p.at(i, k)]; };
        // The columns of row i ascend, so each earlier row's U is read in ascending columns.
        for (std::size_t m = 0; m < d; ++m) upper[m] = UpperCursor(p, c(m));
        for (std::size_t k = 0; k < d; ++k) {
            double v = a[p.at(i, k)];
            for (std::size_t m = 0; m < k; ++m) v -= upper[m].next(p, a1, c(k)) * a1[p.at(i, m)];
            a1[p.at(i, k)] = v;
        }
        // The pivot must come between the two column loops: it needs all of the row's L, the U
        // values after it are divided by it, and column i falls in the cursors' ascending order.
        double pivot = a[p.at(i, d)];
        for (std::size_t m = 0; m < d; ++m) pivot -= upper[m].next(p, a1, i) * a1[p.at(i, m)];
        a1[p.at(i, d)] = 1 / pivot;
        for (std::size_t k = d + 1; k < p.iadn[i]; ++k) {
            double v = a[p.at(i, k)];
            for (std::size_t m = 0; m < d; ++m) v -= upper[m].next(p, a1, c(k)) * a1[p.at(i, m)];
            a1[p.at(i, k)] = v * (1 / pivot);
        }
    }
}

// Works in place, each pass reading entries it has already solved. With the factor of (4, 2), (2,
// 3) and v = (8, 8), the forward pass gives (2, 2) and the backward pass (1, 2).
void lusolv(const RowPattern& p, const std::vector<double>& a1, std::vector<double>& v) {
    for (std::size_t i = 0; i < p.rows; ++i) {
        double s = v[i];
        for (std::size_t k = 0; k < p.iadd[i]; ++k) s -= a1[p.at(i, k)] * v[p.iad[p.at(i, k)]];
        // The diagonal holds the reciprocal of the pivot, hence a product instead of a division.
        v[i] = s * a1[p.at(i, p.iadd[i])];
    }
    for (std::size_t i = p.rows; i-- > 0;) {
        double s = v[i];
        for (std::size_t k = p.iadd[i] + 1u; k < p.iadn[i]; ++k)
            s -= a1[p.at(i, k)] * v[p.iad[p.at(i, k)]];
        // No division here, since U has a unit diagonal.
        v[i] = s;
    }
}

// The result must not share its vector with x, whose entries are still read after the first rows
// are written.
void matm2(const RowPattern& p, const std::vector<double>& a, const std::vector<double>& x,
           std::vector<double>& y) {
    y.resize(p.rows);
    for (std::size_t i = 0; i < p.rows; ++i) {
        double s = 0;
        for (std::size_t k = 0; k < p.iadn[i]; ++k) s += a[p.at(i, k)] * x[p.iad[p.at(i, k)]];
        y[i] = s;
    }
}

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

/// Largest magnitude, passing over values that are not numbers (all of them: not a number).
double largest(const std::vector<double>& v) {
    // Starting from not-a-number lets the first real number take over: (NaN, -3, 2) gives 3.
    double m = NAN;
    for (double x : v)
        if (!std::isnan(x)) m = std::isnan(m) ? std::abs(x) : std::max(m, std::abs(x));
    return m;
}

/// The work vectors of one solve.
struct OrthominWork {
    std::vector<double> vrv, res, rq, qq;
    // Stored search directions and, at the same index, the matrix times each of them.
    std::vector<std::vector<double>> qi, rqi;
    // The squared length of each rqi vector, filled only when north is above 0.
    std::vector<double> rqidot;
};

[[noreturn]] void fail(std::size_t maxit, double resmax, double xratio, double dxnorm,
                       OutputFile* runInfo) {
    const std::string it = integerField(static_cast<std::int64_t>(maxit), 5);
    if (runInfo) {
        OutputFile& os = *runInfo;
        os << "\n\n\n     ORTHOMIN TERMINATES -- TOO MANY ITERATIONS\n";
        os << "        MAXIT  = " << it << '\n';
        os << "        RESMAX = " << exponentField(resmax, 12, 4) << '\n';
        os << "        XRATIO = " << exponentField(xratio, 12, 4) << '\n';
        os << "        DXNORM = " << exponentField(dxnorm, 12, 4) << '\n';
        // Flushed first, because the error below ends the run.
        os.flush();
    }
    // The text fills a record of 300 characters, trailing blanks included.
    std::string text = "Zududer::orthomin: too many iterations MAXIT = " + it +
                       " RESMAX = " + exponentField(resmax, 12, 4) +
                       " XRATIO = " + exponentField(xratio, 12, 4) +
                       " DXNORM = " + exponentField(dxnorm, 12, 4);
    text.resize(std::max<std::size_t>(text.size(), 300), ' ');
    msg::error(text);
}

}  // namespace

void orthomin(const RowPattern& p, const std::vector<double>& a, std::vector<double>& x,
              const std::vector<double>& b, const std::vector<double>& a1, Orthomin& w,
              OutputFile* runInfo) {
    const std::size_t n = p.rows;
    w.iterations = 0;
    if (n == 0) return;
    // Made for each solve: held between the steps, they would be room that no step uses.
    OrthominWork work;
    work.res.resize(n);
    matm2(p, a, x, work.res);
    for (std::size_t i = 0; i < n; ++i) work.res[i] = b[i] - work.res[i];
    // A right-hand side of practically zero is taken as the solution itself, which discards the
    // start value.
    if (std::all_of(b.begin(), b.begin() + static_cast<long>(n),
                    [](double v) { return std::abs(v) <= 1e-300; })) {
        std::copy(b.begin(), b.begin() + static_cast<long>(n), x.begin());
        return;
    }
    double resmax = largest(work.res), xratio = NAN, dxnorm = NAN;
    if (w.maxit < 1) fail(w.maxit, resmax, xratio, dxnorm, runInfo);
    // A start that solves the system exactly has nothing left to reduce (0/0 below).
    if (resmax == 0) return;
    // Conjugate gradients also need one place, for the previous direction.
    const std::size_t directions = std::max<std::size_t>(w.north, 1);
    work.qi.assign(directions, std::vector<double>(n));
    work.rqi.assign(directions, std::vector<double>(n));
    work.rqidot.assign(directions, 0.0);
    work.vrv.resize(n);
    work.qq.resize(n);
    work.rq.resize(n);
    std::size_t k = 0;
    double rhoOld = 0;
    for (std::size_t it = 1; it <= w.maxit; ++it) {
        w.iterations = it;
        work.vrv = work.res;
        lusolv(p, a1, work.vrv);
        work.qq = work.vrv;
        matm2(p, a, work.qq, work.vrv);  // A z
        work.rq = work.vrv;
        double omega = 0, s = 0;
        if (w.north == 0) {
            const double rho = dot(work.res, work.qq);
            // The first iteration has no previous direction and goes along the preconditioned
            // residual alone.
            if (k > 0) {
                const double beta = rho / rhoOld;
                for (std::size_t i = 0; i < n; ++i) {
                    work.qq[i] += beta * work.qi[0][i];
                    // The same combination applied to the products yields the matrix times the new
                    // direction without a second matm2.
                    work.rq[i] += beta * work.rqi[0][i];
                }
            }
            omega = rho / dot(work.qq, work.rq);
            rhoOld = rho;
        } else {
            for (std::size_t j = 0; j < k; ++j) {
                // Removes from the new product its part along each stored product, which makes
                // them mutually orthogonal. The matching change to qq keeps rq equal to the matrix
                // times qq.
                const double alpha = -dot(work.vrv, work.rqi[j]) / work.rqidot[j];
                for (std::size_t i = 0; i < n; ++i) {
                    work.qq[i] += alpha * work.qi[j][i];
                    work.rq[i] += alpha * work.rqi[j][i];
                }
            }
            s = dot(work.rq, work.rq);
            // This step length makes the remaining residual as short as possible along the
            // direction.
            omega = dot(work.res, work.rq) / s;
        }
        ++k;
        // Full storage starts over: with north = 4 the fifth direction is still made orthogonal to
        // all four, then goes into the first place, and the sixth sees only that one. With north =
        // 0 the index stays at 1.
        if (k > w.north) k = 1;
        work.qi[k - 1] = work.qq;
        work.rqi[k - 1] = work.rq;
        if (w.north > 0) work.rqidot[k - 1] = s;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] += omega * work.qq[i];
            // The residual is updated along with x, not recomputed from b.
            work.res[i] -= omega * work.rq[i];
        }
        resmax = largest(work.res);
        dxnorm = std::abs(omega) * largest(work.qq);
        xratio = dxnorm / largest(x);
        // Meeting one limit is enough. A measure that is not a number compares false and so does
        // not count as met.
        if (resmax < w.ecnvrg || xratio < w.rcnvrg || dxnorm < w.acnvrg) {
            if (it > 100) msg::warning("Orthomin: needing more than 100 iterations", 0);
            return;
        }
    }
    fail(w.maxit, resmax, xratio, dxnorm, runInfo);
}

}  // namespace ostrel::zududer
