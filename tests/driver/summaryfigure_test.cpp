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
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the column names
  std::map<int, float> eps;
  while (std::getline(in, line)) {
    // " YEAR     NC   RBAR1    EPS1 ...": the year in columns 1-5, EPS1 in 21-28.
    const float value = std::stof(line.substr(20, 8));
    eps[std::stoi(line.substr(0, 5))] =
        value == -99.9f ? std::numeric_limits<float>::quiet_NaN() : value;
  }
  return eps;
}

TEST(SummaryOfRun, TheFigureIsDrawnFromTheRunsValuesAsItsFilesHoldThem) {
  const fs::path dir = fs::path(::testing::TempDir()) / "summaryofrun";
  fs::remove_all(dir);
  fs::create_directories(dir);
  LoadResult read;
  for (const synth::Tree& t : synth::generate({.series = 10,
                              .firstYear = 1800,
                              .spread = 60,
                              .minLength = 120,
                              .maxLength = 180,
                              .seed = 3}))
    read.series.push_back({t.id, t.firstYear, t.widths});
  const DataSetInput input = dataSetInput(std::move(read), {}, "site.rwl");
  const DataSet& data = input.data;
  RunSettings settings;
  FileSink files(dir.string());
  SettingsDecisions decisions(settings.answers);
  RunContext context;
  const DataSetRun run = runDataSet(input, settings, decisions, files, context);
  files.closeCollections();
  ASSERT_EQ(run.outcome, DataSetOutcome::kFinished);

  const SummaryOfRun summary(run.data, run.settings, run.results, settings.fitopt);
  const SummaryFigure& f = summary.figure;
  EXPECT_EQ(f.title, "site.rwl: 10 series, " + std::to_string(data.ify()) + "-" +
                         std::to_string(data.ily()));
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
    if (std::isnan(fileValue)) {
      EXPECT_TRUE(std::isnan(value)) << k;
      continue;
    }
    ++withEps;
    EXPECT_NEAR(value, fileValue, 0.0005f) << k;
  }
  EXPECT_GT(withEps, data.nyr() / 2);
  const std::vector<std::string> table = [&] {
    std::vector<std::string> lines;
    std::ifstream in(dir / "site_crns_col.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(data.nyr()) + 1);
  for (int k = 0; k < data.nyr(); k += 17) {
    // SsfCrn in columns 22-29 of the chronology table.
    EXPECT_NEAR(f.chronology[static_cast<std::size_t>(k)],
                std::stof(table[static_cast<std::size_t>(k) + 1].substr(21, 8)), 0.0005f);
    EXPECT_EQ(f.depth[static_cast<std::size_t>(k)],
              std::stoi(table[static_cast<std::size_t>(k) + 1].substr(6, 6)));
  }
  EXPECT_EQ(f.smooth.size(), f.chronology.size());
  fs::remove_all(dir);
}

TEST(SummaryOptions, TheLinesNameTheModelInWordsNeverByItsCode) {
  RunSettings series;
  series.residuals = true;
  series.powerTransform = true;
  series.fitopt = 8;
  series.adsstart = 50;
  series.meanopt = MeanMethod::kBiweight;
  series.rbarwin = 51;
  RunSettings regional = series;
  regional.rcs = true;
  regional.residuals = false;
  regional.powerTransform = false;
  regional.adsstart = 10;
  regional.meanopt = MeanMethod::kArithmetic;
  regional.lowessPercent = 30;
  regional.medianWindow = 21;
  RunSettings raw = series;
  raw.residuals = true;
  raw.powerTransform = false;
  raw.rbarwin = 0;
  RunSettings friedman = series;
  friedman.alpha = 3;
  friedman.noincr = true;
  struct Case {
    const RunSettings* options;
    int fitopt;
    int stabopt;  // the stabilization accepted
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {&series,
       8,
       1,
       {"Power-transformed residuals; curve of each series: age-dependent spline, 50 years",
        "Tukey biweight mean, running RBAR over 51 yrs, age-dependent spline stabilization"}},
      {&regional,
       -2,
       0,
       {"Ratios; regional curve: age-dependent spline, 10 years",
        "Arithmetic mean, running RBAR over 51 yrs, no spline stabilization"}},
      {&regional,
       -4,
       20,
       {"Ratios; regional curve: lowess, 30 % of ages",
        "Arithmetic mean, running RBAR over 51 yrs, 20 yrs spline stabilization"}},
      {&regional,
       -3,
       -50,
       {"Ratios; regional curve: running medians, 21 years",
        "Arithmetic mean, running RBAR over 51 yrs, spline stabilization of "
        "50%"}},
      {&regional, 7, 1, {"Ratios; regional curve: Hugershoff curve", ""}},
      {&regional, -40, 1, {"Ratios; regional curve: spline, 40 % of ages", ""}},
      {&raw,
       0,
       1,
       {"Residuals; curve of each series: no detrending (raw data average)",
        "Tukey biweight mean, no running RBAR"}},
      {&friedman,
       -5,
       1,
       {"Power-transformed residuals; curve of each series: super smoother, "
        "alpha 3",
        ""}},
      {&friedman,
       8,
       1,
       {"Power-transformed residuals; curve of each series: age-dependent spline, 50 years, "
        "end not rising",
        ""}},
      {&series,
       -30,
       1,
       {"Power-transformed residuals; curve of each series: spline, 30 % of series length", ""}},
      {&series,
       120,
       1,
       {"Power-transformed residuals; curve of each series: spline, 120 years", ""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = optionsLines(*c.options, c.fitopt, c.stabopt);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.lines[0]);
    if (!c.lines[1].empty()) {  // "": the same as a case before
      EXPECT_EQ(lines[1], c.lines[1]);
    }
  }
}

}  // namespace
}  // namespace sylvanex
