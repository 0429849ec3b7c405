/*
 * Checks the fixed-length text helpers. They remove inner blanks while keeping a string's length,
 * derive an integer format from a padded number, read the leading integer of an answer, and blank,
 * trim and upper-case strings.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace sylvanex {
namespace {

TEST(Text, StringcleanRemovesInnerBlanks) {
  std::string name = "my site_out_vSylvanex_Batch_MWRE.txt";
  name.resize(80, ' ');
  stringclean(name, 80);
  EXPECT_EQ(trimRight(name), "mysite_out_vSylvanex_Batch_MWRE.txt");
  std::string title = "Standard Indices Running Average Correlations";
  title.resize(60, ' ');
  stringclean(title, 60);
  EXPECT_EQ(trimRight(title), "StandardIndicesRunningAverageCorrelations");
  // The cleaned string keeps its full length of 60; the removed blanks reappear as padding at the
  // end.
  EXPECT_EQ(title.size(), 60u);
}

TEST(Text, StringcleanNeverReplacesTheLastCharacter) {
  std::string s = "a bx";
  // Characters shift left over the removed blank, but the last position is not replaced, so "x"
  // ends up in both of the final two places.
  stringclean(s, 4);
  EXPECT_EQ(s, "abxx");
}

TEST(Text, IntfrmAndIntegerAnswers) {
  std::string text = "  50      ";
  // The digits move to the front, and the format's width is their count: "50" gives i2.
  EXPECT_EQ(intfrm(text), "(i2)");
  EXPECT_EQ(text.substr(0, 2), "50");
  struct Case {
    const char* answer;
    std::optional<long long> value;
  } cases[] = {{"50", 50}, {"  -10", -10},       {"05", 5}, {"x", std::nullopt}, {"", std::nullopt},
               {"1 2", 1}, {"12x", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(answerToInt(c.answer), c.value) << c.answer;
}

TEST(Text, BlankAndTrim) {
  std::string s = "abc";
  // The old contents are discarded and the string becomes exactly the given number of blanks.
  blank(s, 5);
  EXPECT_EQ(s, "     ");
  EXPECT_EQ(trim("  a b \t"), "a b");
  EXPECT_EQ(toUpper("Iter x"), "ITER X");
}

}  // namespace
}  // namespace sylvanex
