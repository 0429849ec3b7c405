// The lines a question of the dialogue writes when it refuses an answer and
// asks again: what was typed and why it is refused, then what it takes.
//
//    Not accepted: "7x" is not a whole number.
//    Enter the spline in years: 10 or more, or -10 or less for a percentage.
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"

namespace sylvanex {

// `why` completes "is ..." after the quoted answer ("not a whole number");
// an empty answer is said to be nothing typed. `takes` is the second line.
void refuseAnswer(Console& con, std::string_view answer, std::string_view why,
                  std::string_view takes);

// What the menus of additional spline stabilization take.
std::string stabilizationTakes();

// Why a text that should be a whole number is refused: "not a whole number",
// or "too large" for digits beyond the range of one.
std::string_view notAWholeNumber(std::string_view answer);

}  // namespace sylvanex
