#include "input/tucson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScriptedConsole;

struct ReadOutcome {
  std::vector<TucsonSeries> series;
  std::array<std::string, 3> title;
  std::string console;
  bool failed = false;
  std::string problem;
};

ReadOutcome readAll(const std::string& text, TucsonKind kind,
                    const std::string& fileName = "test.rwl") {
  ScriptedConsole session("");
  std::istringstream in(text);
  ConsoleReport report(session.con);
  TucsonFile file = trrwRead(report, in, fileName, kind);
  return {file.series, file.title, session.text(), file.failed, file.problem};
}

constexpr TucsonKind kRw = TucsonKind::kRingWidths;
constexpr TucsonKind kCrn = TucsonKind::kChronologies;

std::string measurementsText(std::string_view id, int first, const std::vector<float>& values,
                             std::string_view tag = "rawrwl") {
  std::ostringstream out;
  trrwWriteMeasurements(out, id, first, values, tag);
  return out.str();
}

std::string chronologyText(std::string_view id, int first, const std::vector<float>& values,
                           const std::vector<int>& depths, std::string_view tag = "stdcrn") {
  std::ostringstream out;
  trrwWriteChronology(out, id, first, values, depths, tag);
  return out.str();
}

std::vector<float> hundredths(std::initializer_list<int> raw) {
  std::vector<float> v;
  for (int r : raw) v.push_back(static_cast<float>(r) / 100.0f);
  return v;
}

std::string fields(std::initializer_list<int> values, int width = 6) {
  std::string out;
  for (int v : values) {
    std::string f = std::to_string(v);
    out += std::string(static_cast<std::size_t>(width) - f.size(), ' ') + f;
  }
  return out;
}

TEST(TrrwRead, MeasurementDecadesEndMarkersAndYearLayouts) {
  struct Case {
    const char* what;
    std::string text;
    int first;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {"1923 in hundredths: seven values on the first line",
       "ABC     1923" + fields({125, 125, 125, 125, 125, 125, 125}) + "\nABC     1930" +
           fields({130, 999}) + "\n",
       1923, hundredths({125, 125, 125, 125, 125, 125, 125, 130})},
      {"1923 in thousandths",
       "ABC     1923" + fields({1250, 1250, 1250, 1250, 1250, 1250, 1250}) + "\nABC     1930" +
           fields({1300, -9999}) + "\n",
       1923, hundredths({125, 125, 125, 125, 125, 125, 125, 130})},
      {"-1923: three values, the next line starts with -1920",
       "ABC    -1923" + fields({100, 200, 300}) + "\nABC    -1920" + fields({400, 999}) + "\n",
       -1923, hundredths({100, 200, 300, 400})},
      {"-12345: six-digit year",
       "ABC   -12345" + fields({10, 20, 30, 40, 50}) + "\nABC   -12340" + fields({60, -9999}) +
           "\n",
       -12345,
       {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f}},
      {"-999 in the four-digit field",
       "ABCDEFGH-999" + fields({1, 2, 3, 4, 5, 6, 7, 8, 9}) + "\nABCDEFGH-990" + fields({999}) +
           "\n",
       -999, hundredths({1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"only the values of the first line's decade are taken",
       "ABC     1927" + fields({100, 200, 300, 777, 777}) + "\nABC     1930" + fields({999}) + "\n",
       1927, hundredths({100, 200, 300})},
      {"a blank value field reads as 0",
       "ABC     1920   100         300" + fields({400, 500, 600, 700, 800, 900, 100}) +
           "\nABC     1930   999\n",
       1920, hundredths({100, 0, 300, 400, 500, 600, 700, 800, 900, 100})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto outcome = readAll(c.text, kRw);
    ASSERT_EQ(outcome.series.size(), 1u);
    const auto& s = outcome.series[0];
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.values, c.values);
  }
  auto ids =
      readAll("ABCDEFGH1923" + fields({100, 200, 300, 400, 500, 600, 999}) + "\nABCDEFG-1923" +
                  fields({100, 999}) + "\nABCDEF-12345" + fields({100, 999}) + "\n",
              kRw);
  ASSERT_EQ(ids.series.size(), 3u);
  EXPECT_EQ(ids.series[0].id, "ABCDEFGH");
  EXPECT_EQ(ids.series[1].id, "ABCDEFG ");
  EXPECT_EQ(ids.series[2].id, "ABCDEF  ");
}

TEST(TrrwRead, ChronologyFillerEndsTheSeriesAndDepthsAreKept) {
  const std::string text = std::string("CHR   19239990  09990  09990  0") +
                           " 900  1 901  2 902  3 903  4 904  5 905  6 906  7  std   \n" +
                           "CHR   1930 907  8 908  9" + std::string(7, ' ') +
                           "9990  09990  09990  09990  09990  09990  09990  0\n";
  // The third slot of line 2 is blank: it reads as index 0 with depth 0.
  auto outcome = readAll(text, kCrn);
  ASSERT_EQ(outcome.series.size(), 1u);
  const auto& s = outcome.series[0];
  EXPECT_EQ(s.id, "CHR     ");
  EXPECT_EQ(s.first, 1923);
  ASSERT_EQ(s.values.size(), 10u);
  EXPECT_FLOAT_EQ(s.values[0], 0.9f);
  EXPECT_FLOAT_EQ(s.values[8], 0.908f);
  EXPECT_EQ(s.values[9], 0.0f);
  EXPECT_EQ(s.depths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));

  // A last line without the filler ends with its last value: the blank slots
  // after it are no indices of 0.
  auto unfilled = readAll(text.substr(0, text.find('\n') + 1) + "CHR   1930 907  8 908  9\n", kCrn);
  ASSERT_EQ(unfilled.series.size(), 1u);
  EXPECT_EQ(unfilled.series[0].values.size(), 9u);
  EXPECT_FLOAT_EQ(unfilled.series[0].values[8], 0.908f);
  EXPECT_EQ(unfilled.series[0].depths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NE(unfilled.console.find(
                "WARNING: line 2 of test.rwl: chronology CHR ends without its filler 9990."),
            std::string::npos)
      << unfilled.console;
  // A sample depth that cannot be read makes the line no data: the
  // chronology ends before it.
  std::string full = "CHR   1950";
  for (int k = 0; k < 10; ++k) full += " 900  1";
  std::string badDepth = "CHR   1960";
  for (int k = 0; k < 10; ++k) badDepth += k == 4 ? " 900  x" : " 900  1";
  auto depthText = readAll(full + "\n" + badDepth + "\n", kCrn);
  ASSERT_EQ(depthText.series.size(), 1u);
  EXPECT_EQ(depthText.series[0].values.size(), 10u);
  EXPECT_NE(depthText.console.find(
                "WARNING: line 2 of test.rwl: chronology CHR ends without its filler 9990."),
            std::string::npos)
      << depthText.console;
}

TEST(TrrwWrite, MeasurementLayout) {
  std::vector<float> values;
  for (int k = 101; k <= 115; ++k) values.push_back(static_cast<float>(k) / 1000.0f);
  EXPECT_EQ(measurementsText("SER01", 1995, values, "abcdef"),
            "SER01   1995   101   102   103   104   105\n"
            "SER01   2000   106   107   108   109   110   111   112   113   114   115  abcdef\n"
            "SER01   2010 -9999\n");
  // A full first line carries the tag; the marker then stands alone.
  EXPECT_EQ(measurementsText("S", 1990, std::vector<float>(10, 1.0f), "t"),
            "S       1990" + fields({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}) +
                "  t     \nS       2000 -9999\n");
  // 0.999 mm never becomes the end marker 999; halves go away from zero.
  EXPECT_EQ(measurementsText("S", 2000, {0.999f, 0.9994f, 0.0625f, -0.0625f, 0.1875f, 0.0f}, "t"),
            "S       2000  1000  1000    63   -63   188     0 -9999\n");
  // Nine values and the marker: ten fields but no tag.
  EXPECT_EQ(measurementsText("S", 2000, std::vector<float>(9, 0.5f), "t"),
            "S       2000" + fields({500, 500, 500, 500, 500, 500, 500, 500, 500, -9999}) + "\n");
  // Negative years in the three widths, one line each.
  EXPECT_EQ(measurementsText("ABCDEFGH", -1923, {0.1f}, "t"), "ABCDEFG-1923   100 -9999\n");
  EXPECT_EQ(measurementsText("ABCDEFGH", -1000, {0.1f}, "t"), "ABCDEF -1000   100 -9999\n");
  EXPECT_EQ(measurementsText("ABCDEFGH", -12345, {0.1f}, "t"), "ABCDEF-12345   100 -9999\n");
  EXPECT_EQ(measurementsText("ABCDEFGH", -999, {0.1f}, "t"), "ABCDEFGH-999   100 -9999\n");
  EXPECT_EQ(measurementsText("S", 1900, {}, "t"), "");
}

TEST(TrrwWrite, ChronologyLayout) {
  std::vector<float> values;
  std::vector<int> depths;
  for (int k = 0; k < 17; ++k) {
    values.push_back(static_cast<float>(900 + k) / 1000.0f);
    depths.push_back(k + 1);
  }
  const std::string filler = "9990  0";
  std::string full;
  for (int k = 0; k < 10; ++k) full += filler;
  EXPECT_EQ(chronologyText("CHR", 1923, values, depths, "std"),
            "CHR   1923" + filler + filler + filler +
                " 900  1 901  2 902  3 903  4 904  5 905  6 906  7  std   \n"
                "CHR   1930 907  8 908  9 909 10 910 11 911 12 912 13 913 14 914 15 915 16 916 17"
                "  std   \n"
                "CHR   1940" +
                full + "  std   \n");
  // No depths, or a first depth below 1: every depth is written as 1.
  const std::string expectDepth1 = "CHR   1925" + filler + filler + filler + filler + filler +
                                   "1000  11100  1" + filler + filler + filler + "  raw   \n";
  EXPECT_EQ(chronologyText("CHR", 1925, {1.0f, 1.1f}, {}, "raw"), expectDepth1);
  EXPECT_EQ(chronologyText("CHR", 1925, {1.0f, 1.1f}, {0, 7}, "raw"), expectDepth1);
  // -1000 takes the four-character identifier; its minus sign falls in column 6.
  const std::string minus1000 = chronologyText("ABCDEF", -1000, {1.0f}, {3}, "raw");
  EXPECT_EQ(minus1000.substr(0, 17), "ABCD -10001000  3");
  EXPECT_EQ(minus1000[5], '-');
  auto back = readAll(minus1000, kCrn);
  ASSERT_EQ(back.series.size(), 1u);
  EXPECT_EQ(back.series[0].first, -1000);
  EXPECT_EQ(back.series[0].id, "ABCD    ");
  EXPECT_EQ(chronologyText("ABCDEF", -1923, {1.0f}, {3}, "raw").substr(0, 10), "ABCDE-1923");
  EXPECT_EQ(chronologyText("ABCDEF", -12345, {1.0f}, {3}, "raw").substr(0, 10), "ABCD-12345");
  // Index 10 or more does not fit four columns.
  EXPECT_NE(chronologyText("C", 1900, {10.0f}, {1}, "raw").find("****"), std::string::npos);
}

// Identifiers are written in ASCII, a character a column, so that a name
// beyond ASCII neither splits a letter nor moves the year.
TEST(TrrwWrite, IdentifiersAreCutAtACharacterAndWrittenInAscii) {
  struct Case {
    std::string name;
    int width;
    std::string id;
  };
  const std::vector<Case> cases = {
      {"B\xC3\xA4rental S\xC3\xBC"
       "d.rwl",
       6, "Barent"},  // Bärental Süd.rwl
      {"S\xC3\xBC"
       "d.rwl",
       6, "Sud.rw"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA.rwl",
       6, "Lodz.r"},                                  // Łódź.rwl
      {"\xC3\x86\xC3\x98\xC3\x9F", 6, "AOs   "},      // Æ, Ø, ß
      {"\xE6\x97\xA5\xE6\x9C\xAC.rwl", 6, "__.rwl"},  // 日本.rwl: no base letter
      {"\xFF"
       "ab\xC3",
       6, "_ab_  "},  // bytes that are not UTF-8
      {"\xC1\x81"
       "x",
       6, "__x   "},  // an overlong form
      {"ab", 6, "ab    "},
      {"B\xC3\xA4rental", 4, "Bare"},  // the layout of the years below -9999
  };
  for (const Case& c : cases) EXPECT_EQ(tucsonIdentifier(c.name, c.width), c.id) << c.name;
  // The year of a chronology line stays in columns 7-10.
  const std::string line = chronologyText(
      "B\xC3\xA4rental S\xC3\xBC"
      "d.rwl",
      1923, {1.0f}, {1});
  EXPECT_EQ(line.substr(0, 10), "Barent1923");
  EXPECT_EQ(line.find('\n'), 88u);
}

TEST(TrrwRoundTrip, MeasurementsAndChronologiesInAllYearWidths) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> thousandth(0, 9989);
  for (int first : {1995, 2000, 9, 0, -5, -10, -999, -1000, -1001, -1005, -1923, -9999, -10000,
                    -10007, -12345}) {
    for (int n : {1, 7, 10, 23, 40}) {
      SCOPED_TRACE(std::to_string(first) + " / " + std::to_string(n));
      std::vector<float> values;
      std::vector<int> depths;
      for (int k = 0; k < n; ++k) {
        int m = thousandth(random);
        if (m == 999) m = 998;
        values.push_back(static_cast<float>(m) / 1000.0f);
        depths.push_back(1 + (m % 300));
      }
      // Identifiers as long as the layouts allow: a series that crosses the
      // year -1000 or -10000 loses characters of its identifier on the way
      // and is still one series. It keeps what its first line holds.
      auto asFirstLineHolds = [](std::string id, int year, std::size_t wide, std::size_t narrow) {
        const std::size_t width = year >= -999                     ? wide
                                  : year >= -9999 && year != -1000 ? wide - 1
                                                                   : narrow;
        id.resize(width, ' ');
        id.resize(8, ' ');
        return id;
      };
      auto measured = readAll(measurementsText("SERIES1", first, values) +
                                  measurementsText("SERIES2", first + 3, values),
                              kRw);
      ASSERT_EQ(measured.series.size(), 2u);
      EXPECT_EQ(measured.series[0].id, asFirstLineHolds("SERIES1", first, 8, 6));
      EXPECT_EQ(measured.series[1].id, asFirstLineHolds("SERIES2", first + 3, 8, 6));
      EXPECT_EQ(measured.series[0].first, first);
      EXPECT_EQ(measured.series[0].values, values);
      EXPECT_EQ(measured.series[1].first, first + 3);
      EXPECT_EQ(measured.series[1].values, values);

      auto chronology = readAll(chronologyText("CRN01", first, values, depths) +
                                    chronologyText("CRN02", first + 1, values, depths),
                                kCrn);
      ASSERT_GE(chronology.series.size(), 2u);
      std::vector<TucsonSeries> found;
      for (const auto& s : chronology.series)
        if (!s.values.empty()) found.push_back(s);
      ASSERT_EQ(found.size(), 2u);
      EXPECT_EQ(found[0].first, first);
      EXPECT_EQ(found[0].values, values);
      EXPECT_EQ(found[0].depths, depths);
      EXPECT_EQ(found[0].id, asFirstLineHolds("CRN01", first, 6, 4));
      EXPECT_EQ(found[1].id, asFirstLineHolds("CRN02", first + 1, 6, 4));
      EXPECT_EQ(found[1].first, first + 1);
      EXPECT_EQ(found[1].values, values);
    }
  }
}

TEST(TrrwRead, HeaderLinesGoToTheTitleAndTheConsole) {
  const std::string series = "ABC     1950" + fields({100, 200, 999}) + "\n";
  const std::string text =
      "SITE   1 A header line\nSITE   2 Second header\nSITE   3 Third\n"
      "SITE   4 Fourth header\n" +
      series;
  auto outcome = readAll(text, kRw);
  ASSERT_EQ(outcome.series.size(), 1u);
  EXPECT_EQ(outcome.title[0].substr(0, 22), "SITE   1 A header line");
  EXPECT_EQ(outcome.title[1].substr(0, 22), "SITE   2 Second header");
  EXPECT_EQ(outcome.title[2].substr(0, 14), "SITE   3 Third");
  for (const auto& t : outcome.title) EXPECT_EQ(t.size(), 100u);
  EXPECT_NE(outcome.console.find("\n title of data:\nSITE   1 A header line\nSITE   2 Second "
                                 "header\nSITE   3 Third\nSITE   4 Fourth header\n"),
            std::string::npos);
  EXPECT_EQ(outcome.series[0].values, hundredths({100, 200}));

  // An empty line between series, and a line with a blank year field, are passed over.
  auto spaced = readAll(series + "\n   \nABC     \n" + series, kRw);
  EXPECT_EQ(spaced.series.size(), 2u);

  // A line longer than the buffer is cut to 100 characters.
  auto longLine = readAll("SITE   1 " + std::string(95, 'h') + "TAIL\n" + series, kRw);
  EXPECT_EQ(longLine.title[0], "SITE   1 " + std::string(91, 'h'));
}

TEST(TrrwRead, MoreThan25LinesThatAreNotDataFailTheRead) {
  std::string text;
  for (int k = 0; k < 30; ++k) text += "not a data line " + std::to_string(k) + "\n";
  auto outcome = readAll(text, kRw, "x.rwl");
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.series.empty());
  EXPECT_NE(outcome.problem.find("x.rwl does not look like a file of ring widths: line 4"),
            std::string::npos)
      << outcome.problem;
  std::size_t shown = 0;
  for (auto p = outcome.console.find("not a data line"); p != std::string::npos;
       p = outcome.console.find("not a data line", p + 1))
    ++shown;
  EXPECT_EQ(shown, 25u);
}

const float M = kMissing;

// Files as people keep them: every value stands at the year its line names,
// a year that cannot be read is missing (kMissing) at its own year, and the
// console names the file and the line of each fault.
TEST(TrrwRead, MessyRingWidthFiles) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<int, std::vector<float>>> series;  // first year, values
    std::string warning;                                     // "" when none is due
  };
  const std::string title = "SITE 1 a title line\n";
  // Three decades of a series named by the identifier columns `id` (8
  // characters); the year of the second cannot be read, which leaves it missing.
  auto yearlessDecade = [](const std::string& id) {
    return id + "1955" + fields({1, 2, 3, 4, 5}) + "\n" + id + "19x0" +
           fields({6, 6, 6, 6, 6, 6, 6, 6, 6, 6}) + "\n" + id + "1970" + fields({7, 999}) + "\n";
  };
  const std::vector<float> decadeMissing = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, M, M, M,
                                            M,     M,     M,     M,     M,     M, M, 0.07f};
  const std::string tabbedDecade = "AAA     1955" + fields({1, 2, 3, 4, 5}) +
                                   "\nAAA\t1960\t6\t6\nAAA     1970" + fields({7, 999}) + "\n";
  const std::vector<Case> cases = {
      {"a good file",
       title + "AAA     1950" + fields({100, 200, 999}) + "\n",
       {{1950, {1.0f, 2.0f}}},
       ""},
      {"999 followed by values on its line is a width of 0.999 mm",
       "AAA     1950" + fields({1000, 999, 1200, -9999}) + "\n",
       {{1950, {1.0f, 0.999f, 1.2f}}},
       ""},
      {"999 filling its line while the series goes on",
       "AAA     1958" + fields({1000, 999}) + "\nAAA     1960" + fields({1100, -9999}) + "\n",
       {{1958, {1.0f, 0.999f, 1.1f}}},
       ""},
      {"999 filling the line of a series that ends there is the end marker",
       "AAA     1958" + fields({100, 999}) + "\nBBB     1960" + fields({110, 999}) + "\n",
       {{1958, {1.0f}}, {1960, {1.1f}}},
       ""},
      {"a short line inside a series leaves its decade missing, not zero",
       "AAA     1950" + fields({100, 200}) + "\nAAA     1960" + fields({300, 999}) + "\n",
       {{1950, {1.0f, 2.0f, M, M, M, M, M, M, M, M, 3.0f}}},
       "WARNING: line 2 of test.rwl: year 1960 where 1952 was expected in series AAA; the years "
       "1952 to 1959 are missing."},
      {"a decade whose year cannot be read is a gap, later decades keep their years",
       yearlessDecade("AAA     "),
       {{1955, decadeMissing}},
       "WARNING: line 2 of test.rwl: cannot be read as data inside series AAA; its years are "
       "missing."},
      {"a field that cannot be read is missing at its own year",
       "AAA     1955" + fields({1, 2, 3, 4, 5}) + "\nAAA     1960   1x0     6   999\n",
       {{1955, {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, M, 0.06f}}},
       "WARNING: line 2 of test.rwl: cannot read 1 value(s) of series AAA; year(s) 1960 are "
       "missing."},
      {"tabs inside a series: the decade is missing",
       tabbedDecade,
       {{1955, decadeMissing}},
       "WARNING: line 2 of test.rwl: cannot be read as data inside series AAA"},
      {"no end marker before the next identifier: two series, the scale of the others",
       "AAA     1955" + fields({1000, 2000}) + "\nBBB     1960" + fields({3000, -9999}) + "\n",
       {{1955, {1.0f, 2.0f}}, {1960, {3.0f}}},
       "WARNING: series AAA in test.rwl has no end marker;\n          its values are read as "
       "thousandths of a millimetre, like the other series of the file."},
      {"no end marker at the end of the file: no ring from the empty fields",
       "AAA     1950" + fields({100, 999}) + "\nBBB     1955" + fields({300, 400}) + "\n",
       {{1950, {1.0f}}, {1955, {3.0f, 4.0f}}},
       "its values are read as hundredths of a millimetre, like the other series of the file."},
      {"series of both scales: an unmarked one is read as hundredths",
       "AAA     1950" + fields({100, 999}) + "\nBBB     1950" + fields({1000, -9999}) +
           "\nCCC     1950" + fields({300}) + "\n",
       {{1950, {1.0f}}, {1950, {1.0f}}, {1950, {3.0f}}},
       "as the other series of the file differ in scale."},
      {"the same identifier starting again at an earlier year is a new series",
       "AAA     1955" + fields({1, 2, 3, 4, 5}) + "\nAAA     1950" + fields({6, 999}) + "\n",
       {{1955, {0.01f, 0.02f, 0.03f, 0.04f, 0.05f}}, {1950, {0.06f}}},
       "WARNING: line 2 of test.rwl: year 1950 where 1960 was expected in series AAA (is an end "
       "marker missing?); it starts a new series."},
      {"values beyond the decade are reported",
       "AAA     1955" + fields({1, 2, 3, 4, 5, 6}) + "\nAAA     1960" + fields({7, 999}) + "\n",
       {{1955, {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.07f}}},
       "WARNING: line 1 of test.rwl: values after the end of the decade of series AAA are not "
       "read."},
      {"a tab in the last value field makes the line no data",
       title + "AAA     1950" + fields({100, 100, 100, 100, 100, 100, 100, 100, 100}) +
           "   \t10\nBBB     1960" + fields({200, 999}) + "\n",
       {{1960, {2.0f}}},
       "WARNING: line 2 of test.rwl: tab characters in the fixed columns"},
      {"a tab after the fixed columns is no fault",
       "AAA     1950" + fields({100, 100, 100, 100, 100, 100, 100, 100, 100, 100}) +
           "\tremark\nAAA     1960" + fields({999}) + "\n",
       {{1950, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}}},
       ""},
      {"a tab in a title line without a year is no fault of the data",
       "Pine Ridge\tsite of oaks, 2011\nAAA     1950" + fields({100, 200, 999}) + "\n",
       {{1950, {1.0f, 2.0f}}},
       ""},
      {"tabs inside a series are named as the cause of its missing decade",
       tabbedDecade,
       {{1955, decadeMissing}},
       "WARNING: line 2 of test.rwl: tab characters in the fixed columns"},
      {"an identifier holding a blank keeps its damaged line",
       yearlessDecade("AB 01   "),
       {{1955, decadeMissing}},
       "WARNING: line 2 of test.rwl: cannot be read as data inside series AB 01; its years are "
       "missing."},
      {"an identifier after leading blanks keeps its damaged line",
       yearlessDecade("  AB01  "),
       {{1955, decadeMissing}},
       "WARNING: line 2 of test.rwl: cannot be read as data inside series"},
      {"an unreadable field of a line that ends its series is named by that line",
       "AAA     1950" + fields({100, 100, 100, 100, 100, 100, 100, 100, 100, 100}) +
           "\nAAA     1960   1x0" + fields({100, 100, 100, 100, 100, 100, 100, 100, 999}) +
           "\nBBB     1970" + fields({110, 999}) + "\n",
       {{1950,
         {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, M, 1.0f, 1.0f, 1.0f, 1.0f,
          1.0f, 1.0f, 1.0f, 1.0f}},
        {1970, {1.1f}}},
       "WARNING: line 2 of test.rwl: cannot read 1 value(s) of series AAA; year(s) 1960 are "
       "missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(c.text, kRw);
    EXPECT_FALSE(outcome.failed) << outcome.problem;
    ASSERT_EQ(outcome.series.size(), c.series.size()) << outcome.console;
    for (std::size_t i = 0; i < c.series.size(); ++i) {
      EXPECT_EQ(outcome.series[i].first, c.series[i].first);
      EXPECT_EQ(outcome.series[i].values, c.series[i].second);
    }
    if (c.warning.empty())
      EXPECT_EQ(outcome.console.find("WARNING"), std::string::npos) << outcome.console;
    else
      EXPECT_NE(outcome.console.find(c.warning), std::string::npos) << outcome.console;
  }
  // A chronology file of several blocks, each after its own title lines,
  // reads without a warning.
  const std::string block = chronologyText("AAA", 1950, {1.0f, 1.1f, 0.9f}, {3, 3, 3});
  EXPECT_EQ(readAll(title + block + title + block, kCrn).console.find("WARNING"),
            std::string::npos);
  EXPECT_EQ(readAll("Pine Ridge\tsite of oaks, 2011\n" + block, kCrn).console.find("WARNING"),
            std::string::npos);
}

// A file read as the wrong kind is refused with the first line that does
// not fit, before it can give wrong series or exceed the limits.
TEST(TrrwRead, AFileOfAnotherKindDoesNotFit) {
  struct Case {
    const char* what;
    std::string text;
    TucsonKind kind;
    std::string problem;
  };
  const std::string rings = measurementsText("TREE01", 1923, std::vector<float>(30, 1.0f)) +
                            measurementsText("TREE02", 1950, std::vector<float>(30, 1.0f));
  std::string column80Typo = std::string(79, ' ') + "#\n";
  column80Typo.replace(0, 8, "SITE0001");
  column80Typo += "n " + fields({3}, 8) + "  " + fields({1901}, 8) + "  (3f8.3)\n" +
                  "   1.000   2,000   3.000\n";
  // A remark line after the title lines, and a real fault later on: the
  // fault is named, not the remark.
  const std::string titles = "SITE 1 a title line\nSITE 2 species\nSITE 3 years\n";
  const std::string crnAAA = chronologyText("AAA", 1900, std::vector<float>(20, 1.0f), {});
  std::string crnBBB = chronologyText("BBB", 1900, std::vector<float>(25, 1.0f), {});
  crnBBB.replace(crnBBB.find("BBB   1910"), 10, "BBB   1920");
  const std::string remarkThenSkip = titles + crnAAA.substr(0, crnAAA.find("AAA   1920")) +
                                     "AAA   1920 note: re-measured\n" + crnBBB;
  const std::string remarkThenColumn80Typo = titles + "a remark that is not data\n" + column80Typo;
  const std::vector<Case> cases = {
      {"a chronology out of step after a remark line", remarkThenSkip, kCrn,
       "test.rwl does not look like a file of chronologies (Tucson index format): line 8 holds "
       "the year 1920 where 1910 was expected"},
      {"a typo in a column-80 value after a remark line", remarkThenColumn80Typo, kRw,
       "test.rwl does not look like the column-80 format: line 7 cannot be read"},
      {"ring widths read as chronologies", rings, kCrn,
       "test.rwl does not look like a file of chronologies (Tucson index format): from line 1 "
       "on it holds ring widths (a decade per line); read it as format 1"},
      {"chronologies read as ring widths", titles + crnAAA + crnAAA, kRw,
       "test.rwl does not look like a file of ring widths: from line 4 on it holds chronologies "
       "(indices with sample depths); read it as format 2"},
      {"a typo in a column-80 value", column80Typo, kRw,
       "test.rwl does not look like the column-80 format: line 3 cannot be read"},
      {"a \"#\" in column 80 of a ring-width file", std::string(79, ' ') + "#\n" + rings, kRw,
       "test.rwl does not look like the column-80 format: line 1 has \"#\" in column 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(c.text, c.kind);
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
  }
  // A chronology whose later line skips a decade does not fit either.
  std::string skipped = chronologyText("CRN", 1950, std::vector<float>(25, 1.0f), {});
  skipped.replace(skipped.find("CRN   1960"), 10, "CRN   1970");
  const ReadOutcome outcome = readAll(skipped, kCrn);
  EXPECT_TRUE(outcome.failed);
  EXPECT_NE(outcome.problem.find("line 2 holds the year 1970 where 1960 was expected"),
            std::string::npos)
      << outcome.problem;
}

// The first line of a series is read like any other line of it: what cannot
// be read is missing at its own years, the series keeps its first year, and
// the file's title stays the title. Title lines stand only before the first
// data line; a line after it that is not data is named and not read.
TEST(TrrwRead, TheFirstLineOfASeriesIsADataLine) {
  struct Case {
    const char* what;
    std::string firstLine;  // the first line of BBB (1900-1909), after a good series AAA
    std::vector<float> bbb;
    std::string warning;
  };
  const std::string title = "SITE 1 a title line\n";
  const std::string aaa = "AAA     1900" +
                          fields({100, 100, 100, 100, 100, 100, 100, 100, 100, 100}) +
                          "\nAAA     1910" + fields({100, 999}) + "\n";
  const std::string rest = "BBB     1910" + fields({300, 999}) + "\n";
  const std::string ten = fields({200, 200, 200, 200, 200, 200, 200, 200, 200});
  const std::vector<Case> cases = {
      {"a letter for a digit in a value",
       "BBB     1900" + ten.substr(0, 48) + "    7O   200",
       {2, 2, 2, 2, 2, 2, 2, 2, M, 2, 3},
       "WARNING: line 4 of test.rwl: cannot read 1 value(s) of series BBB; year(s) 1908 are "
       "missing."},
      {"a letter in the year",
       "BBB     19O0" + ten + "   200",
       {M, M, M, M, M, M, M, M, M, M, 3},
       "WARNING: line 4 of test.rwl: cannot be read as the first line of series BBB; its years "
       "1900 to 1909 are missing."},
      {"a value written free form",
       "BBB     1900" + ten.substr(0, 48) + "  2 00   200",
       {2, 2, 2, 2, 2, 2, 2, 2, M, 2, 3},
       "cannot read 1 value(s) of series BBB; year(s) 1908 are missing."},
      {"a carriage return and a tab at the end",
       "BBB     1900" + ten + "   200\r\t\r",
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(title + aaa + c.firstLine + "\n" + rest, kRw);
    ASSERT_EQ(outcome.series.size(), 2u) << outcome.console;
    EXPECT_EQ(outcome.series[1].first, 1900);
    std::vector<float> expected;
    for (float v : c.bbb) expected.push_back(v == M ? M : v);
    EXPECT_EQ(outcome.series[1].values, expected);
    EXPECT_EQ(trimRight(outcome.title[0]), "SITE 1 a title line");
    if (c.warning.empty())
      EXPECT_EQ(outcome.console.find("WARNING"), std::string::npos) << outcome.console;
    else
      EXPECT_NE(outcome.console.find(c.warning), std::string::npos) << outcome.console;
  }
  // A line that is not data after the first series is named, not made a title.
  const ReadOutcome remark = readAll(title + aaa + "re-measured 2011, see notes\n" + rest, kRw);
  EXPECT_EQ(remark.series.size(), 2u);
  EXPECT_EQ(trimRight(remark.title[0]), "SITE 1 a title line");
  EXPECT_EQ(trim(remark.title[1]), "");
  EXPECT_NE(remark.console.find("WARNING: line 4 of test.rwl: not a data line"), std::string::npos)
      << remark.console;
}

// Lines as other programs write them: the end marker in the field after
// ten values, and an identifier typed in another letter case.
TEST(TrrwRead, OtherWritersLines) {
  const std::string full = fields({100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
  // End markers in columns 73-78 of a full line: the series ends there, in
  // the scale the marker gives.
  for (const int marker : {999, -9999}) {
    const ReadOutcome outcome = readAll(
        "AAA     1910" + full + fields({marker}) + "\nBBB     1910" + fields({50, 999}) + "\n",
        kRw);
    ASSERT_EQ(outcome.series.size(), 2u) << outcome.console;
    EXPECT_EQ(outcome.series[0].values, std::vector<float>(10, marker == 999 ? 1.0f : 0.1f));
    EXPECT_EQ(outcome.console.find("WARNING"), std::string::npos) << outcome.console;
  }
  // A tag in those columns is no marker.
  EXPECT_EQ(
      readAll("AAA     1910" + full + "  rawrwl\nAAA     1920" + fields({100, 999}) + "\n", kRw)
          .series.at(0)
          .values.size(),
      11u);
  // An identifier differing in letter case, on the line the series expects
  // next, is the series' own: one warning for the file.
  const ReadOutcome cased = readAll("Ab01    1910" + full + "\nAB01    1920" + full +
                                        "\nab01    1930" + fields({100, 999}) + "\n",
                                    kRw);
  ASSERT_EQ(cased.series.size(), 1u) << cased.console;
  EXPECT_EQ(cased.series[0].values.size(), 21u);
  EXPECT_NE(cased.console.find("WARNING: line 2 of test.rwl: identifier AB01 differs from Ab01 "
                               "only in letter case; it is read as series Ab01."),
            std::string::npos)
      << cased.console;
  EXPECT_EQ(cased.console.find("line 3 of test.rwl"), std::string::npos);
  // At a year that does not follow, it is another series.
  EXPECT_EQ(readAll("Ab01    1910" + full + "\nAB01    1950" + fields({100, 999}) + "\n", kRw)
                .series.size(),
            2u);
}

// Lines written one column to the left (a 6-character identifier, a blank
// and the year in columns 8-11, or a 7-character identifier run into the
// year) are read at their years, never as the years 801 or 181, with one
// warning naming the series; a single such line inside a series is read in
// its own columns and named.
TEST(TrrwRead, LinesOneColumnToTheLeft) {
  // A line of `id` (7 columns) and `year` with the values in fields of 6
  // columns from column 12.
  auto left = [](const std::string& id, int year, std::initializer_list<int> values) {
    return fmtText(id, 7) + std::to_string(year) + fields(values) + "\n";
  };
  auto inColumns = [](const std::string& id, int year, std::initializer_list<int> values) {
    return fmtText(id, 8) + std::to_string(year) + fields(values) + "\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, int>> series;  // identifier and first year
    std::vector<std::size_t> lengths;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"a 6-character identifier and a blank",
       left("SYL01A", 1801, {123, 145, 167, 189, 210, 232, 254, 276, 298}) +
           left("SYL01A", 1810, {111, 122, 133, 999}) +
           left("SYL02A", 1995, {100, 120, 140, 160, 180}) + left("SYL02A", 2000, {150, 999}),
       {{"SYL01A", 1801}, {"SYL02A", 1995}},
       {12, 6},
       "WARNING: test.rwl: series SYL01A, SYL02A are written one column to the left of the "
       "Tucson layout"},
      {"a 7-character identifier run into the year",
       left("SYL01AX", 1805, {200, 210, 220, 230, 240}) + left("SYL01AX", 1810, {250, -9999}),
       {{"SYL01AX", 1805}},
       {6},
       "WARNING: test.rwl: series SYL01AX is written one column to the left"},
      {"one series of a file one column to the left",
       inColumns("GOOD01", 1950, {100, 110, 999}) + left("BAD01", 1951, {100, 110, 999}) +
           inColumns("GOOD02", 1950, {100, 110, 999}),
       {{"GOOD01", 1950}, {"BAD01", 1951}, {"GOOD02", 1950}},
       {2, 2, 2},
       "series BAD01 is written one column to the left"},
      {"one line of a series one column to the left",
       inColumns("MIX01", 1905, {100, 110, 120, 130, 140}) +
           left("MIX01", 1910, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}) +
           inColumns("MIX01", 1920, {100, 999}),
       {
           {"MIX01", 1905},
       },
       {16},
       "WARNING: line 2 of test.rwl: written one column to the left of the other lines of "
       "series MIX01; it is read in its own columns."},
      {"a line one column to the left whose first value fills its field, inside a series",
       inColumns("MIX02", 1905, {100, 110, 120, 130, 140}) +
           left("MIX02", 1910, {100000, 100, 100, 100, 100, 100, 100, 100, 100, 100}) +
           inColumns("MIX02", 1920, {100, 999}),
       {{"MIX02", 1905}},
       {16},
       "WARNING: line 2 of test.rwl: written one column to the left of the other lines of "
       "series MIX02; it is read in its own columns."},
      {"a line whose first value fills its field, inside a series one column to the left",
       left("SYL03A", 1805, {200, 210, 220, 230, 240}) +
           left("SYL03A", 1810, {100000, 210, 220, 230, 240, 250, 260, 270, 280, 290}) +
           left("SYL03A", 1820, {300, -9999}),
       {{"SYL03A", 1805}},
       {16},
       "series SYL03A is written one column to the left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(c.text, kRw);
    EXPECT_EQ(outcome.series.size(), c.series.size()) << outcome.console;
    for (std::size_t k = 0; k < std::min(c.series.size(), outcome.series.size()); ++k) {
      EXPECT_EQ(trimRight(outcome.series[k].id), c.series[k].first);
      EXPECT_EQ(outcome.series[k].first, c.series[k].second);
      EXPECT_EQ(outcome.series[k].values.size(), c.lengths[k]);
      for (float v : outcome.series[k].values) EXPECT_GT(v, 0.0f);  // no gap, no marker
    }
    EXPECT_NE(outcome.console.find(c.warning), std::string::npos) << outcome.console;
    EXPECT_EQ(outcome.console.find("expected"), std::string::npos) << outcome.console;
  }
  // The values stand at their years: 1.23 mm in 1801, 1.33 mm in 1812.
  const ReadOutcome first = readAll(cases[0].text, kRw);
  EXPECT_EQ(first.series[0].values.front(), 1.23f);
  EXPECT_EQ(first.series[0].values.back(), 1.33f);
}

// A line is read one column to the left only when its year ends in column
// 11 with column 12 blank and every value ends in the last column of its
// shifted field: a line in the Tucson columns whose values fill their fields
// keeps its year, and a line whose values end elsewhere is not cut into
// numbers across the fields.
TEST(TrrwRead, OnlyALineWhoseYearAndValuesSitOneColumnLeftIsReadSo) {
  const ReadOutcome full = readAll(
      "AAA     1950" +
          fields({100000, 100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008, 100009}) +
          "\nAAA     1960" + fields({100010, -9999}) + "\n",
      kRw);
  ASSERT_EQ(full.series.size(), 1u) << full.console;
  EXPECT_EQ(full.series[0].first, 1950);
  ASSERT_EQ(full.series[0].values.size(), 11u);
  EXPECT_EQ(full.series[0].values.back(), 100.01f);
  EXPECT_EQ(full.console.find("one column to the left"), std::string::npos) << full.console;

  // Values ending one column before the shifted fields end: read across
  // them, the end marker would become 0.99 and 0.09 mm.
  const ReadOutcome off = readAll("ABCDEF 1950    5     6     999\n", kRw);
  ASSERT_EQ(off.series.size(), 1u) << off.console;
  EXPECT_EQ(off.series[0].values, (std::vector<float>{0.05f, 0.06f}));
}

// A whole series on one line (about 600 columns, as a spreadsheet writes it)
// is refused naming the line and its count of values: no value beyond the
// decade is dropped, and no scale is guessed from an end marker not read.
TEST(TrrwRead, AWholeSeriesOnOneLineIsRefused) {
  std::string text = "SITE 1 a title line\n";
  for (const char* id : {"AAA", "BBB"}) {
    text += fmtText(id, 8) + "1901";
    for (int k = 0; k < 98; ++k) text += fields({100 + k});
    text += fields({-9999}) + "\n";
  }
  const ReadOutcome outcome = readAll(text, kRw);
  EXPECT_TRUE(outcome.failed);
  EXPECT_NE(outcome.problem.find("line 2 holds 99 values after its year, where a Tucson line "
                                 "holds one decade (at most 10 values in columns 13-72, then its "
                                 "end marker): is each series written on one line?"),
            std::string::npos)
      << outcome.problem;
  EXPECT_EQ(outcome.console.find("no end marker"), std::string::npos) << outcome.console;
  // A card number or a tag after the decade (columns 73-80) is no value.
  const std::string full = fields({100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
  for (const std::string after : {"00000042", "  rawrwl"}) {
    const ReadOutcome card =
        readAll("AAA     1910" + full + after + "\nAAA     1920" + fields({100, 999}) + "\n", kRw);
    EXPECT_FALSE(card.failed) << after;
    ASSERT_EQ(card.series.size(), 1u) << after;
    EXPECT_EQ(card.series[0].values.size(), 11u) << after;
  }
}

// A file from which no series comes says which line looked like data and
// what in it cannot be read.
TEST(TrrwRead, NoSeriesSaysWhy) {
  struct Case {
    const char* what;
    std::string text;
    std::string problem;
  };
  const std::string title = "SITE 1 a title line\n";
  const std::vector<Case> cases = {
      {"numbers written free form", title + "SeriesA  1   10 30 50 70 999\n",
       "line 2 looks like data, but value 1 (columns 13-18) reads \" 10 30\": numbers written "
       "free form"},
      {"a point for a missing value", title + "AAA     1950   100     .   200   999\n",
       "line 2 looks like data, but value 2 (columns 19-24) reads \"     .\": a Tucson value is "
       "a whole number"},
      {"tabs", title + "AAA\t1950\t100\t200\t999\n", "line 2 looks like data, but it holds tab"},
      {"a UTF-16 file",
       std::string("\xFF\xFE"
                   "A\0A\0A\0 \0 \0 \0 \0 \0"
                   "1\0"
                   "9\0",
                   22),
       "line 1 looks like data, but it holds control characters (is the file saved as UTF-16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(c.text, kRw);
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.series.empty());
    EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
  }
}

TEST(TrrwRead, ControlCharactersOfTitlesAreNotEchoedRaw) {
  const ReadOutcome outcome = readAll(
      std::string("SITE\x1b[2J\x07 title\n") + "AAA     1950" + fields({100, 999}) + "\n", kRw);
  EXPECT_NE(outcome.console.find("SITE?[2J? title"), std::string::npos) << outcome.console;
  EXPECT_EQ(outcome.title[0].substr(0, 6), "SITE\x1b[");  // the title keeps the line as read
}

TEST(TrrwRead, DamagedInputNeverBreaksTheReader) {
  const std::string good = "ABC     1950" + fields({100, 200, 300, 999}) + "\n";
  std::string binary;
  std::mt19937 random(11);
  for (int k = 0; k < 20000; ++k) binary += static_cast<char>(random() & 0xff);
  std::string tabs = "ABC\t1950\t100\t200\t999\n" + good;
  std::string crlf = "HEAD 1 title\r\n" + good.substr(0, good.size() - 1) + "\r\n";

  struct Case {
    const char* what;
    std::string text;
    TucsonKind kind;
  };
  const std::vector<Case> cases = {
      {"empty file", "", kRw},
      {"binary", binary, kRw},
      {"binary chronology", binary, kCrn},
      {"tabs", tabs, kRw},
      {"truncated line", "ABC     1950   100   2", kRw},
      {"truncated year", "ABC     19", kRw},
      {"text in fields", "ABC     1950   1x0   200   999\n" + good, kRw},
      {"only markers", "ABC     1950   999\n", kRw},
      {"huge numbers", "ABC     1950999999-99999\n", kCrn},
      {"column 80 without a series", std::string(79, ' ') + "#\nend\n", kRw},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadOutcome outcome;
    ASSERT_NO_THROW(outcome = readAll(c.text, c.kind));
    for (const auto& s : outcome.series) {
      EXPECT_FALSE(s.values.empty());
      EXPECT_LE(s.values.size(), static_cast<std::size_t>(kMaxYears));
      EXPECT_EQ(s.id.size(), 8u);
    }
    for (const auto& line : outcome.title) EXPECT_EQ(line.size(), 100u);
  }
  EXPECT_EQ(readAll("", kRw).series.size(), 0u);
  // Outside a series a line with text in a field is a header line.
  auto textField = readAll("ABC     1950   1x0   200   999\n" + good, kRw);
  ASSERT_EQ(textField.series.size(), 1u);
  EXPECT_EQ(textField.title[0].substr(0, 12), "ABC     1950");
  // The values of a cut last line, and no more.
  auto truncated = readAll("ABC     1950   100   2", kRw);
  ASSERT_EQ(truncated.series.size(), 1u);
  EXPECT_EQ(truncated.series[0].values, hundredths({100, 2}));
  auto windows = readAll(crlf, kRw);
  ASSERT_EQ(windows.series.size(), 1u);
  EXPECT_EQ(windows.series[0].values, hundredths({100, 200, 300}));
  EXPECT_EQ(windows.title[0], "HEAD 1 title" + std::string(88, ' '));
}

TEST(TrrwRead, ASeriesBeyondTheYearLimitStopsTheRun) {
  std::vector<float> values(kMaxYears, 0.5f);
  auto fits = readAll(measurementsText("LONG", -2000, values), kRw);
  ASSERT_EQ(fits.series.size(), 1u);
  EXPECT_EQ(fits.series[0].values.size(), static_cast<std::size_t>(kMaxYears));

  values.push_back(0.5f);
  for (const std::string& text : {measurementsText("LONG", -2000, values)}) {
    try {
      readAll(text, kRw, "long.rwl");
      ADD_FAILURE() << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.status(), ExitStatus::kDataError);
      std::string all;
      for (const auto& l : stop.lines()) all += l + "\n";
      EXPECT_NE(all.find("long.rwl"), std::string::npos) << all;
      EXPECT_NE(all.find("9001"), std::string::npos) << all;
    }
  }
  std::vector<float> longChronology(kMaxYears + 1, 1.0f);
  EXPECT_THROW(readAll(chronologyText("C", 1, longChronology, {}), kCrn), FatalStop);
}

// A title line with "#" in column 80, then the count, first year and format.
std::string column80(const std::string& id, int n, int first, const std::string& format,
                     const std::string& values) {
  std::string title = id + " column-80 series";
  title.resize(79, ' ');
  std::string head = "n " + fields({n}, 8) + "  " + fields({first}, 8) + "  " + format;
  return title + "#\n" + head + "\n" + values;
}

TEST(Datar, ReadsTheColumn80Format) {
  const std::string text =
      column80("SITE0001", 12, 1901, "(10f8.3)",
               "   1.234   0.567   1.000   2.000   3.000   4.000   5.000   6.000   7.000    8000\n"
               "   9.000  10.500\n") +
      "ABC     1950" + fields({100, 999}) + "\n" +
      column80("SITE0002", 3, -50, "(3f6.2)", "  1.00  2.00  3.00\n");
  auto outcome = readAll(text, kRw);
  ASSERT_EQ(outcome.series.size(), 3u);
  const auto& a = outcome.series[0];
  EXPECT_EQ(a.id, "SITE0001");
  EXPECT_EQ(a.first, 1901);
  ASSERT_EQ(a.values.size(), 12u);
  EXPECT_FLOAT_EQ(a.values[0], 1.234f);
  EXPECT_FLOAT_EQ(a.values[9], 8.0f);  // no decimal point: the last three digits are decimals
  EXPECT_FLOAT_EQ(a.values[11], 10.5f);
  EXPECT_EQ(outcome.series[1].values, hundredths({100}));
  EXPECT_EQ(outcome.series[2].id, "SITE0002");
  EXPECT_EQ(outcome.series[2].first, -50);
  EXPECT_EQ(outcome.series[2].values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(Datar, ValuesThatCannotBeReadFailTheFile) {
  auto bad = readAll(column80("SITE0001", 4, 1901, "(4f8.3)", "   1.000   x.000\n"), kRw);
  EXPECT_TRUE(bad.failed);
  EXPECT_NE(bad.console.find(">> sbr datar:  error reading data"), std::string::npos);
  EXPECT_NE(bad.problem.find("line 3 cannot be read with the format (4f8.3) of series SITE0001"),
            std::string::npos)
      << bad.problem;

  auto shortFile = readAll(column80("SITE0001", 4, 1901, "(2f8.3)", "   1.000   2.000\n"), kRw);
  EXPECT_TRUE(shortFile.failed);
  EXPECT_NE(shortFile.console.find(">> sbr datar:  unexpected end reading data"),
            std::string::npos);
  EXPECT_NE(shortFile.problem.find("series SITE0001 has 2 of its 4 values"), std::string::npos)
      << shortFile.problem;

  auto badFormat = readAll(column80("SITE0001", 2, 1901, "(2q8.3)", "   1.000   2.000\n"), kRw);
  EXPECT_TRUE(badFormat.failed);

  EXPECT_THROW(readAll(column80("SITE0001", 9002, 1, "(10f8.3)", ""), kRw), FatalStop);
}

// The collections of the shared data folder, read completely.
class SharedData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(SYLVANEX_SHARED_DATA)) GTEST_SKIP() << "no shared data";
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(std::string(SYLVANEX_SHARED_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(SharedData, CollectionsReadCompletelyAndWriteBackUnchanged) {
  struct Case {
    const char* file;
    std::size_t series;
    std::size_t names;
    int first, last;
  };
  // ca667 holds 311 series ended by their markers; two of them are both named
  // ST850A, so the collection has 310 trees by name.
  for (const Case& c :
       {Case{"ca533.rwl", 34, 34, 626, 1983}, Case{"co021.rwl", 35, 35, 1176, 1963},
        Case{"wa082.rwl", 23, 23, 1698, 1983}, Case{"ca667.rwl", 311, 310, -2649, 2005}}) {
    SCOPED_TRACE(c.file);
    auto outcome = readAll(contents(c.file), kRw, c.file);
    ASSERT_EQ(outcome.series.size(), c.series);
    int first = 99999, last = -99999;
    std::string written;
    for (const auto& s : outcome.series) {
      ASSERT_FALSE(s.values.empty());
      first = std::min(first, s.first);
      last = std::max(last, s.first + static_cast<int>(s.values.size()) - 1);
      written += measurementsText(s.id, s.first, s.values);
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    std::set<std::string> names;
    for (const auto& s : outcome.series) names.insert(s.id);
    EXPECT_EQ(names.size(), c.names);
    auto again = readAll(written, kRw);
    ASSERT_EQ(again.series.size(), c.series);
    for (std::size_t i = 0; i < c.series; ++i) {
      EXPECT_EQ(again.series[i].id, outcome.series[i].id);
      EXPECT_EQ(again.series[i].first, outcome.series[i].first);
      EXPECT_EQ(again.series[i].values, outcome.series[i].values) << outcome.series[i].id;
    }
  }
  auto wa082 = readAll(contents("wa082.rwl"), kRw);
  EXPECT_EQ(wa082.title[0].substr(0, 42), "712    1 Hurricane Ridge WIDTH_RING ABAM -");
  EXPECT_EQ(wa082.title[1].substr(0, 9), "712    2 ");
  EXPECT_EQ(wa082.title[2].substr(0, 28), "712    3 FRITZ SCHWEINGRUBER");
}

TEST_F(SharedData, TheDamagedCollectionIsReadAndItsFaultsShow) {
  ReadOutcome outcome;
  ASSERT_NO_THROW(outcome = readAll(contents("cana326_error.rwl"), kRw, "cana326_error.rwl"));
  ASSERT_GT(outcome.series.size(), 100u);
  EXPECT_EQ(outcome.title[0].substr(0, 15), "YUK    1 Yukon ");
  // Lines of NRX14A with gap values (-7) stand between two halves of NRX14B:
  // NRX14B ends without its marker where they begin, they are a series of
  // their own (1300 to 1349) and NRX14B starts again after them.
  std::vector<std::pair<int, std::size_t>> nrx14b;
  for (const auto& s : outcome.series) {
    EXPECT_GE(s.first, 1067);
    EXPECT_LE(s.first + static_cast<int>(s.values.size()) - 1, 2002);
    if (s.id == "NRX14B  ") nrx14b.emplace_back(s.first, s.values.size());
    if (s.id == "NRX14A  " && s.first == 1300) {
      EXPECT_EQ(s.values.size(), 50u);
    }
  }
  EXPECT_EQ(nrx14b, (std::vector<std::pair<int, std::size_t>>{{1252, 48}, {1350, 186}}));
  EXPECT_NE(outcome.console.find("line 733 of cana326_error.rwl: identifier NRX14A inside series "
                                 "NRX14B"),
            std::string::npos);
}

}  // namespace
}  // namespace sylvanex
