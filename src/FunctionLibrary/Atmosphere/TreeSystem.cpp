// Direct solution of the hydraulic network of a root system, which is a tree.

#include "FunctionLibrary/Atmosphere/TreeSystem.h"

namespace ostrel {

void TreeSystem::assemble(const std::vector<std::int32_t>& neighbour,
                          const std::vector<double>& edge, const std::vector<double>& diagonal,
                          const std::vector<double>& rhs, std::int32_t collar) {
    const std::size_t n = neighbour.size();
    // Nodes are only ever added, so the same count and collar mean the same tree.
    const bool sameTree = n == neighbour_.size() && collar == collar_;
    neighbour_ = neighbour;
    edge_ = edge;
    collar_ = collar;
    if (!sameTree) order(n);
    eliminate(diagonal, rhs);
}

void TreeSystem::order(std::size_t n) {
    // Order by breadth from the collar, through the lists of each node's tipward neighbours.
    std::vector<std::int32_t> firstChild(n, -1);
    std::vector<std::int32_t> nextSibling(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t p = neighbour_[i];
        if (p < 0) continue;
        nextSibling[i] = firstChild[p];
        firstChild[p] = static_cast<std::int32_t>(i);
    }
    order_.clear();
    order_.reserve(n);
    if (n > 0) order_.push_back(collar_);
    for (std::size_t k = 0; k < order_.size(); ++k) {
        for (std::int32_t c = firstChild[order_[k]]; c >= 0; c = nextSibling[c])
            order_.push_back(c);
    }
}

void TreeSystem::eliminate(const std::vector<double>& diagonal, const std::vector<double>& rhs) {
    // From the tips: node i's equation, divided by its pivot, is folded into its neighbour's.
    pivot_ = diagonal;
    reduced_ = rhs;
    for (std::size_t k = order_.size(); k-- > 1;) {
        const std::int32_t i = order_[k];
        const std::int32_t p = neighbour_[i];
        const double share = edge_[i] / pivot_[i];
        pivot_[p] -= share * edge_[i];
        reduced_[p] += share * reduced_[i];
    }
}

void TreeSystem::solve(double collarTerm, std::vector<double>& x) const {
    x.assign(neighbour_.size(), 0);
    if (order_.empty()) return;
    // Only the collar's right-hand side holds the term, and elimination never carries anything
    // out of the collar's equation, so the term enters at the collar alone.
    x[collar_] = (reduced_[collar_] + collarTerm) / pivot_[collar_];
    for (std::size_t k = 1; k < order_.size(); ++k) {
        const std::int32_t i = order_[k];
        x[i] = (reduced_[i] + edge_[i] * x[neighbour_[i]]) / pivot_[i];
    }
}

}  // namespace ostrel
