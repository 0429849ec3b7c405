/*
 * Builds the two lines a question writes before it asks again, and the texts that fill them for
 * the stabilization menus and for whole numbers.
 */
#include "driver/refusal.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/limits.h"
#include "common/text.h"

namespace sylvanex {

void refuseAnswer(Console& con, std::string_view answer, std::string_view why,
                  std::string_view takes) {
  // Trimmed so that an answer of blanks alone is reported as nothing typed.
  const std::string_view typed = trim(answer);
  con.say(typed.empty()
              ? "Not accepted: nothing was typed."
              : "Not accepted: \"" + std::string(typed) + "\" is " + std::string(why) + ".");
  con.say(takes);
}

std::string stabilizationTakes() {
  return "Enter 0 (none), 1 (age-dependent), 10 to " + std::to_string(kMaxYears) +
         " (years) or -10 to -100 (percent)";
}

std::string_view notAWholeNumber(std::string_view answer) {
  std::string_view t = trim(answer);
  // One leading sign is allowed, so "-99999999999" still counts as digits, while "7x" fails the
  // digit test.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  // An answer of digits only is refused here just because it does not fit, so it is called too
  // large.
  return digits ? "too large" : "not a whole number";
}

}  // namespace sylvanex
