/*
 * Checks readCompact on compact-format text given through a string stream. Fixture files must read
 * without warnings, and each header's power and Fortran-style format must scale and place the
 * values. Unreadable headers, values and formats, and files that end early, must leave a problem
 * message naming the line.
 */
#include "input/compact.h"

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

// Every test reads under the file name test.cmp, which the expected problem messages quote.
SeriesFile readText(const std::string& text, KeptReport& report) {
  std::istringstream in(text);
  return readCompact(report, in, "test.cmp");
}

// Files written by dplR's write.compact, in thousandths and in hundredths:
// dplR's read.compact reads the same names, years and widths from them.
TEST(ReadCompact, FilesWrittenByDplr) {
  for (const char* name : {"dplr_thousandths.cmp", "dplr_hundredths.cmp"}) {
    SCOPED_TRACE(name);
    KeptReport report;
    testing::expectFixtureSeries(readText(testing::fixtureText(name), report),
                                 {"FX01A", "FX01B", "FX02A", "FX03A"});
    EXPECT_EQ(report.warnings, std::vector<std::string>{});
  }
}

// The header line of a series of `count` values from `first`.
std::string header(const std::string& count, const std::string& first, const std::string& name,
                   const std::string& tail) {
  // The fields are padded or cut so that the tail ends at column 80; a tail such as 0(10F8.3)~ of
  // 10 characters leaves 70 columns before it.
  std::string line = count + "=N " + first + "=I " + name;
  line.resize(80 - tail.size(), ' ');
  return line + tail + "\n";
}

TEST(ReadCompact, PowersFormatsAndRefusals) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<float> values;  // of the one series; empty when refused
    int first = 0;
    std::string problem;
  };
  // The power scales the values read: 0 keeps 1.250 as 1.25, +1 turns 12 into 120, and -2 turns
  // 125 into 1.25.
  const std::vector<Case> cases = {
      {"a power of 0 and values with decimals",
       header("3", "-12", "A", "0(10F8.3)~") + "   1.250   0.500   2.000\n",
       {1.25f, 0.5f, 2.0f},
       -12,
       ""},
      {"a positive power",
       header("2", "1900", "B", "+1(2I5)~") + "   12    3\n",
       {120, 30},
       1900,
       ""},
      {"values over two lines, the format used again",
       header("4", "1900", "C", "-2(2F4.0)~") + " 125  50\n 200  75\n",
       {1.25f, 0.5f, 2.0f, 0.75f},
       1900,
       ""},
      {"not a header",
       "ABC01   1900   125   999\n",
       {},
       0,
       "test.cmp cannot be read as a compact file: line 1 is not the header of a series"},
      {"a value that cannot be read",
       header("3", "1900", "D", "-2(3F4.0)~") + " 125 1x0 200\n",
       {},
       0,
       "test.cmp cannot be read as a compact file: line 2 cannot be read with the format "
       "(3F4.0) of series D (value 2)"},
      {"a file that ends before its values",
       header("5", "1900", "E", "-2(5F4.0)~") + " 125  50\n",
       {},
       0,
       "line 2 ends before the values the format (5F4.0) reads there: series E lacks 3 of its 5 "
       "values"},
      {"a format that cannot be read",
       header("2", "1900", "F", "-2(2Q4.0)~") + " 125  50\n",
       {},
       0,
       "line 1 gives the format (2Q4.0)"},
      {"values after a series where a header should follow",
       header("2", "1900", "G", "-2(2F4.0)~") + " 125  50\n 200\n",
       {},
       0,
       "line 3 is not the header of a series, where one is expected after the values of the last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptReport report;
    const SeriesFile file = readText(c.text, report);
    // A refused case only needs its message to contain the expected text.
    if (c.values.empty()) {
      EXPECT_NE(file.problem.find(c.problem), std::string::npos) << file.problem;
      continue;
    }
    EXPECT_EQ(file.problem, "");
    ASSERT_EQ(file.series.size(), 1u);
    EXPECT_EQ(file.series[0].first, c.first);
    EXPECT_EQ(file.series[0].values, c.values);
  }
}

// A count beyond the limit stops the run before any value is read.
TEST(ReadCompact, CountAtTheLimitAndOnePast) {
  for (const int count : {kMaxYears, kMaxYears + 1}) {
    std::string text = header(std::to_string(count), "1", "L", "-2(20F4.0)~");
    // Each line holds 20 four-column values, as the format 20F4.0 reads them, and the last value
    // ends its line even when fewer than 20 sit there.
    for (int k = 0; k < count; ++k) text += (k + 1) % 20 == 0 || k + 1 == count ? " 100\n" : " 100";
    KeptReport report;
    // Exactly kMaxYears values must all be read; one more must end in FatalStop.
    if (count == kMaxYears)
      EXPECT_EQ(readText(text, report).series.at(0).values.size(),
                static_cast<std::size_t>(kMaxYears));
    else
      EXPECT_THROW(readText(text, report), FatalStop);
  }
}

}  // namespace
}  // namespace sylvanex
