/*
 * Tests readHeidelberg by feeding it text through an istringstream and catching its warnings and
 * other lines in a KeptReport. The first test reads the fixture files in both layouts and checks
 * them against the formula that expectFixtureSeries uses. A table of cases checks identifiers,
 * first years, values and what was said for headers, units and damaged sections. The last test
 * checks one series of kMaxYears values and one of kMaxYears + 1. Each case joins the report's
 * lines with the file's problem, so it expects either nothing said at all or one substring
 * somewhere in that text.
 */
#include "input/heidelberg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/limits.h"
#include "format_fixtures.h"

namespace sylvanex {
namespace {

using testing::KeptReport;

// The stream is always named "test.fh", so every message the cases match names that file; the
// caller's report keeps what the reader says.
SeriesFile readText(const std::string& text, KeptReport& report) {
  std::istringstream in(text);
  return readHeidelberg(report, in, "test.fh");
}

// Files written as measuring software writes them, in both layouts: blocks
// of ten values in hundredths, one value a line in thousandths; dplR's
// read.fh reads the same names, years and widths from them.
TEST(ReadHeidelberg, BothLayoutsOfTheMeasuringSoftware) {
  // Each layout must give the same four series by the fixture formula and raise no warning at all.
  for (const char* name : {"tsap_blocks.fh", "tsap_columns.fh"}) {
    SCOPED_TRACE(name);
    KeptReport report;
    testing::expectFixtureSeries(readText(testing::fixtureText(name), report),
                                 {"FX01A", "FX01B", "FX02A", "FX03A"});
    EXPECT_EQ(report.warnings, std::vector<std::string>{});
  }
}

// A series' header in front of a data section of `data`.
std::string series(const std::string& keys, const std::string& data) {
  // Each key in `keys` ends in its own "\n", and `data` starts with the section's format name, so
  // "Tree\n..." makes the line "DATA:Tree".
  return "HEADER:\n" + keys + "DATA:" + data;
}

TEST(ReadHeidelberg, HeadersUnitsAndValues) {
  // M is the value a year gets when its value cannot be read or is flagged.
  const float M = kMissing;
  struct Expected {
    std::string id;
    int first;
    std::vector<float> values;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> series;
    std::string said;  // a warning or the problem; "" when nothing is due
  };
  // Ten values of six columns each, read in hundredths: with Length=6 only the first six are
  // taken, so 123 gives 1.23, and the 0, 999 and -1 among them are values rather than end markers.
  const std::string block = "Tree\n   123   145     0   189   999    -1     0     0     0     0\n";
  // Only the first two cells are non-zero; cases take 2 or 3 cells, so Length=3 gives 1.23, 1.45
  // and 0.
  const std::string pair = "Tree\n   123   145     0     0     0     0     0     0     0     0\n";
  // First years come from the header: DateEnd=1905 with Length=6 gives 1905 - 6 + 1 = 1900, and
  // DateBegin=1 with DateEnd=2 gives two values. A unit of 1/10 mm turns 123 into 12.3.
  const std::vector<Case> cases = {
      {"DateEnd and Length, the last line filled with zeros; a 0 and codes inside are values",
       series("KeyCode=A1\nLength=6\nDateEnd=1905\nUnit=1/100 mm\n", block),
       {{"A1", 1900, {1.23f, 1.45f, 0.0f, 1.89f, 9.99f, -0.01f}}},
       ""},
      {"DateBegin and Length, no unit: hundredths",
       series("KeyCode=A2\nLength=3\nDateBegin=-5\n", pair),
       {{"A2", -5, {1.23f, 1.45f, 0.0f}}},
       ""},
      {"both dates, no Length",
       series("KeyCode=A3\nDateBegin=1\nDateEnd=2\nUnit=1/10 mm\n", pair),
       {{"A3", 1, {12.3f, 14.5f}}},
       ""},
      {"a unit as a decimal and as whole millimetres",
       series("KeyCode=U1\nLength=2\nDateEnd=1901\nUnit=0.001 mm\n", pair) +
           series("KeyCode=U2\nLength=2\nDateEnd=1901\nUnit=mm\n", pair),
       {{"U1", 1900, {0.123f, 0.145f}}, {"U2", 1900, {123.0f, 145.0f}}},
       ""},
      {"keys in any letter case, Windows line ends",
       "header:\r\nkeycode=C1\r\nlength=2\r\ndateend=1901\r\ndata:tree\r\n   123   145\r\n",
       {{"C1", 1900, {1.23f, 1.45f}}},
       ""},
      {"a chronology and an undated series are left out, a tree is read",
       series("KeyCode=CHR\nDataFormat=HalfChrono\nLength=1\nDateEnd=1900\n",
              "HalfChrono\n   123    12\n") +
           series("KeyCode=UND\nDated=Undated\nLength=2\nDateEnd=2\n", pair) +
           series("KeyCode=T1\nLength=2\nDateEnd=1901\n", pair),
       {{"T1", 1900, {1.23f, 1.45f}}},
       "WARNING: test.fh: the series of line 1 (CHR) is left out: it is a chronology "
       "(DataFormat=HalfChrono); chronologies of the Heidelberg format are not read."},
      {"no years",
       series("KeyCode=NY\nLength=2\n", block),
       {},
       "the series of line 1 (NY) is left out: its header gives no years (DateEnd or DateBegin, "
       "with Length)."},
      {"dates and Length that disagree",
       series("KeyCode=DL\nLength=4\nDateBegin=1900\nDateEnd=1901\n", block),
       {},
       "is left out: its DateBegin, DateEnd and Length do not agree."},
      {"a unit that is not a length",
       series("KeyCode=UN\nLength=2\nDateEnd=1901\nUnit=1/100 inch\n", block),
       {},
       "is left out: its unit \"1/100 inch\" is not a fraction of a millimetre."},
      {"a data section shorter than its length",
       series("KeyCode=SH\nLength=12\nDateEnd=1911\n", block),
       {},
       "is left out: its header gives 12 values, its data section holds 10."},
      {"a header without data",
       "HEADER:\nKeyCode=ND\nLength=2\nDateEnd=1901\n" +
           series("KeyCode=T1\nLength=2\nDateEnd=1901\n", pair),
       {{"T1", 1900, {1.23f, 1.45f}}},
       "the series of line 1 (ND) is left out: it has no \"DATA:\" section."},
      {"a value that cannot be read is missing at its year",
       series("KeyCode=BV\nLength=3\nDateEnd=1902\n", "Tree\n   123   1x5   167\n"),
       {{"BV", 1900, {1.23f, M, 1.67f}}},
       "WARNING: line 6 of test.fh: value 2 (\"1x5\") of series BV cannot be read; its year is "
       "missing."},
      {"one value a line: a comment after \";\", a flag makes the value uncertain",
       series("KeyCode=SF\nLength=3\nDateEnd=1902\n", "Single\n   123  ;\n   145  ..\n   167\n"),
       {{"SF", 1900, {1.23f, M, 1.67f}}},
       "WARNING: line 7 of test.fh: \"145  ..\" is not a value of series SF (\"DATA:Single\"); its "
       "year is missing."},
      {"sample counts after each value",
       series("KeyCode=DB\nLength=2\nDateEnd=1901\n", "Double\n 123 4\n 145 5\n"),
       {{"DB", 1900, {1.23f, 1.45f}}},
       ""},
      {"a value after the length",
       series("KeyCode=EX\nLength=2\nDateEnd=1901\n", "Tree\n   123   145   167\n"),
       {{"EX", 1900, {1.23f, 1.45f}}},
       "WARNING: line 6 of test.fh: values after the 2 of series EX (its length) are not read."},
      {"a long key code is cut to 8 characters",
       series("KeyCode=VeryLongKeyCode1\nLength=1\nDateEnd=1900\n", block),
       {{"VeryLong", 1900, {1.23f}}},
       "series names longer than 8 characters are cut to 8 (\"VeryLongKeyCode1\" reads as "
       "\"VeryLong\")."},
      {"more than ten values on a block line",
       series("KeyCode=LL\nLength=11\nDateEnd=1910\n",
              "Tree\n   123   145   167   189   210   232   254   276   298   320   111\n"),
       {},
       "test.fh cannot be read as a Heidelberg file: line 6 holds more than 10 values of 6 "
       "columns (\"DATA:Tree\")"},
      {"no header at all",
       "ABC01   1900   123   999\n",
       {},
       "test.fh does not look like a Heidelberg file: it has no \"HEADER:\" line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptReport report;
    const SeriesFile file = readText(c.text, report);
    EXPECT_EQ(file.series.size(), c.series.size()) << report.all();
    // Only as many series as both lists hold are compared, so a wrong count, already reported
    // above, cannot index past either list.
    for (std::size_t k = 0; k < std::min(file.series.size(), c.series.size()); ++k) {
      EXPECT_EQ(trimRight(file.series[k].id), c.series[k].id);
      EXPECT_EQ(file.series[k].first, c.series[k].first);
      EXPECT_EQ(file.series[k].values, c.series[k].values);
    }
    // The file's problem is appended to the report's text, so one substring can match either a
    // warning or the reason the whole file was refused.
    const std::string said = report.all() + file.problem;
    if (c.said.empty())
      EXPECT_EQ(said, "");
    else
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // The reader keeps one rule in every case: a problem is set exactly when no series was read,
    // so a file with series never has a problem.
    EXPECT_EQ(file.problem.empty(), !file.series.empty()) << file.problem;
  }
}

// A series longer than the limit stops the run before its values are
// stored; one at the limit is read.
TEST(ReadHeidelberg, LengthAtTheLimitAndOnePast) {
  // DATA:Single takes one value a line, so the text holds `length` lines of "   100" after a
  // header that starts at year 1.
  for (const int length : {kMaxYears, kMaxYears + 1}) {
    std::string text =
        "HEADER:\nKeyCode=L\nLength=" + std::to_string(length) + "\nDateBegin=1\nDATA:Single\n";
    for (int k = 0; k < length; ++k) text += "   100\n";
    KeptReport report;
    if (length == kMaxYears) {
      EXPECT_EQ(readText(text, report).series.at(0).values.size(),
                static_cast<std::size_t>(kMaxYears));
    } else {
      // One value past the limit must throw FatalStop; cutting the series short would fail this
      // check.
      EXPECT_THROW(readText(text, report), FatalStop);
    }
  }
}

}  // namespace
}  // namespace sylvanex
