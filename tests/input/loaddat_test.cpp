/*
 * Tests loaddat, which asks on a console for the format of a data file and then reads it, and
 * readDataFile, which takes those answers as a ReadAnswers value and reports through a ReadReport.
 * The first group runs loaddat through a ScriptedConsole: the answers string supplies the menu
 * choice and each later answer, one per line. These tests check the series, the title lines,
 * readerr and the console text. Their files are written with trrwWriteMeasurements and
 * trrwWriteChronology or spelled out inline. The second group records what readDataFile says and
 * checks values, warnings, refusals and every limit, both at the limit and one past it.
 */
#include "input/loaddat.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/fatal.h"
#include "input/tucson.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScriptedConsole;

// Holds what one loaddat run leaves behind: the result, the whole console text, and the warnings
// the ConsoleReport passed on.
struct Loaded {
  LoadResult result;
  std::string console;
  std::vector<std::string> warnings;  // as the data set's log receives them
  bool shows(const std::string& s) const { return console.find(s) != std::string::npos; }
};

// Each call builds a fresh console and stream, so no two runs share state. The answers are console
// input lines in order, so "3\n0\n" picks the single-column format and then skips no header lines.
Loaded load(const std::string& answers, const std::string& file,
            const std::string& name = "data.rwl") {
  ScriptedConsole session(answers);
  std::istringstream in(file);
  Loaded loaded;
  ConsoleReport report(session.con);
  loaded.result = loaddat(session.con, in, name, report);
  loaded.console = session.text();
  loaded.warnings = report.warnings();
  return loaded;
}

// Returns the FatalStop a run throws. A run that returns normally is a test failure and yields an
// empty stop with kNormal status, so the caller's status check fails too.
FatalStop loadStops(const std::string& answers, const std::string& file,
                    const std::string& name = "data.rwl") {
  try {
    load(answers, file, name);
  } catch (const FatalStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "the run did not stop";
  return FatalStop({}, ExitStatus::kNormal);
}

// The lines are joined with newlines so a test can look for the file's name or a number anywhere
// in the stop.
std::string allLines(const FatalStop& stop) {
  std::string out;
  for (const auto& l : stop.lines()) out += l + "\n";
  return out;
}

// Two series as this program's Tucson writer puts them: TREE01 from 1923 with three values and
// TREE02 from 1920 with twelve, spanning 1920 to 1931 together.
std::string ringWidths() {
  std::ostringstream out;
  trrwWriteMeasurements(out, "TREE01", 1923, std::vector<float>{1.25f, 1.5f, 0.75f}, "");
  trrwWriteMeasurements(out, "TREE02", 1920, std::vector<float>(12, 2.0f), "");
  return out.str();
}

// The expected title line for an absent header line: the text blank-padded to 58 characters, then
// the same text again, the whole padded to 100.
std::string missingTitle(const std::string& which) {
  std::string line = which + " itrdb line missing";
  line.resize(58, ' ');
  line += which + " itrdb line missing";
  line.resize(100, ' ');
  return line;
}

TEST(Loaddat, ReturnAtTheMenuReadsATucsonRingWidthFile) {
  // An empty answer takes the menu's default, option 1, raw ring widths in the Tucson decade
  // layout.
  auto loaded = load("\n", ringWidths());
  const auto& r = loaded.result;
  EXPECT_EQ(r.readerr, 0);
  ASSERT_EQ(r.series.size(), 2u);
  // Identifiers come back blank-padded to 8 characters.
  EXPECT_EQ(r.series[0].id, "TREE01  ");
  EXPECT_EQ(r.series[0].first, 1923);
  EXPECT_EQ(r.series[0].values, (std::vector<float>{1.25f, 1.5f, 0.75f}));
  EXPECT_EQ(r.series[1].first, 1920);
  EXPECT_EQ(r.series[1].values, std::vector<float>(12, 2.0f));
  // Without header lines every title line says which ITRDB line is missing, twice.
  ASSERT_TRUE(r.hasTitle);
  EXPECT_EQ(r.title[0], missingTitle("1st"));
  EXPECT_EQ(r.title[1], missingTitle("2nd"));
  EXPECT_EQ(r.title[2], missingTitle("3rd"));

  // The menu heading is indented by 18 blanks and underlined by 29 underscores.
  const std::string indent(18, ' ');
  EXPECT_TRUE(loaded.shows("\n" + indent + "__ Input Data Format Menu __\n" + indent +
                           std::string(29, '_') + "\n\n" + indent +
                           "Raw ring-widths (Decade) <[1]>\n"));
  EXPECT_TRUE(loaded.shows(indent + "Hit <RET> for optn 1 LTRR RWL\n"));
  EXPECT_TRUE(loaded.shows(Console::promptLine("Enter a value [0-7], <RET> for [1], or [Q]uit")));
  EXPECT_TRUE(loaded.shows("\n Input data read successfully\n"));

  // The data set's span covers both series: its first year, 1920, comes from TREE02, and it ends
  // at 1920 + 12 - 1 = 1931, 12 years in all.
  DataSet data;
  data.load(r.series, "data.rwl");
  EXPECT_EQ(data.ify(), 1920);
  EXPECT_EQ(data.ily(), 1931);
  EXPECT_EQ(data.nyr(), 12);
}

TEST(Loaddat, HeaderLinesOfATucsonFileAreItsTitle) {
  auto loaded = load("1\n", "SITE   1 Mount Example\nSITE   2 Second line\n" + ringWidths());
  EXPECT_EQ(loaded.result.title[0].substr(0, 22), "SITE   1 Mount Example");
  EXPECT_EQ(loaded.result.title[1].substr(0, 20), "SITE   2 Second line");
  EXPECT_EQ(loaded.result.title[2], missingTitle("3rd"));
  EXPECT_EQ(loaded.result.series.size(), 2u);
}

TEST(Loaddat, ReadsChronologiesWrittenByThisProgram) {
  std::ostringstream file;
  // Three CRN lines fill all three title lines. CRNA is then written with sample counts, and CRNB
  // with an empty count vector.
  file << "CRN    1 Test chronology\nCRN    2 second\nCRN    3 third\n";
  trrwWriteChronology(file, "CRNA", 1925, std::vector<float>{0.9f, 1.1f, 1.05f},
                      std::vector<int>{2, 3, 4}, "stdcrn");
  trrwWriteChronology(file, "CRNB", 1901, std::vector<float>(9, 1.0f), {}, "ssfcrn");
  auto loaded = load("2\n", file.str(), "site.crn");
  const auto& r = loaded.result;
  EXPECT_EQ(r.readerr, 0);
  ASSERT_EQ(r.series.size(), 2u);
  EXPECT_EQ(r.series[0].id, "CRNA    ");
  EXPECT_EQ(r.series[0].first, 1925);
  EXPECT_EQ(r.series[0].values, (std::vector<float>{0.9f, 1.1f, 1.05f}));
  EXPECT_EQ(r.series[1].first, 1901);
  EXPECT_EQ(r.series[1].values, std::vector<float>(9, 1.0f));
  EXPECT_TRUE(r.hasTitle);
  EXPECT_EQ(r.title[0].substr(0, 24), "CRN    1 Test chronology");
}

TEST(Loaddat, SingleColumnFormat) {
  // Each series is an identifier line, a first-year line and then one value a line; the text after
  // the identifier ("extra") is not part of the name.
  const std::string twoSeries = "TREE01\n1771\n0.5\n0.6\n0.7\nTREE02 extra\n1772\n1\n2\n3\n4\n5\n";
  auto loaded = load("3\n0\n", twoSeries, "single.txt");
  const auto& r = loaded.result;
  EXPECT_EQ(r.readerr, 0);
  EXPECT_FALSE(r.hasTitle);
  ASSERT_EQ(r.series.size(), 2u);
  EXPECT_EQ(r.series[0].id, "TREE01  ");
  EXPECT_EQ(r.series[0].first, 1771);
  EXPECT_EQ(r.series[0].values, (std::vector<float>{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(r.series[1].id, "TREE02  ");
  EXPECT_EQ(r.series[1].first, 1772);
  EXPECT_EQ(r.series[1].values.size(), 5u);
  DataSet data;
  data.load(r.series, "single.txt");
  // Last years are the first year plus the count minus one: 1771 + 3 - 1 = 1773 and 1772 + 5 - 1 =
  // 1776.
  EXPECT_EQ(data.iyr[0].last, 1773);
  EXPECT_EQ(data.iyr[1].last, 1776);
  EXPECT_EQ(data.ify(), 1771);
  EXPECT_EQ(data.ily(), 1776);
  EXPECT_EQ(data.nyr(), 6);
  EXPECT_TRUE(loaded.shows("Enter number of file header lines to skip"));

  // Header lines skipped first; blank lines and Windows line ends do no harm.
  auto skipped = load("3\n2\n", "Title of the file\nsecond\r\n\r\n" + twoSeries, "single.txt");
  EXPECT_EQ(skipped.result.series.size(), 2u);

  // A series without values is named and left out.
  auto empty = load("3\n0\n", "TREE01\n1771\nTREE02\n1772\n1\n");
  // TREE01's year is followed at once by the next identifier, so only TREE02, with its single
  // value, is kept.
  ASSERT_EQ(empty.result.series.size(), 1u);
  EXPECT_EQ(empty.result.series[0].id, "TREE02  ");
  EXPECT_TRUE(empty.shows("WARNING: series TREE01 has no values and is left out."));
}

TEST(Loaddat, SingleColumnReadErrors) {
  // The two trailing returns answer the two pauses the failure shows; the error names series 2
  // because "17x2" is not a year.
  auto year = load("3\n0\n\n\n", "TREE01\n1771\n0.5\nTREE02\n17x2\n1\n");
  EXPECT_EQ(year.result.readerr, 1);
  ASSERT_EQ(year.result.series.size(), 1u);  // the series read so far stay
  EXPECT_TRUE(year.shows(
      " Rd1col: Error reading series IYR value\n        Series: TREE02   Number:     2\n"));
  EXPECT_TRUE(year.shows(" Hit return to continue "));
  EXPECT_TRUE(
      year.shows("Input data not read in successfully\n             Hit RETURN to Continue"));

  // The file ends right after the identifier, so the read fails when it looks for the year.
  auto endAtYear = load("3\n0\n\n\n", "TREE01\n");
  EXPECT_EQ(endAtYear.result.readerr, 1);
  EXPECT_TRUE(endAtYear.shows("Rd1col: Error reading series IYR value"));

  // The count 21 takes in the literal's terminating NUL as well, so the identifier line of control
  // bytes is followed by a NUL byte. The error then names series 2 with an empty name.
  auto binaryId = load("3\n0\n\n\n", std::string("TREE01\n1771\n0.5\n\x01\x02\x7f\n", 21));
  EXPECT_EQ(binaryId.result.readerr, 1);
  EXPECT_TRUE(
      binaryId.shows(" Rd1col: Error reading series ID\n        Series:          Number:     2\n"));
}

// Five series columns over 1901 to 1904, with `pad` wherever a cell holds no value: A01 is full,
// A02 starts in 1903, B01 has a pad in 1903, B02 starts in 1902, and C01 holds only pads.
std::string multiColumns(const std::string& pad) {
  return "YEAR  A01  A02  B01  B02  C01\n"
         "1901  1.0  " +
         pad + "  2.0  " + pad + "  " + pad + "\n" + "1902  1.1  " + pad + "  2.1  3.0  " + pad +
         "\n" + "1903  1.2  0.5  " + pad + "  3.1  " + pad + "\n" + "1904  1.3  0.6  2.3  3.2  " +
         pad + "\n";
}

TEST(Loaddat, MultipleColumnFormatWithBothSentinelKinds) {
  struct Case {
    std::string sentinelAnswer;
    std::string pad;
  };
  // Three sentinel answers: "*" standing for the seven-star pad, a numeric sentinel, and the star
  // pad typed in full.
  for (const Case& c : {Case{"*", "*******"}, Case{"-9.9", "-9.9"}, Case{"*******", "*******"}}) {
    SCOPED_TRACE(c.pad);
    // The answers are: format 4, no header lines, 6 columns counting the year column, then the
    // sentinel.
    auto loaded = load("4\n0\n6\n" + c.sentinelAnswer + "\n", multiColumns(c.pad), "multi.txt");
    const auto& r = loaded.result;
    EXPECT_EQ(r.readerr, 0);
    ASSERT_EQ(r.series.size(), 4u);  // C01 holds no value and is left out
    EXPECT_EQ(r.series[0].id, "A01     ");
    EXPECT_EQ(r.series[0].first, 1901);
    EXPECT_EQ(r.series[0].values, (std::vector<float>{1.0f, 1.1f, 1.2f, 1.3f}));
    EXPECT_EQ(r.series[1].id, "A02     ");
    EXPECT_EQ(r.series[1].first, 1903);  // starts at the first row with a value
    EXPECT_EQ(r.series[1].values, (std::vector<float>{0.5f, 0.6f}));
    // The sentinel in 1903 is a missing value at its own year: 2.3 stays in 1904.
    EXPECT_EQ(r.series[2].values, (std::vector<float>{2.0f, 2.1f, kMissing, 2.3f}));
    // B02's first value is in 1902, so that is where it starts.
    EXPECT_EQ(r.series[3].first, 1902);
    EXPECT_TRUE(loaded.shows("WARNING: series C01 has no values and is left out."));
    EXPECT_TRUE(
        loaded.shows(" Enter the total number of columns in your file\n"
                     " [Program assumes Col_1 contains the X values] : "));
    EXPECT_TRUE(loaded.shows(" pad the records [can not be spaces, if ******* enter *] : "));
  }
  // A header line short of names: the missing ones are named after their column.
  auto unnamed = load("4\n0\n3\n*\n", "YEAR A\n1901 1.0 2.0\n");
  // Three columns but names only for YEAR and A, so the second series is named after its column
  // number, Col_3, the year column being column 1.
  ASSERT_EQ(unnamed.result.series.size(), 2u);
  EXPECT_EQ(unnamed.result.series[1].id, "Col_3   ");
  // A count that cannot be read, or no sentinel, is asked again.
  auto again = load("4\n0\nx\n1\n3\n\n*\n", "YEAR A B\n1901 1.0 2.0\n");
  // "x" and then "1" are each refused before 3 is taken, and the empty sentinel answer before "*";
  // the file then gives two series.
  EXPECT_EQ(again.result.series.size(), 2u);
}

TEST(Loaddat, MultipleColumnReadErrorsNameTheLine) {
  struct Case {
    const char* what;
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a value that is not a number", "YEAR A B C\n1901 1.0 2.0 3.0\n1902 1.1 x.0 3.1\n",
       " Error reading y values check sentinel if ******* enter *\n"
       "         line 3 of multi.txt, column 3: x.0\n"},
      {"a year that is not a number", "YEAR A B C\nabc 1.0 2.0 3.0\n",
       "\n Error reading time steps\n         line 2 of multi.txt\n"},
      {"years that do not increase", "YEAR A B C\n1901 1 2 3\n1901 1 2 3\n",
       " Error reading time steps\n         line 3 of multi.txt: year 1901 after 1901\n"},
      {"a row with more cells than columns", "YEAR A B C\n1901 1 2 3\n1902 1 2 3 4\n",
       " Error reading the columns: a row of 5 cells in a file of 4 columns,\n"
       "         line 3 of multi.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answers are format 4, no header lines, 4 columns, sentinel "*", then a return for the
    // pause after the failure.
    auto loaded = load("4\n0\n4\n*\n\n", c.file, "multi.txt");
    EXPECT_EQ(loaded.result.readerr, 1);
    EXPECT_TRUE(loaded.shows(c.message)) << loaded.console;
    EXPECT_TRUE(loaded.shows("Input data not read in successfully"));
    // A failed read also leaves its reason in why, apart from the console text.
    EXPECT_FALSE(loaded.result.why.empty());
  }
}

// Column files as spreadsheets write them: every value stays at the year of
// its row, whatever the separator, and a decimal comma is a decimal.
TEST(Loaddat, ColumnFilesFromSpreadsheets) {
  const float M = kMissing;
  struct Case {
    const char* what;
    std::string answers;
    std::string file;
    std::vector<std::pair<int, std::vector<float>>> series;
  };
  // A series starts at its first value and ends at its last. A missing cell between values is M at
  // its year, while missing cells before the first value or after the last are dropped: in the
  // first case B ends in 1903.
  const std::vector<Case> cases = {
      {"short rows: the missing cells are missing at their years",
       "4\n0\n3\n*\n",
       "YEAR A B\n1901 1.0 2.0\n1902 1.1\n1903 1.2 2.2\n1904 1.3\n",
       {{1901, {1.0f, 1.1f, 1.2f, 1.3f}}, {1901, {2.0f, M, 2.2f}}}},
      {"empty cells of a comma-separated file",
       "4\n0\n3\n*\n",
       "YEAR,A,B\n1901,,2.0\n1902,1.1,\n1903,1.2,2.2\n1904,,2.3\n",
       {{1902, {1.1f, 1.2f}}, {1901, {2.0f, M, 2.2f, 2.3f}}}},
      {"empty cells of a tab-separated file",
       "4\n0\n3\n*\n",
       "YEAR\tA\tB\n1901\t1.0\t\n1902\t\t2.1\n1903\t1.2\t2.2\n",
       {{1901, {1.0f, M, 1.2f}}, {1902, {2.1f, 2.2f}}}},
      {"a sentinel between values",
       "4\n0\n3\nNA\n",
       "YEAR A B\n1901 1 NA\n1902 NA 2\n1903 3 4\n",
       {{1901, {1.0f, M, 3.0f}}, {1902, {2.0f, 4.0f}}}},
      {"decimal commas with semicolons",
       "4\n0\n3\n*\n",
       "YEAR;A;B\n1901;1,25;0,5\n1902;1,5;0,75\n",
       {{1901, {1.25f, 1.5f}}, {1901, {0.5f, 0.75f}}}},
      {"decimal commas with blanks",
       "4\n0\n3\n*\n",
       "YEAR A B\n1901 1,25 0,5\n",
       {{1901, {1.25f}}, {1901, {0.5f}}}},
      {"quoted decimal commas in a comma-separated file",
       "4\n0\n3\n*\n",
       "YEAR,A,B\n1901,\"1,25\",\"0,5\"\n",
       {{1901, {1.25f}}, {1901, {0.5f}}}},
      {"decimal commas in a single column",
       "3\n0\n",
       "TREE01\n1771\n0,5\n1,25\n",
       {{1771, {0.5f, 1.25f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto loaded = load(c.answers, c.file, "cols.txt");
    ASSERT_EQ(loaded.result.readerr, 0) << loaded.console;
    ASSERT_EQ(loaded.result.series.size(), c.series.size());
    for (std::size_t i = 0; i < c.series.size(); ++i) {
      EXPECT_EQ(loaded.result.series[i].first, c.series[i].first);
      EXPECT_EQ(loaded.result.series[i].values, c.series[i].second);
    }
  }
}

// TREE01 is series 1, 3 and 4. All four series are kept, and a single warning lists the positions.
TEST(Loaddat, DuplicateIdentifiersAreNamed) {
  std::ostringstream file;
  for (const char* id : {"TREE01", "TREE02", "TREE01", "TREE01"})
    trrwWriteMeasurements(file, id, 1950, std::vector<float>{1.0f, 2.0f}, "");
  auto loaded = load("\n", file.str(), "dup.rwl");
  EXPECT_EQ(loaded.result.series.size(), 4u);
  EXPECT_TRUE(loaded.shows(
      " WARNING: dup.rwl: series 1, 3 and 4 are all named TREE01; they are kept apart.\n"))
      << loaded.console;
  // The same warning reaches the data set's log once through the report.
  EXPECT_EQ(loaded.warnings,
            std::vector<std::string>{
                "WARNING: dup.rwl: series 1, 3 and 4 are all named TREE01; they are kept apart."});
}

TEST(Loaddat, MenuAnswers) {
  // Neither a digit nor Q: the warning and the menu again. 8 and 9 likewise,
  // without the header-line question, so no line of the file is skipped.
  auto loaded = load("x\n\n8\n\n1\n", ringWidths());
  // "x" is refused and its pause answered with a return; "8" is refused the same way; "1" then
  // reads the file from its first line.
  EXPECT_EQ(loaded.result.series.size(), 2u);
  EXPECT_NE(loaded.console.find(" WARNING: You must enter a value between 0 and 7\n"
                                "             Hit RETURN to Continue"),
            std::string::npos);
  EXPECT_FALSE(loaded.shows("header lines to skip"));
  std::size_t menus = 0;
  for (auto p = loaded.console.find("__ Input Data Format Menu __"); p != std::string::npos;
       p = loaded.console.find("__ Input Data Format Menu __", p + 1))
    ++menus;
  // Three menus: the first one, the one after "x", and the one after "8".
  EXPECT_EQ(menus, 3u);

  // Q in either letter case stops the run with kUserStop.
  for (const char* quit : {"Q\n", "q\n"}) {
    auto stop = loadStops(quit, ringWidths());
    EXPECT_EQ(stop.status(), ExitStatus::kUserStop);
  }
  // End of input at the menu stops the run.
  EXPECT_EQ(loadStops("", ringWidths()).status(), ExitStatus::kEndOfInput);
}

TEST(Loaddat, HelpAndViewerLeaveTheFileAtItsStart) {
  // Help, the viewer (H), "e" to the end, leave it, leave the help, then read.
  std::string file;
  for (int k = 0; k < 4; ++k) file += ringWidths();
  auto loaded = load("0\nH\ne\nm\n0\n\n", file);
  EXPECT_TRUE(loaded.shows("snooping in the data file"));
  EXPECT_TRUE(loaded.shows("end-of-snoop:"));
  // The viewer read to the end of the file, yet loading starts again at the top: all 8 series of
  // the four copies are read, the first from 1923.
  EXPECT_EQ(loaded.result.series.size(), 8u);
  EXPECT_EQ(loaded.result.series[0].first, 1923);
}

TEST(Loaddat, FailedReadsAreReported) {
  // A Tucson file whose lines are all unreadable.
  std::string text;
  for (int k = 0; k < 30; ++k)
    text += "This is not a tree-ring file, line " + std::to_string(k) + "\n";
  // The default format, then a return for the pause after the failure.
  auto bad = load("\n\n", text);
  EXPECT_EQ(bad.result.readerr, 1);
  EXPECT_TRUE(
      bad.shows(" WARNING: Fatal error reading data from input file.\n"
                "          Suggest checking file format and/or file type\n"
                "          Unix/Dos/Mac?\n WARNING: data.rwl does not look like a file of ring "
                "widths: line 4 is not a data line"));
  EXPECT_TRUE(bad.shows(" Hit Return to Continue"));
  EXPECT_FALSE(bad.shows("Input data read successfully"));

  // Only lines that are not data give the message of the fatal read error,
  // whatever the file is called.
  std::string column80 = "SITE0001 a column-80 series";
  column80.resize(79, ' ');
  column80 += "#\nn        2      1901  (2f8.3)\n   1.000   x.000\n";
  // The name itself holds the words "not a data line", so a message chosen by finding those words
  // in the text would show the fatal-error lines; the check below rules that out.
  auto typo = load("\n\n", column80, "not a data line.rwl");
  EXPECT_EQ(typo.result.readerr, 1);
  EXPECT_TRUE(
      typo.shows(" WARNING: not a data line.rwl does not look like the column-80 format: "
                 "line 3 cannot be read"))
      << typo.console;
  EXPECT_FALSE(typo.shows("Fatal error reading data")) << typo.console;

  // An empty file, in every format, reads no series: a failure, not a success.
  for (const char* answers : {"1\n\n", "2\n\n", "3\n0\n\n", "4\n0\n3\n*\n\n"}) {
    SCOPED_TRACE(answers);
    // Each answer set ends in a return for the pause. An empty file must give readerr 1 and no
    // series in every format.
    auto empty = load(answers, "", "empty.rwl");
    EXPECT_EQ(empty.result.readerr, 1);
    EXPECT_TRUE(empty.result.series.empty());
    EXPECT_TRUE(empty.shows("WARNING: No series could be read from data file empty.rwl"));
    EXPECT_FALSE(empty.shows("Input data read successfully"));
  }
}

TEST(Loaddat, DamagedFilesInEveryFormat) {
  // 30000 bytes from a generator with the fixed seed 5, so every run feeds the reader the same
  // bytes.
  std::string binary;
  std::mt19937 random(5);
  for (int k = 0; k < 30000; ++k) binary += static_cast<char>(random() & 0xff);
  std::string longLines;
  // Five lines of 3000 digits each, followed by a value and a cell that is not a number.
  for (int k = 0; k < 5; ++k) longLines += std::string(3000, '7') + " 1.5 x\n";
  // The Tucson text is cut after 50 characters, in the middle of a line.
  const std::string truncated = ringWidths().substr(0, 50);
  std::string withTabs = "TREE01\t1923\t125\t130\t999\n1771\t0.5\n";
  for (const std::string* file :
       std::vector<const std::string*>{&binary, &longLines, &truncated, &withTabs}) {
    // Every damaged file is read in all four formats. The read may fail, but it must not throw,
    // and each series it keeps holds between 1 and kMaxYears values.
    for (const char* answers : {"1\n\n\n", "2\n\n\n", "3\n0\n\n\n", "4\n0\n3\n*\n\n\n"}) {
      SCOPED_TRACE(answers);
      Loaded loaded;
      ASSERT_NO_THROW(loaded = load(answers, *file));
      for (const auto& s : loaded.result.series) {
        EXPECT_FALSE(s.values.empty());
        EXPECT_LE(s.values.size(), static_cast<std::size_t>(kMaxYears));
      }
    }
  }
}

TEST(Loaddat, FilesBeyondTheSeriesLimitStopTheRun) {
  std::ostringstream tucson;
  std::string single;
  // S0 up to S(kMaxSeries - 1), each holding one value, in the Tucson and the single-column
  // layout; both files must be read whole.
  for (int k = 0; k < kMaxSeries; ++k) {
    std::string id("S");
    id += std::to_string(k);
    trrwWriteMeasurements(tucson, id, 1950, std::vector<float>{1.0f}, "");
    single += id;
    single += "\n1950\n1.0\n";
  }
  EXPECT_EQ(load("\n", tucson.str()).result.series.size(), static_cast<std::size_t>(kMaxSeries));
  EXPECT_EQ(load("3\n0\n", single).result.series.size(), static_cast<std::size_t>(kMaxSeries));

  // One more series; every reader must now stop with kDataError, and the stop's lines must hold
  // the file's name and 3001.
  trrwWriteMeasurements(tucson, "S3001", 1950, std::vector<float>{1.0f}, "");
  single += "S3001\n1950\n1.0\n";
  for (const auto& [answers, file] : {std::pair<std::string, std::string>{"\n", tucson.str()},
                                      {"3\n0\n", single},
                                      {"4\n0\n3003\n*\n", "YEAR\n1901 1.0\n"}}) {
    auto stop = loadStops(answers, file, "big.rwl");
    EXPECT_EQ(stop.status(), ExitStatus::kDataError);
    EXPECT_NE(allLines(stop).find("big.rwl"), std::string::npos);
    EXPECT_NE(allLines(stop).find("3001"), std::string::npos);
  }

  // Rows beyond the year limit in the multiple-column format.
  std::string rows = "YEAR A\n";
  // Rows for the years 0 through kMaxYears make kMaxYears + 1 rows, one past the limit; the stop
  // names 9001.
  for (int k = 0; k <= kMaxYears; ++k) rows += std::to_string(k) + " 1.0\n";
  auto stop = loadStops("4\n0\n2\n*\n", rows, "rows.txt");
  EXPECT_EQ(stop.status(), ExitStatus::kDataError);
  EXPECT_NE(allLines(stop).find("9001"), std::string::npos);
}

}  // namespace
}  // namespace sylvanex

namespace sylvanex {
namespace {

// A caller without a console: the answers as a value, everything said kept.
struct Recorded final : ReadReport {
  std::vector<std::string> warnings;
  std::string text;  // everything else, a line each
  using ReadReport::warning;
  void warning(const std::vector<std::string>& lines) override {
    warnings.insert(warnings.end(), lines.begin(), lines.end());
  }
  void say(std::string_view line) override { text += " " + std::string(line) + "\n"; }
  void put(std::string_view line) override { text += std::string(line) + "\n"; }
  void pause(std::string_view) override {}
  bool warned(const std::string& s) const {
    for (const auto& w : warnings)
      if (w.find(s) != std::string::npos) return true;
    return false;
  }
};

// Calls readDataFile directly with the answers loaddat would otherwise ask for on a console.
LoadResult readAs(const ReadAnswers& answers, const std::string& file, Recorded& report,
                  const std::string& name = "data.txt") {
  std::istringstream in(file);
  return readDataFile(in, name, answers, report);
}

// Single-column files whose identifiers are numbers: after values written
// with a decimal point, two whole numbers in a row are the next series'
// identifier and first year; after whole-number values, one far beyond them
// refuses the file at its line.
TEST(ReadDataFile, NumericIdentifiersOfSingleColumnFiles) {
  // The fields, in the order the cases use them: format 3, no header lines, no column count, no
  // sentinel.
  const ReadAnswers single{3, 0, 0, {}};
  Recorded report;
  // After the decimal values 0.52 and 0.61, the whole numbers 641115 and 1852 in a row are read as
  // the next identifier and first year.
  auto r = readAs(single, "641114\n1850\n0.52\n0.61\n641115\n1852\n0.33\n0.44\n0.55\n", report);
  ASSERT_EQ(r.readerr, 0) << report.text;
  ASSERT_EQ(r.series.size(), 2u);
  EXPECT_EQ(r.series[0].id, "641114  ");
  EXPECT_EQ(r.series[0].values, (std::vector<float>{0.52f, 0.61f}));
  EXPECT_EQ(r.series[1].id, "641115  ");
  EXPECT_EQ(r.series[1].first, 1852);
  EXPECT_EQ(r.series[1].values.size(), 3u);

  Recorded whole;
  auto refused = readAs(single, "641114\n1850\n52\n61\n641115\n1852\n33\n", whole);
  EXPECT_EQ(refused.readerr, 1);
  EXPECT_NE(refused.why.find("line 5 of data.txt holds 641115"), std::string::npos) << refused.why;
  // Whole-number values of one scale stay values.
  Recorded plain;
  // 1852 is followed by the identifier T2, not by a second whole number, so it counts as T1's
  // fourth value.
  EXPECT_EQ(readAs(single, "T1\n1850\n52\n61\n70\n1852\nT2\n1900\n40\n", plain)
                .series.at(0)
                .values.size(),
            4u);
}

// Values written with a comma: one reading for the whole file, the one that
// puts them among the file's other values; a value no reading puts there is
// refused, naming its cell. Never 2.015 beside 633 in one column.
TEST(ReadDataFile, CommasAreReadOneWayInAFile) {
  struct Case {
    const char* what;
    int format;
    int columns;
    std::string text;
    std::vector<std::vector<float>> values;  // of each series; empty when refused
    std::string said;                        // a warning or the refusal ("" when none is due)
  };
  // In the first case, reading "2,015" and "1,104" with a thousands separator puts them beside 633
  // and 980, so the file is read that way and warned. In the fourth, "1,25" cannot be thousands,
  // and 1.25 does not fit beside 633, so the file is refused.
  const std::vector<Case> cases = {
      {"micrometres with thousands separators in a comma-separated file",
       4,
       3,
       "YEAR,A,B\n1901,633,\"2,015\"\n1902,\"1,104\",980\n",
       {{633, 1104}, {2015, 980}},
       "WARNING: data.txt: values written with a comma, such as \"2,015\" (line 2, column 3),"},
      {"decimal commas alone",
       4,
       3,
       "YEAR;A;B\n1901;0,633;2,015\n1902;1,104;0,98\n",
       {{0.633f, 1.104f}, {2.015f, 0.98f}},
       ""},
      {"decimal commas beside whole millimetres",
       4,
       3,
       "YEAR;A;B\n1901;1,25;2\n1902;1;0,98\n",
       {{1.25f, 1}, {2, 0.98f}},
       ""},
      {"a decimal comma among micrometres",
       4,
       3,
       "YEAR;A;B\n1901;633;700\n1902;1,25;980\n",
       {},
       "Error reading y values: line 3 of data.txt, column 2: \"1,25\" reads 1.25 with a decimal "
       "comma,"},
      {"groups of thousands beyond one",
       4,
       2,
       "YEAR;A\n1901;500000\n1902;1,234,567\n1903;800000\n",
       {{500000, 1234567, 800000}},
       "are read with a thousands separator (1234567)"},
      {"a single column of micrometres",
       3,
       0,
       "T1\n1901\n633\n2,015\n980\n",
       {{633, 2015, 980}},
       "WARNING: data.txt: values written with a comma, such as \"2,015\" (line 4, column 1),"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorded said;
    // The fields are: the case's format, no header lines, its column count, and the sentinel "*".
    const LoadResult read = readAs({c.format, 0, c.columns, "*"}, c.text, said);
    std::string text = said.text;
    for (const std::string& line : said.warnings) text += line + "\n";
    if (c.values.empty()) {
      EXPECT_EQ(read.readerr, 1);
    } else {
      EXPECT_EQ(read.readerr, 0) << text;
      EXPECT_EQ(read.series.size(), c.values.size());
      for (std::size_t k = 0; k < std::min(c.values.size(), read.series.size()); ++k)
        EXPECT_EQ(read.series[k].values, c.values[k]) << k;
    }
    if (c.said.empty())
      EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
    else
      EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
}

// Every limit of the readers, at the limit and one past it: at the limit the
// file is read whole; one past, the run stops naming the limit (series,
// values, columns) or the read is refused or said (names, lines, rows,
// warnings), never anything dropped unsaid.
TEST(ReadDataFile, EveryLimitAtTheEdgeAndOnePast) {
  // What reading one past a limit must do: stop the run, refuse the file with readerr 1, or read
  // it while saying what was done.
  enum class Past { kStops, kRefused, kSaid };
  struct Case {
    const char* what;
    int format;
    int columns;
    const char* sentinel;
    std::function<std::string(int)> file;  // at the limit (0) and one past (1)
    std::function<void(const LoadResult&)> atLimit;
    Past past;
    std::string said;  // what the stop, the refusal or the warning says one past
  };
  // Builds kMaxSeries + past one-value series from 1950 in the Heidelberg, compact or TRiDaS form;
  // in TRiDaS, all the elements sit in one project and object.
  auto seriesCount = [](int format) {
    return [format](int past) {
      std::string text;
      const int n = kMaxSeries + past;
      if (format == kFormatTridas) text = "<tridas><project><object>";
      for (int i = 0; i < n; ++i) {
        const std::string id = "S" + std::to_string(i);
        if (format == kFormatHeidelberg)
          text += "HEADER:\nKeyCode=" + id + "\nLength=1\nDateEnd=1950\nDATA:Single\n 100\n";
        else if (format == kFormatCompact)
          text += "1=N 1950=I " + id + " -2(1F4.0)~\n 100\n";
        else
          text += "<element><title>" + id +
                  "</title><sample><radius><measurementSeries><interpretation><firstYear "
                  "suffix=\"AD\">1950</firstYear></interpretation><values><unit>mm</unit><value "
                  "value=\"1\"/></values></measurementSeries></radius></sample></element>";
      }
      return format == kFormatTridas ? text + "</object></project></tridas>" : text;
    };
  };
  // Checks that the file was read without error, the number of series, and the number of values in
  // the last series.
  auto allRead = [](std::size_t series, std::size_t values) {
    return [series, values](const LoadResult& r) {
      EXPECT_EQ(r.readerr, 0);
      EXPECT_EQ(r.series.size(), series);
      if (!r.series.empty()) {
        EXPECT_EQ(r.series.back().values.size(), values);
      }
    };
  };
  // These are size_t copies, so allRead compares them with vector sizes of the same type.
  const std::size_t maxSeries = kMaxSeries, maxYears = kMaxYears;
  const std::vector<Case> cases = {
      {"series of a Heidelberg file", kFormatHeidelberg, 0, "", seriesCount(kFormatHeidelberg),
       allRead(maxSeries, 1), Past::kStops, "more than 3001 series"},
      {"series of a compact file", kFormatCompact, 0, "", seriesCount(kFormatCompact),
       allRead(maxSeries, 1), Past::kStops, "more than 3001 series"},
      {"series of a TRiDaS file", kFormatTridas, 0, "", seriesCount(kFormatTridas),
       allRead(maxSeries, 1), Past::kStops, "more than 3001 series"},
      {"columns of series", 4, -1, "*",  // as many as the file has
       [](int past) {
         std::string head = "YEAR", row = "1901";
         for (int j = 0; j < kMaxSeries + past; ++j) {
           head += " C" + std::to_string(j);
           row += " 1.5";
         }
         return head + "\n" + row + "\n";
       },
       allRead(maxSeries, 1), Past::kStops, "more than 3001 series"},
      {"rows of years", 4, 2, "*",
       [](int past) {
         std::string rows = "YEAR A\n";
         for (int k = 0; k < kMaxYears + past; ++k) rows += std::to_string(k) + " 1.0\n";
         return rows;
       },
       allRead(1, maxYears), Past::kStops, "more than 9001 rows (years)"},
      {"values of a single-column series", 3, 0, "",
       [](int past) {
         std::string text = "T1\n1\n";
         for (int k = 0; k < kMaxYears + past; ++k) text += "1.5\n";
         return text;
       },
       allRead(1, maxYears), Past::kStops, "series T1 has more than 9001 values"},
      {"characters of a series name", 4, 2, "*",
       [](int past) {
         return std::string("YEAR ") + (past ? "ABCDEFGHI" : "ABCDEFGH") + "\n1901 1.5\n";
       },
       [](const LoadResult& r) { EXPECT_EQ(r.series.at(0).id, "ABCDEFGH"); }, Past::kSaid,
       "series names longer than 8 characters are cut to 8 (\"ABCDEFGHI\" reads as "
       "\"ABCDEFGH\")."},
      {"characters of a row", 4, 3, "*",
       [](int past) {
         // Two cells and the blanks between them fill the row buffer.
         std::string row = "1901 1.5";
         // Padding makes the row, with its final "2.5", exactly 1048576 characters at the limit
         // and one more past it: 8 + (1048576 - 8 - 3) + 3 = 1048576.
         row += std::string(
             (std::size_t{1} << 20) - row.size() - 3 + static_cast<std::size_t>(past), ' ');
         return "YEAR A B\n" + row + "2.5\n";
       },
       allRead(2, 1), Past::kRefused, "a row longer than 1048576 characters,"},
      {"lines that are not data before the first series of a Tucson file", 1, 0, "",
       [](int past) {
         std::string text;
         for (int k = 0; k < 25 + past; ++k) text += "a title line " + std::to_string(k) + "\n";
         return text + "TREE01  1950   100   200   999\n";
       },
       allRead(1, 2), Past::kRefused, "does not look like a file of ring widths: line 4"},
      {"warnings about one file", 1, 0, "",
       [](int past) {
         std::string text =
             "TREE01  1900   100   100   100   100   100   100   100   100   100   100\n";
         // Each of these 20 + past decade lines carries the damaged value "1x0" and is warned
         // about. One past, the last damaged line is not listed and a single summary warning
         // appears instead. The closing line ends the series with 999.
         for (int k = 1; k <= 20 + past; ++k)
           text += "TREE01  " + std::to_string(1900 + 10 * k) +
                   "   100   1x0   100   100   100   100   100   100   100   100\n";
         return text + "TREE01  " + std::to_string(1910 + 10 * (20 + past)) + "   100   999\n";
       },
       [](const LoadResult& r) { EXPECT_EQ(r.series.size(), 1u); }, Past::kSaid,
       "WARNING: further damaged lines of data.txt are not listed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int past : {0, 1}) {
      Recorded report;
      std::string said;
      LoadResult read;
      bool stopped = false;
      try {
        // A column count of -1 stands for the year column plus kMaxSeries + past series, so the
        // count always matches the file.
        const int columns = c.columns < 0 ? kMaxSeries + 1 + past : c.columns;
        read = readAs({c.format, 0, columns, c.sentinel}, c.file(past), report);
      } catch (const FatalStop& stop) {
        stopped = true;
        for (const std::string& line : stop.lines()) said += line + "\n";
      }
      said += report.text;
      for (const std::string& line : report.warnings) said += line + "\n";
      // At the limit the run must not stop, the case's own checks must pass, and the message that
      // is due one past must not appear yet.
      if (past == 0) {
        EXPECT_FALSE(stopped) << said.substr(0, 2000);
        if (!stopped) c.atLimit(read);
        EXPECT_EQ(said.find(c.said), std::string::npos) << said.substr(0, 2000);
        continue;
      }
      // Only kStops cases may throw; kRefused cases must also set readerr, while kSaid cases only
      // need their message.
      EXPECT_EQ(stopped, c.past == Past::kStops) << said.substr(0, 2000);
      if (c.past == Past::kRefused) {
        EXPECT_EQ(read.readerr, 1);
      }
      EXPECT_NE(said.find(c.said), std::string::npos) << said.substr(0, 2000);
    }
  }
}

// Multiple-column files as spreadsheets export them.
TEST(ReadDataFile, ColumnFilesAsSpreadsheetsWriteThem) {
  // Format 4, no header lines, 4 columns counting the year column, and sentinel "*".
  const ReadAnswers four{4, 0, 4, "*"};
  // Aligned, blank-separated, empty where a tree has no ring: every value
  // stays under its tree.
  Recorded aligned;
  // In aligned rows, a blank stretch under a name is an empty cell there: A ends in 1902, and B
  // starts in 1902.
  auto r = readAs(four,
                  "YEAR     A     B     C\n"
                  "1901  1.10        3.10\n"
                  "1902  1.20  2.20  3.20\n"
                  "1903        2.30  3.30\n",
                  aligned);
  ASSERT_EQ(r.readerr, 0) << aligned.text;
  ASSERT_EQ(r.series.size(), 3u);
  EXPECT_EQ(r.series[0].values, (std::vector<float>{1.1f, 1.2f}));
  EXPECT_EQ(r.series[1].first, 1902);
  EXPECT_EQ(r.series[1].values, (std::vector<float>{2.2f, 2.3f}));
  EXPECT_EQ(r.series[2].values, (std::vector<float>{3.1f, 3.2f, 3.3f}));
  // Not aligned: the short row cannot be placed and is named.
  Recorded ragged;
  auto refused = readAs(four, "YEAR A B C\n1901 1.10 3.10\n1902 1.2 2.2 3.2\n", ragged);
  EXPECT_EQ(refused.readerr, 1);
  EXPECT_NE(ragged.text.find("line 2 of data.txt"), std::string::npos) << ragged.text;

  // A row of data read as the names, with one header line too many or in a
  // file without names, is named; real names are not, numbers among them
  // included.
  struct NamesCase {
    const char* what;
    long long headerLines;
    int columns;
    const char* sentinel;
    std::string text;
    std::string warning;  // "" when none is due
  };
  const std::string tooMany =
      "         the number of header lines to skip is likely one too many: skip one line fewer, "
      "or this row's year and values are lost.";
  // One header line too many skips the real names, so the first data row is read as names and
  // warned about. Names that are numbers, or a name left empty among others, raise no warning.
  const std::vector<NamesCase> namesCases = {
      {"a row of numbers", 1, 3, "*", "YEAR A B\n1901 1.0 2.0\n1902 1.1 2.1\n",
       "WARNING: line 2 of data.txt, read as the names of the columns, looks like a row of data "
       "(1901 1.0 2.0);\n" +
           tooMany},
      {"the first row of a spreadsheet: a year, a value, empty and NA cells", 1, 4, "NA",
       "YEAR,A,B,C\n1901,0.633,,NA\n1902,0.701,0.5,NA\n1903,0.688,0.6,0.9\n",
       "WARNING: line 2 of data.txt, read as the names of the columns, looks like a row of data "
       "(1901 0.633 \"\" NA);\n" +
           tooMany},
      {"values among empty cells without a year", 1, 4, "*",
       ";A;B;C\n;0.633;;\n1902;0.701;0.5;0.4\n",
       "WARNING: line 2 of data.txt, read as the names of the columns, looks like a row of data"},
      {"a file without names", 0, 3, "*", "1901 1.0 2.0\n1902 1.1 2.1\n",
       "         the file seems to have no row of names: add one (the year column's name, then the "
       "series' names), or this row's year and values are lost."},
      {"names that are numbers", 0, 3, "*", "YEAR 101 102\n1901 1.0 2.0\n", ""},
      {"a name missing among names", 0, 4, "*", ";A;;C\n1901;1;2;3\n", ""},
  };
  for (const NamesCase& c : namesCases) {
    SCOPED_TRACE(c.what);
    Recorded said;
    const LoadResult read = readAs({4, c.headerLines, c.columns, c.sentinel}, c.text, said);
    EXPECT_EQ(read.readerr, 0) << said.text;
    std::string warnings;
    for (const std::string& line : said.warnings) warnings += line + "\n";
    if (c.warning.empty())
      EXPECT_EQ(warnings, "");
    else
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  }
  // Long names are cut to 8 characters, said once.
  Recorded names;
  const ReadAnswers three{4, 0, 3, "*"};
  // Both names cut to the same 8 characters: the cut is warned once, and then the two series are
  // warned as sharing a name, in that order.
  auto cut = readAs(three, "YEAR;Pinus_sylv_01;Pinus_sylv_02\n1901;1;2\n", names);
  EXPECT_EQ(cut.series.at(0).id, "Pinus_sy");
  const std::vector<std::string> said = {
      "WARNING: data.txt: series names longer than 8 characters are cut to 8 (\"Pinus_sylv_01\" "
      "reads as \"Pinus_sy\").",
      "WARNING: data.txt: series 1 and 2 are both named Pinus_sy; they are kept apart."};
  EXPECT_EQ(names.warnings, said);
  // An empty year cell is an empty year, not the year 0.
  Recorded empty;
  EXPECT_EQ(readAs(three, "YEAR;A;B\n1901;1;2\n;1;2\n", empty).readerr, 1);
  EXPECT_NE(empty.text.find("line 3 of data.txt: the year is empty"), std::string::npos)
      << empty.text;
}

}  // namespace
}  // namespace sylvanex
