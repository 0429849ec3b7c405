// Fixed-column number formatting, the one place every writer of the program
// formats numbers. Each function returns exactly `width` characters, right
// aligned; a value that does not fit its field (or is not a finite number)
// comes out as `width` asterisks, as a fixed-column layout shows an overflow.
#pragma once

#include <string>
#include <string_view>

namespace sylvanex {

// Integer field of `width` columns.
std::string fmtI(long long value, int width);
// The same field appended to `line` (for writers that build long lines).
void appendI(std::string& line, long long value, int width);
// Fixed-point field of `width` columns with `decimals` decimals. A value
// below 1 in magnitude gets its leading "0" when there is room for it.
std::string fmtF(double value, int width, int decimals);
// Exponent field: sign, "0.", `decimals` digits, "E", sign and two digits
// (the exponent letter is dropped for three-digit exponents).
std::string fmtE(double value, int width, int decimals);
// Text left aligned in `width` columns, cut when longer.
std::string fmtText(std::string_view text, int width);
// Appends blanks to `line` so that the next character lands on `column`
// (1-based). A line that already reaches that column is left as it is.
void padTo(std::string& line, int column);

}  // namespace sylvanex
