/*
 * Issues the warning for a balance error above the threshold and remembers in two flags that it
 * did, so that later steps stay quiet for that balance. The flags live in the object, so one
 * object has to serve the whole run.
 */
#include "FunctionLibrary/SoilModule/kernels/BalanceWatch.h"

#include <string>

#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::soil {

void BalanceWatch::check(std::string_view model, std::string_view balance, double percent,
                         double t) {
    // A reference, so that setting it below changes the member. Any name other than "water" uses
    // the solute flag.
    bool& warned = balance == "water" ? waterWarned_ : soluteWarned_;
    if (warned || !(percent > threshold)) return;
    warned = true;
    msg::warning(std::string(model) + ": the " + std::string(balance) + " balance error is " +
                     convertToString(percent) + " % at time " + convertToString(t) +
                     " day, above " + convertToString(threshold) +
                     " %: the soil does not keep its " + std::string(balance) +
                     "; check its parameters, its grid and its time steps",
                 0);
}

}  // namespace ostrel::soil
