// Direct solution of the hydraulic network of a root system, which is a tree.

#include "FunctionLibrary/Atmosphere/TreeSystem.h"

#include <algorithm>
#include <cstddef>

namespace ostrel {

void TreeSystem::assemble(const std::vector<std::int32_t>& neighbour,
                          const std::vector<double>& edge, const std::vector<double>& diagonal,
                          const std::vector<double>& rhs, std::int32_t collar) {
    const std::size_t n = neighbour.size();
    // Nodes are only ever added, so the same count and collar mean the same tree.
    if (n != node_.size() || collar != collar_) order(neighbour, collar);
    eliminate(edge, diagonal, rhs);
}

void TreeSystem::order(const std::vector<std::int32_t>& neighbour, std::int32_t collar) {
    // Depth first from the collar: a root's nodes follow one another, so each node's neighbour
    // is mostly the one just before it and both passes run through memory in order.
    const std::size_t n = neighbour.size();
    std::vector<std::int32_t> firstChild(n, -1);
    std::vector<std::int32_t> nextSibling(n, -1);
    for (std::size_t i = n; i-- > 0;) {
        const std::int32_t p = neighbour[i];
        if (p < 0) continue;
        nextSibling[i] = firstChild[p];
        firstChild[p] = static_cast<std::int32_t>(i);
    }
    collar_ = collar;
    node_.clear();
    parent_.clear();
    node_.reserve(n);
    parent_.reserve(n);
    if (n == 0) return;
    std::vector<std::int32_t> position(n, -1);
    std::vector<std::int32_t> stack{collar};
    while (!stack.empty()) {
        const std::int32_t i = stack.back();
        stack.pop_back();
        position[i] = static_cast<std::int32_t>(node_.size());
        node_.push_back(i);
        parent_.push_back(neighbour[i] < 0 ? -1 : position[neighbour[i]]);
        // Pushed in reverse, so that the lowest-numbered neighbour, the next node along the
        // same root, comes out first.
        const std::size_t mark = stack.size();
        for (std::int32_t c = firstChild[i]; c >= 0; c = nextSibling[c]) stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

void TreeSystem::eliminate(const std::vector<double>& edge, const std::vector<double>& diagonal,
                           const std::vector<double>& rhs) {
    const std::size_t n = node_.size();
    edge_.resize(n);
    pivot_.resize(n);
    reduced_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t i = node_[k];
        edge_[k] = parent_[k] < 0 ? 0 : edge[i];
        pivot_[k] = diagonal[i];
        reduced_[k] = rhs[i];
    }
    // From the tips: each node's equation, divided by its pivot, is folded into its neighbour's.
    for (std::size_t k = n; k-- > 1;) {
        const std::int32_t p = parent_[k];
        const double share = edge_[k] / pivot_[k];
        pivot_[p] -= share * edge_[k];
        reduced_[p] += share * reduced_[k];
    }
}

void TreeSystem::solve(double collarTerm, std::vector<double>& x) {
    const std::size_t n = node_.size();
    x.assign(n, 0);
    if (n == 0) return;
    solution_.resize(n);
    // Only the collar's right-hand side holds the term, and elimination never carries anything
    // out of the collar's equation, so the term enters at the collar alone.
    solution_[0] = (reduced_[0] + collarTerm) / pivot_[0];
    for (std::size_t k = 1; k < n; ++k) {
        solution_[k] = (reduced_[k] + edge_[k] * solution_[parent_[k]]) / pivot_[k];
    }
    for (std::size_t k = 0; k < n; ++k) x[node_[k]] = solution_[k];
}

}  // namespace ostrel
