#pragma once

#include <string_view>

namespace ostrel::soil {

/// Watches the relative balance errors that a soil model writes to its balance file, and warns
/// once per run for each of water and solute when one passes what the soil models give in
/// normal use. It changes no result: a soil that loses mass still runs, but not in silence.
class BalanceWatch {
public:
    /// A relative balance error (%) above this is more than numerical noise: the soil columns
    /// and storms of the verification close within 2 %.
    static constexpr double threshold = 5;  // %

    /// `model` names the soil model in the warning; t is in days. A figure that is not a number
    /// is passed over.
    void check(std::string_view model, std::string_view balance, double percent, double t);

private:
    bool waterWarned_ = false;
    bool soluteWarned_ = false;
};

}  // namespace ostrel::soil
