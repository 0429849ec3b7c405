// Data sets at the edges of the method, run end to end: a data set from
// which no chronology can be formed is skipped, with its reason on the
// console and in its log, and the list goes on.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Tucson ring widths of `series` trees that did not grow: 40 rings of 0
// from 1900.
std::string treesThatDidNotGrow(int series) {
  std::string text =
      "ZERO01 1 Trees that did not grow\nZERO01 2\nZERO01 3 Ring widths in thousandths\n";
  for (int i = 1; i <= series; ++i) {
    const std::string id = "ZER000" + std::to_string(i);
    for (int decade = 1900; decade < 1940; decade += 10) {
      text += id + " " + std::to_string(decade);
      for (int k = 0; k < 10; ++k) text += "     0";
      text += "\n";
    }
    text += id + " 1940 -9999\n";
  }
  return text;
}

TEST(Edges, ADataSetWithoutChronologyIsSkippedAndTheListGoesOn) {
  Scratch dir;
  dir.synth("--example .");
  dir.write("zero.rwl", treesThatDidNotGrow(4));
  dir.write("run.lst", "zero.rwl\npine.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst").on("Opt <8> is default", "-2", -1);
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;

  // Every regional curve of trees that did not grow is 0: every index 0/0.
  const std::string why =
      "the convergence statistic of signal free iteration 1 is not a number: no chronology "
      "could be formed from the fitted curves (another curve fit option may give one)";
  EXPECT_EQ(result.count("\n Data set skipped: " + why + ".\n"), 1) << result.console;
  std::string upper = why;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string zeroLog = dir.read("zero_out_vSylvanex_Batch_MWRE.txt");
  EXPECT_EQ(count(zeroLog, "\n DATA SET SKIPPED: " + upper + ".\n"), 1) << zeroLog;
  EXPECT_FALSE(dir.exists("zero_crns_col.txt"));
  EXPECT_FALSE(dir.exists("zero_spectra.txt"));

  // The next data set is processed as usual, and only it is in the run-wide
  // chronology files.
  EXPECT_TRUE(result.contains(" Data set number   2 being processed: pine.rwl"));
  EXPECT_TRUE(dir.exists("pine_crns_col.txt"));
  EXPECT_TRUE(result.contains("Normal termination of program"));
  const std::string std = dir.read("STD_Crns.txt");
  EXPECT_EQ(count(std, "PINE01 1 Sylvanex synthetic site"), 1);
  EXPECT_EQ(std.find("Trees that did not grow"), std::string::npos);
}

}  // namespace
}  // namespace sylvanex::e2e
