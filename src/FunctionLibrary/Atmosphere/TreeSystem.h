#pragma once

#include <cstdint>
#include <vector>

namespace ostrel {

/// The linear system of a root hydraulic network, a tree whose root is the collar. Node i has
/// radial conductance K_i to the soil at head H_i and, unless it is the collar, an axial edge of
/// conductance k_i to its neighbour p(i) towards the collar; the collar is tied through Kc to
/// the collar potential. For every node
///     (K_i + sum of the conductances of its edges [+ Kc]) x_i - sum over its neighbours j of
///     k_ij x_j = K_i H_i [+ Kc psi_c].
/// Eliminating from the tips towards the collar and substituting back solves it exactly in one
/// pass, in time linear in the nodes.
class TreeSystem {
public:
    /// The neighbour of each node (-1 for the collar), the edge conductance of each node (unused
    /// for the collar), the diagonal and the right-hand side. Exactly one node has no neighbour.
    void assemble(const std::vector<std::int32_t>& neighbour, const std::vector<double>& edge,
                  const std::vector<double>& diagonal, const std::vector<double>& rhs,
                  std::int32_t collar);
    /// Solves with `collarTerm` added to the collar's right-hand side.
    void solve(double collarTerm, std::vector<double>& x);

private:
    void order(const std::vector<std::int32_t>& neighbour, std::int32_t collar);
    void eliminate(const std::vector<double>& edge, const std::vector<double>& diagonal,
                   const std::vector<double>& rhs);

    // Everything below is held in elimination order: position 0 is the collar, and every node
    // comes after its neighbour towards the collar.
    std::vector<std::int32_t> node_;    // the node at each position
    std::vector<std::int32_t> parent_;  // the position of its neighbour; -1 for the collar
    std::vector<double> edge_;          // the conductance of the edge to that neighbour
    std::vector<double> pivot_;         // the diagonals after elimination
    std::vector<double> reduced_;       // the right-hand sides after elimination, without the term
    std::vector<double> solution_;
    std::int32_t collar_ = -1;
};

}  // namespace ostrel
