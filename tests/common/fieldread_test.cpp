/*
 * Checks the readers of input fields. Integer and real fields treat blanks as carrying nothing.
 * Real fields take implied decimals and several exponent forms. Fixed columns are cut by a 1-based
 * start and a width, and free-form items are split on blanks, commas and tabs. A refused field
 * reads as false, and an accepted one is dereferenced for its value.
 */
#include "common/fieldread.h"

#include <gtest/gtest.h>

namespace sylvanex {
namespace {

TEST(FieldRead, IntegerFields) {
  EXPECT_EQ(readIntField("  125"), 125);
  EXPECT_EQ(readIntField(" -999"), -999);
  EXPECT_EQ(readIntField("      "), 0);  // an all-blank field reads as 0
  EXPECT_EQ(readIntField(""), 0);
  // Inner blanks are dropped rather than ending the number, so " 1 2 " is read as the digits 1 and
  // 2 together.
  EXPECT_EQ(readIntField(" 1 2 "), 12);  // blanks carry no value
  EXPECT_FALSE(readIntField(" 12a"));
  EXPECT_FALSE(readIntField(" 1.5"));
  EXPECT_FALSE(readIntField("  - "));
  EXPECT_FALSE(readIntField("99999999999999999999999"));
}

TEST(FieldRead, RealFieldsWithImpliedDecimals) {
  // With 3 implied decimals, "1234" becomes 1234 / 10^3 = 1.234; an explicit point as in "1.25"
  // overrides the implied count.
  EXPECT_DOUBLE_EQ(*readRealField("  1234", 3), 1.234);
  EXPECT_DOUBLE_EQ(*readRealField("  1.25", 3), 1.25);
  EXPECT_DOUBLE_EQ(*readRealField(" -0.5 ", 0), -0.5);
  EXPECT_DOUBLE_EQ(*readRealField("1.5E+02", 0), 150.0);
  EXPECT_DOUBLE_EQ(*readRealField("1.5D-1", 0), 0.15);
  // A sign after the digits starts an exponent even with no letter, so "15-1" is 15 × 10^-1 = 1.5.
  EXPECT_DOUBLE_EQ(*readRealField("15-1", 0), 1.5);
  EXPECT_DOUBLE_EQ(*readRealField("    ", 3), 0.0);
  EXPECT_FALSE(readRealField("abc", 0));
  EXPECT_FALSE(readRealField("1.2.3", 0));
  EXPECT_FALSE(readRealField("1e99999", 0));
  // 1e300 is a finite double but exceeds the single-precision maximum of about 3.4e38, so it is
  // refused; the same bound makes -4e38 fail and 3e38 pass below.
  EXPECT_FALSE(readRealField("1e300", 0));  // beyond single precision
  EXPECT_FALSE(parseFreeReal("-4e38"));
  EXPECT_DOUBLE_EQ(*parseFreeReal("3e38"), 3e38);
}

TEST(FieldRead, FieldsBeyondTheLineAreBlank) {
  // The start is 1-based, so column 3 with width 2 gives the 3rd and 4th characters; a field
  // running past the line's end is cut short, and one wholly past it is empty.
  EXPECT_EQ(fieldAt("abcdef", 3, 2), "cd");
  EXPECT_EQ(fieldAt("abcdef", 5, 10), "ef");
  EXPECT_EQ(fieldAt("abc", 9, 4), "");
}

TEST(FieldRead, FreeForm) {
  // Commas, tabs and runs of blanks all separate items, and no empty item is produced between
  // them.
  auto items = freeItems("  YEAR, A1\tB2   c3 ");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], "YEAR");
  EXPECT_EQ(items[3], "c3");
  EXPECT_EQ(firstFreeInt(" 1771  extra"), 1771);
  EXPECT_DOUBLE_EQ(*firstFreeReal("  1.25 "), 1.25);
  EXPECT_FALSE(firstFreeInt("ABC01"));
  EXPECT_FALSE(firstFreeInt(""));
  EXPECT_FALSE(parseFreeReal("*******"));
  EXPECT_DOUBLE_EQ(*parseFreeReal("-9.9"), -9.9);
}

}  // namespace
}  // namespace sylvanex
