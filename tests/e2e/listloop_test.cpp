// The batch list loop, driven end to end with every question answered by
// RETURN (the defaults).
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// The tag is spliced into every per-data-set log name, so logName("a") gives
// "a_out_vSylvanex_Batch_MWRE.txt".
const char* kTag = "Sylvanex_Batch_MWRE";

// Gives the log name of a data set from its stem. The tests below expect "a.rwl" to give the stem
// "a", "a.b.rwl" to give "a" and "my site.rwl" to give "mysite".
std::string logName(const std::string& stem) {
  return stem + "_out_v" + kTag + ".txt";
}

// Names the list file at the question about the list file, then presses RETURN `returns` times, so
// every later question takes its default. A smaller count can be passed for a run that stops at
// its first data set.
Script defaults(const std::string& listFile, int returns = 4000) {
  Script script;
  script.answer(listFile, "list file").returns(returns);
  return script;
}

// Two synthetic sites with different seeds, sizes and first years run as one list. The test checks
// the banner, the progress line of each data set, the four run-wide chronology files and the log
// of the first data set.
TEST(ListLoop, BannerRunWideFilesAndTwoDataSets) {
  Scratch dir;
  dir.synth("--series 6 --seed 3 --min-length 80 --max-length 120 a.rwl");
  dir.synth("--series 5 --seed 4 --min-length 60 --max-length 90 --first-year 1800 b.rwl");
  dir.write("two.lst", "a.rwl\nb.rwl\n");
  RunResult result = run(dir, defaults("two.lst"));
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(
      result.contains("*** WARNING: THERE IS NO GAP FILLING CAPACITY IN THIS PROGRAM.  ***"));
  EXPECT_TRUE(result.contains("Max Series: 3001"));
  EXPECT_TRUE(result.contains("Max Years : 9001"));
  EXPECT_TRUE(result.contains(" Signal Free list file opened: two.lst"));
  EXPECT_TRUE(result.contains(" Data set number   1 being processed: a.rwl"));
  EXPECT_TRUE(result.contains(" Data set number   2 being processed: b.rwl"));
  EXPECT_TRUE(result.contains("No missing data flags (negative numbers) encountered. Proceed!"));
  EXPECT_TRUE(result.contains(" Normal termination of program Sylvanex_Sylvanex_Batch_MWRE"));
  for (const char* name : {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"})
    EXPECT_TRUE(dir.exists(name)) << name;
  std::string log = dir.read(logName("a"));
  // rfind at position 0 matches only a prefix, so the log must begin with its title line.
  EXPECT_EQ(log.rfind(" THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE\n", 0), 0u);
  EXPECT_NE(log.find(" DATA TITLE: SYNTH  1 Sylvanex synthetic site SYNTH"), std::string::npos);
  // The label is padded with blanks to 29 characters, so the count starts at column 30,
  // right-aligned in six characters ("     6" for six series).
  std::string summary = " TOTAL SERIES READ IN:";
  summary.resize(29, ' ');
  EXPECT_NE(log.find(summary + "     6"), std::string::npos) << log;
  EXPECT_NE(log.find("  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS"), std::string::npos);
  // The second data set gets its own log under its own stem.
  EXPECT_TRUE(dir.exists(logName("b")));
}

TEST(ListLoop, SummaryColumns) {
  Scratch dir;
  // S1 has ten values from 1990 and one more in 2000 before its 999, so it ends in 2000. S2's five
  // values before -9999 cover 1995 to 1999, inside the span of S1.
  dir.write("s.rwl",
            "S1      1990   100   110   120   130   140   150   160   170   180   190\n"
            "S1      2000   100   999\n"
            "S2      1995   100   100   100   100   100   -9999\n");
  dir.write("s.lst", "s.rwl\n");
  RunResult result = run(dir, defaults("s.lst"));
  EXPECT_EQ(result.status, 0) << result.console;
  // Two series, 1990 to 2000, 11 years; the numbers start at column 30.
  std::string expected = " Total series read in:";
  expected.resize(29, ' ');
  expected += "     2  1990  2000    11";
  EXPECT_TRUE(result.contains(expected)) << result.console;
  // The column header carries the same 29 leading blanks, so its four names sit over the numbers
  // of the summary line.
  std::string header(29, ' ');
  header += "    NS   IFY   ILY   NYR";
  EXPECT_TRUE(result.contains(header));
}

TEST(ListLoop, StemsWithBlanksAndDots) {
  Scratch dir;
  // The name with a blank is quoted so that synth takes it as one argument.
  dir.synth("--series 4 --min-length 60 --max-length 70 'my site.rwl'");
  dir.synth("--series 4 --min-length 60 --max-length 70 a.b.rwl");
  // The trailing empty line of the list must not count as a data set; the run still ends with
  // status 0.
  dir.write("list.lst", "my site.rwl\na.b.rwl\n\n");
  RunResult result = run(dir, defaults("list.lst"));
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(dir.exists(logName("mysite")));
  EXPECT_TRUE(dir.exists(logName("a")));
}

// The -1 of G1 in 1993 is a negative value. It counts as missing and stops the run with status 1
// before the second list line is read.
TEST(ListLoop, MissingValuesStopTheRun) {
  Scratch dir;
  dir.write("gap.rwl",
            "G1      1990   100   110   120    -1   140   150   160   170   180   190\n"
            "G1      2000   100   999\n");
  dir.write("gap.lst", "gap.rwl\nnever.rwl\n");
  RunResult result = run(dir, defaults("gap.lst"));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.contains(" Series G1       has   1 missing (negative) values"));
  EXPECT_TRUE(result.contains(" Missing (negative) values encountered:         1"));
  EXPECT_TRUE(result.contains("Abnormal termination of program Sylvanex_ Sylvanex_Batch_MWRE"));
  // never.rwl is never created, and the console must not name it at all: the loop stopped at the
  // first data set.
  EXPECT_FALSE(result.contains("never.rwl"));
  // No data set was finished: no run-wide file was begun.
  EXPECT_FALSE(dir.exists("STD_Crns.txt"));
  EXPECT_FALSE(dir.exists("STD_Crns.txt.part"));
}

// A width of 0 in 1990 must not be counted as missing: only negative numbers are.
TEST(ListLoop, ZeroWidthIsNotMissing) {
  Scratch dir;
  dir.write("z.rwl", "Z1      1990     0   110   120   999\n");
  dir.write("z.lst", "z.rwl\n");
  RunResult result = run(dir, defaults("z.lst"));
  EXPECT_TRUE(result.contains("No missing data flags (negative numbers) encountered. Proceed!"));
}

// The first data set finishes and keeps its log. The absence of the second file then stops the run
// with status 1.
TEST(ListLoop, DataFileThatDoesNotExistStops) {
  Scratch dir;
  dir.synth("--series 4 --min-length 60 --max-length 70 ok.rwl");
  dir.write("l.lst", "ok.rwl\nnothere.rwl\n");
  RunResult result = run(dir, defaults("l.lst"));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.contains(" WTF! Error opening data file: nothere.rwl"));
  EXPECT_TRUE(dir.exists(logName("ok")));
}

TEST(ListLoop, AFolderIsNotADataFile) {
  Scratch dir;
  // A directory that carries a data file's name is refused with the same message as a file that
  // does not exist.
  std::filesystem::create_directory(dir / "folder.rwl");
  dir.write("l.lst", "folder.rwl\n");
  RunResult result = run(dir, defaults("l.lst"));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.contains(" WTF! Error opening data file: folder.rwl"));
}

TEST(ListLoop, ListFileAskedAgainUntilFound) {
  Scratch dir;
  dir.write("empty.lst", "");
  RunResult result =
      run(dir, Script().answer("nope.lst").answer("").answer("empty.lst").returns(3));
  EXPECT_EQ(result.status, 1);  // a list of no data set has no results
  EXPECT_TRUE(result.contains(" Signal Free list file not found: nope.lst"));
  EXPECT_TRUE(result.contains(" The list file empty.lst names no data file."));
}

// With no input at all, the first question meets end of input. The run ends with status 2, apart
// from the status 1 of a failed data set.
TEST(ListLoop, EndOfInputAtTheFirstQuestion) {
  Scratch dir;
  RunResult result = run(dir, "");
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.contains("End of input"));
}

TEST(ListLoop, FileBeyondTheLimitsStopsWithAMessage) {
  Scratch dir;
  // 3002 series is one more than the "Max Series: 3001" of the banner. Ten RETURNs are enough,
  // since the run stops at this first data set.
  dir.synth("--series 3002 --min-length 20 --max-length 20 --spread 0 big.rwl");
  dir.write("big.lst", "big.rwl\n");
  RunResult result = run(dir, defaults("big.lst", 10));
  EXPECT_EQ(result.status, 1);
  // The refusal must name both the file and the limit it passes.
  EXPECT_TRUE(result.contains("big.rwl")) << result.console;
  EXPECT_TRUE(result.contains("3001"));
}

}  // namespace
}  // namespace sylvanex::e2e

namespace sylvanex::e2e {
namespace {

TEST(ListLoop, SeriesLeavingAGapBetweenThemSkipTheDataSet) {
  Scratch dir;
  // A1 holds 1900 to 1909 and one value in 1910; B1 starts in 1915. So the years 1911 to 1914 have
  // no series at all.
  dir.write("gap.rwl",
            "A1      1900   100   110   120   130   140   150   160   170   180   190\n"
            "A1      1910   100   999\n"
            "B1      1915   100   100   100   100   100   999\n");
  dir.synth("--series 5 --min-length 60 --max-length 70 ok.rwl");
  dir.write("l.lst", "gap.rwl\nok.rwl\n");
  // Only the question about the list file name is given an answer here.
  Conversation talk;
  talk.on("Signal Free list file name", "l.lst");
  RunResult result = talk.run(dir);
  // A data set skipped for a gap does not stop the run: the status is 0 and the next data set is
  // processed.
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(result.contains(
      " Data set skipped: no series covers the years 1911 to 1914 of gap.rwl; series "
      "ending before them: A1; series starting after them: B1."));
  EXPECT_TRUE(result.contains("Data set number   2 being processed: ok.rwl"));
  // The skipped set writes no table of its own, while the next set writes its table.
  EXPECT_TRUE(dir.exists("ok_crns_col.txt"));
  EXPECT_FALSE(dir.exists("gap_crns_col.txt"));
}

}  // namespace
}  // namespace sylvanex::e2e
