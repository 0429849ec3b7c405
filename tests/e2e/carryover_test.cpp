// Answers that act beyond the question they answer: the curve fit of a redo
// after "detrend the next data set in the same way", the stabilization and
// convergence choices of the first data set and what the next one gets, the
// convergence threshold as the log's table shows it, and the removal of
// radial growth differences as the measurements show it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fixedfmt.h"
#include "driver/output_files.h"
#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

using namespace outputs;

const std::string kLog = "_out_vSylvanex_Batch_MWRE.txt";

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CarryOver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.synth("--series 8 --seed 5 --min-length 90 --max-length 140 --spread 40 site.rwl");
    dir_.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
    dir_.write("two.lst", "site.rwl\nsecond.rwl\n");
  }
  Scratch dir_;
};

// The signal-free convergence tables of a log, one per engine attempt: per
// iteration the four statistics UWMN, UWMD, WTMN, WTMD.
std::vector<std::vector<std::vector<double>>> convergenceTables(const std::string& log) {
  std::vector<std::vector<std::vector<double>>> tables;
  for (const std::string& line : splitLines(log)) {
    if (line.find("| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |") != std::string::npos)
      tables.emplace_back();
    if (line.rfind(" Iter ", 0) != 0 || tables.empty()) continue;
    // UWMN in 13 columns, the others in 14, each followed by its mark.
    std::vector<double> row;
    for (std::size_t at : {33u, 47u, 62u, 77u}) {
      const std::size_t width = at == 33 ? 13 : 14;
      row.push_back(std::stod(line.substr(at, width)));
    }
    tables.back().push_back(row);
  }
  return tables;
}

// The statistic that decides whether the iterations of a series option
// other than -2, 0, 1, 2 and 6 have converged: the unweighted mean of the
// absolute differences at iteration 1, the count-weighted median after.
double decidingStatistic(const std::vector<double>& row, std::size_t iteration) {
  return iteration == 0 ? row[0] : row[3];
}

// Every attempt before the last ended on a rise above the threshold; the
// last ran until its deciding statistic fell to the threshold, and not one
// iteration longer.
void expectConvergedAt(const std::string& log, double threshold) {
  const auto tables = convergenceTables(log);
  ASSERT_FALSE(tables.empty());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const auto& rows = tables[t];
    ASSERT_FALSE(rows.empty());
    const bool last = t + 1 == tables.size();
    if (last) {
      ASSERT_GE(rows.size(), 2u) << "nothing to cross";
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double s = decidingStatistic(rows[i], i);
      if (last && i + 1 == rows.size())
        EXPECT_LE(s, threshold) << "attempt " << t << ", iteration " << i + 1;
      else
        EXPECT_GT(s, threshold) << "attempt " << t << ", iteration " << i + 1;
    }
  }
}

TEST_F(CarryOver, RedoAfterSameWayShowsTheCurveFitMenuAgainAndUsesTheNewChoice) {
  Conversation talk;
  talk.on("Signal Free list file name", "two.lst")
      .on("Compute Indices by [R]atios or residual<[S]>", "R")
      .on("Want to try a different curve fit option?", "", 1)
      .on("Want to try a different curve fit option?", "y", 1)
      .on("Opt <8> is default", "", 1)
      .on("Opt <8> is default", "4", 1);
  const RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  // The second data set comes without the menu ("same way" by default); its
  // redo shows it again.
  const std::string& console = result.console;
  const auto second = console.find("Data set number   2 being processed");
  const auto redo = console.find("Signal free curve fit option changed for data set: second.rwl");
  ASSERT_LT(second, redo);
  EXPECT_EQ(occurrences(console.substr(second, redo - second), "General Curve fit options:"), 0);
  EXPECT_EQ(occurrences(console.substr(redo), "General Curve fit options:"), 1);
  EXPECT_NE(dir_.read("second" + kLog).find(" LINEAR REGRESSION NEG SLOPE:  OPT    4"),
            std::string::npos);
  // The redone data set was detrended by falling straight lines: every
  // curve, in thousandths, lies on the chord from its first to its last
  // value but for rounding (and 0.999 written as 1000).
  const auto curves = readMeasurementFile(dir_.lines("second_STD_RAW_Curves.txt"), 1);
  ASSERT_EQ(curves.size(), 6u);
  for (const MeasuredSeries& c : curves) {
    SCOPED_TRACE(c.id);
    ASSERT_GE(c.values.size(), 3u);
    const double slope = (c.values.back() - c.values.front()) / (c.values.size() - 1.0);
    EXPECT_LE(slope, 0.0);
    for (std::size_t t = 0; t < c.values.size(); ++t)
      EXPECT_NEAR(c.values[t], c.values.front() + slope * static_cast<double>(t), 2.0) << t;
  }
}

TEST_F(CarryOver, FirstDataSetStabilizationAndConvergenceChoicesDoNotCarryToTheNext) {
  Conversation talk;
  talk.on("Signal Free list file name", "two.lst")
      .on("Compute Indices by [R]atios or residual<[S]>", "R")
      .on("Additional spline variance stabilization?", "0")
      .on("Roll Your Own", "1");
  const RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;

  // The first data set: no spline stabilization, and iterations that stop
  // once the deciding statistic is 0.0005 or less.
  const std::string first = dir_.read("site" + kLog);
  EXPECT_NE(first.find(" ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION - STANDARD SPLINE:     0"),
            std::string::npos);
  EXPECT_NE(first.find("(<0.0005 CHANGE):"), std::string::npos);
  {
    SCOPED_TRACE("site");
    expectConvergedAt(first, 0.0005);
  }

  // The next data set is stabilized by the age-dependent spline again (its
  // acceptance asked in both stages) and converges at 0.0001.
  const std::string next = dir_.read("second" + kLog);
  EXPECT_NE(next.find(" ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE"),
            std::string::npos);
  EXPECT_NE(next.find("(<0.0001 CHANGE):"), std::string::npos);
  {
    SCOPED_TRACE("second");
    expectConvergedAt(next, 0.0001);
  }
  const auto second = result.console.find("Data set number   2 being processed");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(occurrences(result.console.substr(0, second), "Happy with this spline stabilization?"),
            0);
  EXPECT_EQ(occurrences(result.console.substr(second), "Happy with this spline stabilization?"), 2);
}

// Regional curve standardization belongs to the data sets that choose it: a
// later data set that picks a series option at the curve fit menu is
// detrended series by series with that option, exactly as in a run of its
// own (not in regional mode, where the same code names a regional model).
TEST_F(CarryOver, ASeriesOptionAfterARegionalDataSetDetrendsSeriesBySeries) {
  Conversation talk;
  talk.on("Signal Free list file name", "two.lst")
      .on("Opt <8> is default", "-2", 1)
      .on("This is your default now", "N", 1)
      .on("Opt <8> is default", "8", 1);
  const RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_TRUE(dir_.exists("site_RCScurves.txt"));
  EXPECT_FALSE(dir_.exists("second_RCScurves.txt"));
  const auto second = result.console.find("Data set number   2 being processed");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(occurrences(result.console.substr(second), "Different RCS detrending?"), 0);

  Scratch alone;
  alone.synth("--series 6 --seed 9 --min-length 90 --max-length 120 second.rwl");
  alone.write("one.lst", "second.rwl\n");
  Conversation own;
  own.on("Signal Free list file name", "one.lst");
  const RunResult ownResult = own.run(alone);
  ASSERT_EQ(ownResult.status, 0) << ownResult.console;
  for (const char* file : {"second_crns_col.txt", "second_STD_PTR_Curves.txt",
                           "second_SSF_PTR_Curves.txt"}) {
    EXPECT_TRUE(dir_.read(file) == alone.read(file)) << file << " differs from a run of its own";
  }
}

TEST(RadialGrowth, RemovalDividesEachSeriesByItsMean) {
  // Five series of 60 years; R3 is R1 at three times its level. Removed
  // radial growth differences leave both as R1 over its mean.
  Scratch dir;
  std::vector<std::vector<int>> widths(5);
  for (int t = 0; t < 60; ++t) {
    const double age = t + 1;
    widths[0].push_back(
        static_cast<int>(std::lround(400 + 900 * std::exp(-age / 25) + 150 * std::sin(age / 4.0))));
    widths[1].push_back(3 * widths[0].back());
    for (std::size_t i = 2; i < 5; ++i)
      widths[i].push_back(static_cast<int>(
          std::lround((600 + 100 * static_cast<double>(i)) * (1 + 0.4 * std::exp(-age / 30)) +
                      120 * std::sin(age / 4.0 + static_cast<double>(i)))));
  }
  const char* const ids[] = {"R1", "R3", "B", "C", "D"};
  std::string file = "Radial test site 1\nRadial test site 2\nRadial test site 3\n";
  for (std::size_t i = 0; i < 5; ++i) {
    // Decade lines "(a8,i4,10i6)" from 1901, ended by -9999.
    std::vector<int> values = widths[i];
    values.push_back(-9999);
    int year = 1901;
    for (std::size_t at = 0; at < values.size();) {
      std::string line = fmtText(ids[i], 8) + fmtI(year, 4);
      do {
        line += fmtI(values[at++], 6);
        ++year;
      } while (at < values.size() && year % 10 != 0);
      file += line + "\n";
    }
  }
  dir.write("radial.rwl", file);
  dir.write("radial.lst", "radial.rwl\n");

  Conversation talk;
  talk.on("Signal Free list file name", "radial.lst")
      .on("Compute Indices by [R]atios or residual<[S]>", "R")
      .on("Take out radial growth differences", "1");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_NE(
      dir.read("radial" + kLog).find(" RADIAL GRWOTH DIFFERENCES HAVE BEEN REMOVED FROM THE DATA."),
      std::string::npos);

  // The measurements the engine detrended, in thousandths.
  const auto data = readMeasurementFile(dir.lines("radial_STD_RAW_Data.txt"), 1);
  ASSERT_EQ(data.size(), 5u);
  double mean = 0;
  for (int w : widths[0]) mean += w;
  mean /= static_cast<double>(widths[0].size());
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(ids[i]);
    ASSERT_EQ(data[i].values.size(), 60u);
    for (std::size_t t = 0; t < 60; ++t)
      EXPECT_NEAR(data[i].values[t], 1000.0 * widths[0][t] / mean, 1.0) << t;
  }
}

}  // namespace
}  // namespace sylvanex::e2e
