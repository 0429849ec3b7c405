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
#include "common/limits.h"
#include "scripted_console.h"

namespace sylvanex {
namespace {

using testing::ScriptedConsole;

struct ReadOutcome {
  std::vector<TucsonSeries> series;
  std::array<std::string, 3> title;
  std::string console;
  int calls = 0;
};

// Calls trrw until the end of the file, keeping every call's series (also the empty ones).
ReadOutcome readAll(const std::string& text, std::string_view mode,
                    const std::string& fileName = "test.rwl") {
  ScriptedConsole session("");
  std::istringstream in(text);
  TucsonReader reader(session.con, in, fileName);
  ReadOutcome outcome;
  TucsonSeries series;
  for (int guard = 0; guard < 100000; ++guard) {
    reader.trrw(series, mode);
    ++outcome.calls;
    if (series.n != kTucsonEnd) outcome.series.push_back(series);
    if (reader.status() == kTucsonEnd) break;
  }
  outcome.title = reader.title();
  outcome.console = session.text();
  return outcome;
}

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
    auto outcome = readAll(c.text, "mr");
    ASSERT_EQ(outcome.series.size(), 1u);
    const auto& s = outcome.series[0];
    EXPECT_EQ(s.n, static_cast<int>(c.values.size()));
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.values, c.values);
  }
  auto ids =
      readAll("ABCDEFGH1923" + fields({100, 200, 300, 400, 500, 600, 999}) + "\nABCDEFG-1923" +
                  fields({100, 999}) + "\nABCDEF-12345" + fields({100, 999}) + "\n",
              "mr");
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
  auto outcome = readAll(text, "ir");
  ASSERT_EQ(outcome.series.size(), 1u);
  const auto& s = outcome.series[0];
  EXPECT_EQ(s.id, "CHR     ");
  EXPECT_EQ(s.first, 1923);
  ASSERT_EQ(s.n, 10);
  EXPECT_FLOAT_EQ(s.values[0], 0.9f);
  EXPECT_FLOAT_EQ(s.values[8], 0.908f);
  EXPECT_EQ(s.values[9], 0.0f);
  EXPECT_EQ(s.depths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));

  // An identifier of asterisks on entry: no sample depths are stored.
  ScriptedConsole session("");
  std::istringstream in(text);
  TucsonReader reader(session.con, in, "x.crn");
  TucsonSeries series;
  series.id = "******";
  reader.trrw(series, "ir");
  EXPECT_EQ(series.n, 10);
  EXPECT_TRUE(series.depths.empty());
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
  auto back = readAll(minus1000, "ir");
  ASSERT_EQ(back.series.size(), 1u);
  EXPECT_EQ(back.series[0].first, -1000);
  EXPECT_EQ(back.series[0].id, "ABCD    ");
  EXPECT_EQ(chronologyText("ABCDEF", -1923, {1.0f}, {3}, "raw").substr(0, 10), "ABCDE-1923");
  EXPECT_EQ(chronologyText("ABCDEF", -12345, {1.0f}, {3}, "raw").substr(0, 10), "ABCD-12345");
  // Index 10 or more does not fit four columns.
  EXPECT_NE(chronologyText("C", 1900, {10.0f}, {1}, "raw").find("****"), std::string::npos);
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
      auto measured = readAll(
          measurementsText("SER001", first, values) + measurementsText("SER002", first + 3, values),
          "mr");
      ASSERT_EQ(measured.series.size(), 2u);
      EXPECT_EQ(measured.series[0].id, "SER001  ");
      EXPECT_EQ(measured.series[0].first, first);
      EXPECT_EQ(measured.series[0].values, values);
      EXPECT_EQ(measured.series[1].first, first + 3);
      EXPECT_EQ(measured.series[1].values, values);

      auto chronology = readAll(chronologyText("CRN", first, values, depths) +
                                    chronologyText("CRN2", first + 1, values, depths),
                                "ir");
      ASSERT_GE(chronology.series.size(), 2u);
      std::vector<TucsonSeries> found;
      for (const auto& s : chronology.series)
        if (s.n > 0) found.push_back(s);  // a line of filler alone reads as no values
      ASSERT_EQ(found.size(), 2u);
      EXPECT_EQ(found[0].first, first);
      EXPECT_EQ(found[0].values, values);
      EXPECT_EQ(found[0].depths, depths);
      EXPECT_EQ(found[1].id, "CRN2    ");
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
  auto outcome = readAll(text, "mr");
  ASSERT_EQ(outcome.series.size(), 1u);
  EXPECT_EQ(outcome.series[0].line1.substr(0, 22), "SITE   1 A header line");
  EXPECT_EQ(outcome.series[0].line1.size(), 100u);
  EXPECT_EQ(outcome.title[0].substr(0, 22), "SITE   1 A header line");
  EXPECT_EQ(outcome.title[1].substr(0, 22), "SITE   2 Second header");
  EXPECT_EQ(outcome.title[2].substr(0, 14), "SITE   3 Third");
  for (const auto& t : outcome.title) EXPECT_EQ(t.size(), 100u);
  EXPECT_NE(outcome.console.find("\n title of data:\nSITE   1 A header line\nSITE   2 Second "
                                 "header\nSITE   3 Third\nSITE   4 Fourth header\n"),
            std::string::npos);
  EXPECT_EQ(outcome.series[0].values, hundredths({100, 200}));

  // An empty line between series, and a line with a blank year field, are passed over.
  auto spaced = readAll(series + "\n   \nABC     \n" + series, "mr");
  EXPECT_EQ(spaced.series.size(), 2u);

  // A line longer than the buffer is cut to 100 characters.
  auto longLine = readAll("SITE   1 " + std::string(95, 'h') + "TAIL\n" + series, "mr");
  EXPECT_EQ(longLine.title[0], "SITE   1 " + std::string(91, 'h'));
}

TEST(TrrwRead, MoreThan25HeaderLinesEndTheCallWithoutValues) {
  std::string text;
  for (int k = 0; k < 30; ++k) text += "not a data line " + std::to_string(k) + "\n";
  ScriptedConsole session("");
  std::istringstream in(text);
  TucsonReader reader(session.con, in, "x.rwl");
  TucsonSeries series;
  reader.trrw(series, "mr");
  EXPECT_EQ(series.n, 0);
  EXPECT_NE(reader.status(), kTucsonEnd);
  EXPECT_EQ(session.count("not a data line"), 25);
}

TEST(TrrwRead, MissingEndMarkers) {
  // Without its end marker a series runs on into the next one.
  auto merged = readAll(
      "AAA     1950" + fields({100, 200}) + "\nBBB     1960" + fields({300, 999}) + "\n", "mr");
  ASSERT_EQ(merged.series.size(), 1u);
  EXPECT_EQ(merged.series[0].id, "AAA     ");
  EXPECT_EQ(merged.series[0].values.size(), 11u);  // 100, 200, 8 blank fields as 0, 300

  // At the end of the file the values of an unfinished series are kept and
  // the console says that the end marker is missing.
  auto last = readAll(
      "AAA     1950" + fields({100, 999}) + "\nBBB     1955" + fields({300, 400}) + "\n", "mr");
  ASSERT_EQ(last.series.size(), 2u);
  EXPECT_EQ(last.series[1].values, hundredths({300, 400, 0, 0, 0}));  // blank fields read as 0
  EXPECT_NE(last.console.find("WARNING: series BBB in test.rwl has no end marker"),
            std::string::npos);
}

// Lines that do not belong where they stand are read as the layout says,
// but the console names the file and the line, so damage is never silent.
TEST(TrrwRead, DamagedLinesAreReportedWithTheirLineNumbers) {
  struct Case {
    const char* what;
    std::string text;
    std::string warning;  // "" when the file must read without a warning
  };
  const std::string title = "SITE 1 a title line\n";
  const std::vector<Case> cases = {
      {"a good file", title + "AAA     1950" + fields({100, 200, 999}) + "\n", ""},
      {"an identifier changing inside a series",
       "AAA     1955" + fields({1, 2, 3, 4, 5}) + "\nBBB     1960" + fields({6, 999}) + "\n",
       "WARNING: line 2 of test.rwl: identifier BBB inside series AAA (is an end marker missing?)"},
      {"a year out of step",
       "AAA     1955" + fields({1, 2, 3, 4, 5}) + "\nAAA     1970" + fields({6, 999}) + "\n",
       "WARNING: line 2 of test.rwl: year 1970 where 1960 was expected in series AAA."},
      {"text in a field inside a series",
       title + "AAA     1955" + fields({1, 2, 3, 4, 5}) + "\nAAA     1960   1x0   999\n" +
           "AAA     1960" + fields({7, 999}) + "\n",
       "WARNING: line 3 of test.rwl: cannot be read as data inside series AAA; it is taken as a "
       "title line."},
      {"tabs in the fixed columns", title + "AAA\t1950\t100\t200\t999\n",
       "WARNING: line 2 of test.rwl: tab characters in the fixed columns; replace them with "
       "blanks."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = readAll(c.text, "mr");
    if (c.warning.empty())
      EXPECT_EQ(outcome.console.find("WARNING"), std::string::npos) << outcome.console;
    else
      EXPECT_NE(outcome.console.find(c.warning), std::string::npos) << outcome.console;
  }
  // A tab-separated line is not taken as data at all.
  EXPECT_TRUE(readAll(title + "AAA\t1950\t100\t200\t999\n", "mr").series.empty());
  // The same checks hold for chronologies; a chronology file of several
  // blocks, each after its own title lines, reads without a warning.
  const std::string block = chronologyText("AAA", 1950, {1.0f, 1.1f, 0.9f}, {3, 3, 3});
  EXPECT_EQ(readAll(title + block + title + block, "ir").console.find("WARNING"),
            std::string::npos);
}

TEST(TrrwRead, ControlCharactersOfTitlesAreNotEchoedRaw) {
  const ReadOutcome outcome = readAll(
      std::string("SITE\x1b[2J\x07 title\n") + "AAA     1950" + fields({100, 999}) + "\n", "mr");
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
    std::string_view mode;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "mr"},
      {"binary", binary, "mr"},
      {"binary chronology", binary, "ir"},
      {"tabs", tabs, "mr"},
      {"truncated line", "ABC     1950   100   2", "mr"},
      {"truncated year", "ABC     19", "mr"},
      {"text in fields", "ABC     1950   1x0   200   999\n" + good, "mr"},
      {"only markers", "ABC     1950   999\n", "mr"},
      {"huge numbers", "ABC     1950999999-99999\n", "ir"},
      {"column 80 without a series", std::string(79, ' ') + "#\nend\n", "mr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadOutcome outcome;
    ASSERT_NO_THROW(outcome = readAll(c.text, c.mode));
    for (const auto& s : outcome.series) {
      EXPECT_LE(s.n, kMaxYears);
      EXPECT_EQ(s.values.size(), static_cast<std::size_t>(std::max(s.n, 0)));
    }
  }
  EXPECT_EQ(readAll("", "mr").series.size(), 0u);
  auto textField = readAll("ABC     1950   1x0   200   999\n" + good, "mr");
  ASSERT_EQ(textField.series.size(), 1u);
  EXPECT_EQ(textField.title[0].substr(0, 12), "ABC     1950");  // the damaged line is a header
  auto truncated = readAll("ABC     1950   100   2", "mr");
  ASSERT_EQ(truncated.series.size(), 1u);
  EXPECT_EQ(truncated.series[0].values.size(), 10u);
  EXPECT_FLOAT_EQ(truncated.series[0].values[1], 0.02f);
  auto windows = readAll(crlf, "mr");
  ASSERT_EQ(windows.series.size(), 1u);
  EXPECT_EQ(windows.series[0].values, hundredths({100, 200, 300}));
  EXPECT_EQ(windows.title[0], "HEAD 1 title" + std::string(88, ' '));
}

TEST(TrrwRead, ASeriesBeyondTheYearLimitStopsTheRun) {
  std::vector<float> values(kMaxYears, 0.5f);
  auto fits = readAll(measurementsText("LONG", -2000, values), "mr");
  ASSERT_EQ(fits.series.size(), 1u);
  EXPECT_EQ(fits.series[0].n, kMaxYears);

  values.push_back(0.5f);
  for (const std::string& text :
       {measurementsText("LONG", -2000, values),
        // Two series of 5000 values whose first lost its end marker.
        [] {
          std::string a = measurementsText("A", 1, std::vector<float>(5000, 0.5f));
          a.resize(a.rfind("-9999"));
          return a + "\n" + measurementsText("B", 1, std::vector<float>(5000, 0.5f));
        }()}) {
    try {
      readAll(text, "mr", "long.rwl");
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
  EXPECT_THROW(readAll(chronologyText("C", 1, longChronology, {}), "ir"), FatalStop);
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
  auto outcome = readAll(text, "mr");
  ASSERT_EQ(outcome.series.size(), 3u);
  const auto& a = outcome.series[0];
  EXPECT_EQ(a.id, "SITE0001");
  EXPECT_EQ(a.first, 1901);
  ASSERT_EQ(a.n, 12);
  EXPECT_FLOAT_EQ(a.values[0], 1.234f);
  EXPECT_FLOAT_EQ(a.values[9], 8.0f);  // no decimal point: the last three digits are decimals
  EXPECT_FLOAT_EQ(a.values[11], 10.5f);
  EXPECT_EQ(outcome.series[1].values, hundredths({100}));
  EXPECT_EQ(outcome.series[2].id, "SITE0002");
  EXPECT_EQ(outcome.series[2].first, -50);
  EXPECT_EQ(outcome.series[2].values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(Datar, ReadErrorsKeepTheCountAndMarkTheUnreadValuesMissing) {
  auto bad = readAll(column80("SITE0001", 4, 1901, "(4f8.3)", "   1.000   x.000\n"), "mr");
  ASSERT_EQ(bad.series.size(), 1u);
  EXPECT_NE(bad.console.find(">> sbr datar:  error reading data"), std::string::npos);
  EXPECT_EQ(bad.series[0].n, 4);
  EXPECT_EQ(bad.series[0].values, (std::vector<float>{1.0f, kMissing, kMissing, kMissing}));

  auto shortFile = readAll(column80("SITE0001", 4, 1901, "(2f8.3)", "   1.000   2.000\n"), "mr");
  ASSERT_EQ(shortFile.series.size(), 1u);
  EXPECT_NE(shortFile.console.find(">> sbr datar:  unexpected end reading data"),
            std::string::npos);
  EXPECT_EQ(shortFile.series[0].values, (std::vector<float>{1.0f, 2.0f, kMissing, kMissing}));

  auto badFormat = readAll(column80("SITE0001", 2, 1901, "(2q8.3)", "   1.000   2.000\n"), "mr");
  ASSERT_EQ(badFormat.series.size(), 1u);
  EXPECT_NE(badFormat.console.find("error reading data"), std::string::npos);

  EXPECT_THROW(readAll(column80("SITE0001", 9002, 1, "(10f8.3)", ""), "mr"), FatalStop);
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
    auto outcome = readAll(contents(c.file), "mr", c.file);
    ASSERT_EQ(outcome.series.size(), c.series);
    int first = 99999, last = -99999;
    std::string written;
    for (const auto& s : outcome.series) {
      ASSERT_GT(s.n, 0);
      first = std::min(first, s.first);
      last = std::max(last, s.first + s.n - 1);
      written += measurementsText(s.id, s.first, s.values);
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    std::set<std::string> names;
    for (const auto& s : outcome.series) names.insert(s.id);
    EXPECT_EQ(names.size(), c.names);
    auto again = readAll(written, "mr");
    ASSERT_EQ(again.series.size(), c.series);
    for (std::size_t i = 0; i < c.series; ++i) {
      EXPECT_EQ(again.series[i].id, outcome.series[i].id);
      EXPECT_EQ(again.series[i].first, outcome.series[i].first);
      EXPECT_EQ(again.series[i].values, outcome.series[i].values) << outcome.series[i].id;
    }
  }
  auto wa082 = readAll(contents("wa082.rwl"), "mr");
  EXPECT_EQ(wa082.title[0].substr(0, 42), "712    1 Hurricane Ridge WIDTH_RING ABAM -");
  EXPECT_EQ(wa082.title[1].substr(0, 9), "712    2 ");
  EXPECT_EQ(wa082.title[2].substr(0, 28), "712    3 FRITZ SCHWEINGRUBER");
}

TEST_F(SharedData, TheDamagedCollectionIsReadAndItsFaultsShow) {
  ReadOutcome outcome;
  ASSERT_NO_THROW(outcome = readAll(contents("cana326_error.rwl"), "mr", "cana326_error.rwl"));
  ASSERT_GT(outcome.series.size(), 100u);
  EXPECT_EQ(outcome.title[0].substr(0, 15), "YUK    1 Yukon ");
  // Lines of NRX14A with gap values (-7) stand between two halves of NRX14B:
  // they end up inside NRX14B, whose negative values the missing-value test reports.
  int negatives = 0;
  for (const auto& s : outcome.series) {
    EXPECT_GE(s.first, 1067);
    EXPECT_LE(s.first + s.n - 1, 2002);
    if (s.id == "NRX14B  ")
      for (float v : s.values) negatives += v < 0.0f;
  }
  EXPECT_EQ(negatives, 50);
}

}  // namespace
}  // namespace sylvanex
