// Where a year falls within its decade, the unit of a Tucson line. For years
// from 0 up a decade runs from the year ending in 0 to the one ending in 9;
// for negative years it runs from the multiple of 10 up nine years later
// (-1920 .. -1911), so -1923 stands in the decade -1930 .. -1921.
#pragma once

namespace sylvanex {

// Position of `year` in its decade, 1..10 (1923 -> 4, -1923 -> 8, -1920 -> 1).
inline constexpr int decadeSlot(int year) {
  const int rem = year % 10;  // carries the sign of the year
  if (year >= 0) return rem + 1;
  return rem == 0 ? 1 : 11 + rem;
}

// Years from `year` to the end of its decade, both included: the number of
// values a measurement line starting in `year` holds (1923 -> 7, -1923 -> 3).
inline constexpr int yearsToDecadeEnd(int year) {
  return 11 - decadeSlot(year);
}

}  // namespace sylvanex
