/*
 * Checks the end-of-run summary in three ways. The first test runs ten synthetic series through
 * runDataSet into a temporary folder and checks that SummaryOfRun's figure holds the chronology,
 * sample depth and EPS that the run's RBAR and chronology tables hold. It reads those tables back
 * as fixed-column text and compares them year by year. The second test checks the exact phrases
 * summaryChoices gives for hand-built settings, engine results and fit options. The third test
 * checks which chronology and legend deliveredChronology picks before and after a final
 * detrending.
 */
#include "driver/summaryfigure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/sink.h"
#include "synth/synth.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;

// The EPS1 column of an RBAR table file, by year: NaN where the table has
// no valid window (-99.9).
std::map<int, float> eps1Column(const fs::path& file) {
  // The first line is the header and is skipped. Every later line is cut by fixed columns, so a
  // shifted layout would make stoi or stof throw or read the wrong field. The result is keyed by
  // year so the caller can look up ify() + k.
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the column names
  std::map<int, float> eps;
  while (std::getline(in, line)) {
    // " YEAR     NC   RBAR1    EPS1 ...": the year in columns 1-5, EPS1 in 21-28.
    const float value = std::stof(line.substr(20, 8));
    // stof of the table's text for -99.9 gives the same float as the literal, so exact equality
    // finds the no-window marker. It becomes NaN so it can be matched against the figure's NaN.
    eps[std::stoi(line.substr(0, 5))] =
        value == -99.9f ? std::numeric_limits<float>::quiet_NaN() : value;
  }
  return eps;
}

TEST(SummaryOfRun, TheFigureIsDrawnFromTheRunsValuesAsItsFilesHoldThem) {
  const fs::path dir = fs::path(::testing::TempDir()) / "summaryofrun";
  // Clearing the folder first means every table read below comes from this run alone.
  fs::remove_all(dir);
  fs::create_directories(dir);
  LoadResult read;
  // A fixed seed makes the ten series and so every compared value repeat from run to run. Each
  // tree becomes one series of the load result, as if read from a file.
  for (const synth::Tree& t : synth::generate({.series = 10,
                              .firstYear = 1800,
                              .spread = 60,
                              .minLength = 120,
                              .maxLength = 180,
                              .seed = 3}))
    read.series.push_back({t.id, t.firstYear, t.widths});
  // The name "site.rwl" gives both the figure's title prefix and the "site_" prefix of the table
  // files read below.
  const DataSetInput input = dataSetInput(std::move(read), {}, "site.rwl");
  const DataSet& data = input.data;
  RunSettings settings;
  FileSink files(dir.string());
  // The decisions come from the settings' own answers, so the run asks no questions.
  SettingsDecisions decisions(settings.answers);
  RunContext context;
  const DataSetRun run = runDataSet(input, settings, decisions, files, context);
  // The sink's collections are closed before any file is read back.
  files.closeCollections();
  ASSERT_EQ(run.outcome, DataSetOutcome::kFinished);

  const SummaryOfRun summary(run.data, run.settings, run.results, settings.fitopt);
  const SummaryFigure& f = summary.figure;
  EXPECT_EQ(f.title, "site.rwl: 10 series, " + std::to_string(data.ify()) + "-" +
                         std::to_string(data.ily()));
  // There is one chronology value and one EPS per year from ify() to ily().
  ASSERT_EQ(f.chronology.size(), static_cast<std::size_t>(data.nyr()));
  ASSERT_EQ(f.eps.size(), static_cast<std::size_t>(data.nyr()));
  // The chronology and the EPS are those of the files, but for their
  // rounding to 3 decimals.
  const std::map<int, float> eps = eps1Column(dir / "site_Ssf_RBAR.txt");
  ASSERT_EQ(eps.size(), f.eps.size());
  int withEps = 0;
  for (int k = 0; k < data.nyr(); ++k) {
    const float fileValue = eps.at(data.ify() + k);
    const float value = f.eps[static_cast<std::size_t>(k)];
    // A year without a valid window must be NaN in the figure too, and it is not counted in
    // withEps.
    if (std::isnan(fileValue)) {
      EXPECT_TRUE(std::isnan(value)) << k;
      continue;
    }
    ++withEps;
    // A tolerance of 0.0005 is half a unit of the third decimal the file is rounded to.
    EXPECT_NEAR(value, fileValue, 0.0005f) << k;
  }
  // More than half the years must have a real EPS, so the loop cannot pass on an all-NaN table.
  EXPECT_GT(withEps, data.nyr() / 2);
  // An immediately invoked lambda reads every line and lets the table stay const.
  const std::vector<std::string> table = [&] {
    std::vector<std::string> lines;
    std::ifstream in(dir / "site_crns_col.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  // The table has a header line plus one line per year.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(data.nyr()) + 1);
  // Only every 17th year (k = 0, 17, 34, …) is compared. The table line is k + 1 because of the
  // header.
  for (int k = 0; k < data.nyr(); k += 17) {
    // SsfCrn in columns 22-29 of the chronology table.
    EXPECT_NEAR(f.chronology[static_cast<std::size_t>(k)],
                std::stof(table[static_cast<std::size_t>(k) + 1].substr(21, 8)), 0.0005f);
    // Depth is an integer column, so it is compared exactly.
    EXPECT_EQ(f.depth[static_cast<std::size_t>(k)],
              std::stoi(table[static_cast<std::size_t>(k) + 1].substr(6, 6)));
  }
  // Only the length of the smoothed curve is checked, not its values.
  EXPECT_EQ(f.smooth.size(), f.chronology.size());
  fs::remove_all(dir);
}

TEST(SummaryChoices, TheModelInWordsAndEveryChoiceOfTheRun) {
  // Each variant copies another and changes a few fields, so each case differs from its base only
  // in what is set here.
  RunSettings series;
  series.residuals = true;
  series.powerTransform = true;
  series.fitopt = 8;
  series.adsstart = 50;
  series.meanopt = MeanMethod::kBiweight;
  series.rbarwin = 51;
  series.convtol = 0.0001f;
  RunSettings regional = series;
  regional.rcs = true;
  regional.residuals = false;
  regional.powerTransform = false;
  regional.adsstart = 10;
  regional.meanopt = MeanMethod::kArithmetic;
  // Two of the four offsets are nonzero, which gives "pith offsets for 2 of 4 series" with 4
  // series passed to summaryChoices.
  regional.pith.offsets = {0, 3, 11, 0};
  regional.removeRadialGrowth = true;
  RunSettings lowess = regional;
  lowess.lowessPercent = 30;
  lowess.pith = {};
  RunSettings raw = series;
  raw.powerTransform = false;
  raw.rbarwin = 0;
  RunSettings friedman = series;
  friedman.alpha = 3;
  friedman.noincr = true;
  // The stabilization named is the one accepted, whatever the settings asked.
  EngineResults plain;
  plain.niter = 12;
  plain.converged = true;
  // As traced through the cases below, stabilization 1 adds "age-dependent spline stabilization"
  // to the RBAR phrase and 0 adds nothing. -30 (in percent) reads as "spline stabilization of 30
  // %".
  plain.stabilization = 1;
  EngineResults retried = plain;
  // These two values show up in the regional case as "0.4 added to every measurement" and "final
  // detrending: a 100-year spline taken out".
  retried.constant = 0.4f;
  retried.finalDetrendingYears = 100;
  retried.stabilization = 0;
  EngineResults percent = plain;
  percent.stabilization = -30;
  // A run that did not converge is described as "not converged", with no change threshold.
  percent.converged = false;
  // The fit option is passed apart from the settings, and the phrases must match in order.
  struct Case {
    const RunSettings* settings;
    const EngineResults* results;
    int fitopt;
    std::vector<std::string> phrases;
  };
  const Case cases[] = {
      {&series,
       &plain,
       8,
       {"curve of each series: age-dependent spline, 50 years",
        "residuals of power-transformed ring widths", "Tukey biweight mean",
        "running RBAR over 51 years, age-dependent spline stabilization",
        "12 signal-free iterations, converged (change < 0.0001)"}},
      {&regional,
       &retried,
       -2,
       {"regional curve: age-dependent spline, 10 years", "pith offsets for 2 of 4 series",
        "ratios to the curves", "radial growth differences taken out",
        "0.4 added to every measurement", "arithmetic mean", "running RBAR over 51 years",
        "final detrending: a 100-year spline taken out",
        "12 signal-free iterations, converged (change < 0.0001)"}},
      {&lowess,
       &plain,
       -4,
       {"regional curve: lowess, 30 % of ages", "no pith offsets", "ratios to the curves",
        "radial growth differences taken out", "arithmetic mean",
        "running RBAR over 51 years, age-dependent spline stabilization", "no final detrending",
        "12 signal-free iterations, converged (change < 0.0001)"}},
      {&raw,
       &plain,
       0,
       {"curve of each series: no detrending (raw data average)", "residuals from the curves",
        "Tukey biweight mean", "no variance stabilization",
        "12 signal-free iterations, converged (change < 0.0001)"}},
      {&friedman,
       &percent,
       -5,
       {"curve of each series: super smoother, alpha 3",
        "residuals of power-transformed ring widths", "Tukey biweight mean",
        "running RBAR over 51 years, spline stabilization of 30 %",
        "12 signal-free iterations, not converged"}},
  };
  // The raw case shows that rbarwin 0 gives "no variance stabilization" even though its results
  // report stabilization 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fitopt);
    // The last argument, 4, is the series count that the pith offset phrase is built from.
    const SummaryChoices choices = summaryChoices(*c.settings, *c.results, c.fitopt, 4);
    // The whole list is compared, so an added, dropped or reordered phrase fails the case.
    EXPECT_EQ(choicePhrases(choices), c.phrases);
  }
  // The model's words come from the table of fit options, with their parameter.
  EXPECT_EQ(summaryChoices(friedman, plain, 8, 4).curve,
            "age-dependent spline, 50 years, end not rising");
  // A negative option reads as a percent of series length here, but as a percent of ages with the
  // regional settings (-40 below).
  EXPECT_EQ(summaryChoices(series, plain, -30, 4).curve, "spline, 30 % of series length");
  // 187 is read as a spline of that many years.
  EXPECT_EQ(summaryChoices(series, plain, 187, 4).curve, "spline, 187 years");
  EXPECT_EQ(summaryChoices(regional, plain, 7, 4).curve, "Hugershoff curve");
  EXPECT_EQ(summaryChoices(regional, plain, -40, 4).curve, "spline, 40 % of ages");
}

// After a final detrending the figure shows the chronology the run delivers,
// the detrended one, not the one before it.
TEST(SummaryChronology, TheOneTheRunDelivers) {
  EngineResults r;
  // Only stbcrn(1,1) differs from the rest. So the second delivered value shows what was read: 1.0
  // came from ssfcrn, and 3.0 came from that entry of stbcrn.
  r.ssfcrn.assign(3, 2, 1.0f);
  r.stbcrn.assign(3, 2, 2.0f);
  r.stbcrn(1, 1) = 3.0f;
  struct Case {
    int finalYears, fitopt;
    float second;
    const char* legend;
  };
  // Fit option 0 changes only the legend, not the values. A final detrending of 100 years switches
  // both values and legend to stbcrn's.
  for (const Case& c :
       {Case{0, 8, 1.0f, "Signal-free chronology (SsfCrn)"},
        Case{0, 0, 1.0f, "Mean-adjusted raw data chronology (AdjCrn)"},
        Case{100, -2, 3.0f, "Signal-free chronology, finally detrended (SsfStb)"}}) {
    r.finalDetrendingYears = c.finalYears;
    // The 3 is the number of years delivered.
    const DeliveredChronology d = deliveredChronology(r, 3, c.fitopt);
    ASSERT_EQ(d.values.size(), 3u);
    EXPECT_EQ(d.values[1], c.second);
    EXPECT_EQ(d.legend, c.legend);
  }
}

}  // namespace
}  // namespace sylvanex
