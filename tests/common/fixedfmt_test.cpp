/*
 * Checks the fixed-width writers for integer, fixed-point, exponent and text fields, plus column
 * padding. A value that does not fit its width is written as that many asterisks. Values are
 * right-aligned, and the leading zero of a fraction is dropped when it alone keeps the value from
 * fitting.
 */
#include "common/fixedfmt.h"

#include <gtest/gtest.h>

#include <limits>

namespace sylvanex {
namespace {

TEST(FixedFormat, IntegerFieldsAndOverflow) {
  struct Case {
    long long value;
    int width;
    const char* expected;
  } cases[] = {
      {42, 5, "   42"}, {-1923, 6, " -1923"}, {-1923, 5, "-1923"}, {1000, 3, "***"},
      {-10, 2, "**"},   {0, 1, "0"},          {9001, 4, "9001"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtI(c.value, c.width), c.expected) << c.value;
}

TEST(FixedFormat, FixedPointFields) {
  struct Case {
    double value;
    int width, decimals;
    const char* expected;
  } cases[] = {
      {1.25, 8, 3, "   1.250"},      {0.5, 8, 3, "   0.500"},         {-0.5, 8, 3, "  -0.500"},
      {0.5, 4, 3, ".500"},           {-0.5, 5, 3, "-.500"},           {-0.5, 4, 3, "****"},
      {12345.678, 8, 3, "********"}, {9999.9994, 8, 3, "9999.999"},   {0.016667, 9, 5, "  0.01667"},
      {-99.9, 8, 3, " -99.900"},     {1e30, 14, 5, "**************"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtF(c.value, c.width, c.decimals), c.expected) << c.value;
}

TEST(FixedFormat, NonFiniteValuesShowAsAsterisks) {
  EXPECT_EQ(fmtF(std::numeric_limits<double>::infinity(), 8, 3), "********");
  EXPECT_EQ(fmtF(std::numeric_limits<double>::quiet_NaN(), 8, 3), "********");
  EXPECT_EQ(fmtE(std::numeric_limits<double>::infinity(), 17, 10), std::string(17, '*'));
}

// The mantissa is written in [0.1, 1) with a leading "0." and a signed two-digit exponent, so
// 1234.5 becomes 0.12345 × 10^4.
TEST(FixedFormat, ExponentFields) {
  EXPECT_EQ(fmtE(-0.5, 17, 10), "-0.5000000000E+00");
  EXPECT_EQ(fmtE(1234.5, 17, 10), " 0.1234500000E+04");
  EXPECT_EQ(fmtE(0.0, 17, 10), " 0.0000000000E+00");
  EXPECT_EQ(fmtE(1.0e-5, 12, 4), "  0.1000E-04");
  // 9.99996 would be 0.999996E+01, but rounding to four digits gives 1.0000, so the mantissa is
  // renormalized to 0.1000 and the exponent rises to +02.
  EXPECT_EQ(fmtE(9.99996, 10, 4), "0.1000E+02");  // rounding carries into the exponent
  // The shortest form of 1.0 with 4 decimals, "0.1000E+01", needs 10 characters, so width 5
  // overflows.
  EXPECT_EQ(fmtE(1.0, 5, 4), "*****");
}

TEST(FixedFormat, TextAndColumns) {
  EXPECT_EQ(fmtText("abc", 5), "abc  ");
  EXPECT_EQ(fmtText("abcdefghij", 8), "abcdefgh");
  std::string line = " x";
  // padTo pads so that the next character lands in the given 1-based column: column 10 needs 9
  // characters before it.
  padTo(line, 10);
  EXPECT_EQ(line.size(), 9u);
  line += "Y";
  EXPECT_EQ(line.find('Y'), 9u);  // column 10
  // A line already past the column is left unchanged; padTo never shortens it.
  padTo(line, 3);
  EXPECT_EQ(line.size(), 10u);
}

}  // namespace
}  // namespace sylvanex
