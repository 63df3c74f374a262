#pragma once

#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

namespace ostrel {
class OstrelBase;

/// The grid of the class-based soil model: the box of "environment/dimensions", widened by 1 cm
/// on each horizontal side and 1 cm below (not above), cut into cells whose first split is code
/// 2, with corner weights 5/8 and 1/8. Mesh z is the model's vertical y; mesh y is model z.
class Mesh {
public:
    explicit Mesh(OstrelBase& anyObject);
    soil::SoilGrid grid;
    /// -1 everywhere without a round pot; else 1 outside the pot's circle and 0 inside.
    std::vector<int> potmask;
    std::vector<int> Kode;
    std::array<double, 4> SWidth{};
};

}  // namespace ostrel
