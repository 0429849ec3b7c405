#include "driver/summaryfigure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "stats/rbar.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;

// The running RBAR table of `nser` series of `nyr` years from 1900 that
// share a common signal, written by runbar itself; its rbarstat is returned.
Matrix<float> writeRbarTable(const fs::path& file, int nser, int nyr, int wlen) {
  Matrix<float> x(nyr, nser, 0.0f);
  for (int i = 0; i < nser; ++i)
    for (int k = 0; k < nyr; ++k)
      x(k, i) = 1.0f + 0.3f * std::sin(0.7f * static_cast<float>(k)) +
                0.1f * std::cos(1.3f * static_cast<float>(k * (i + 1)));
  std::vector<SeriesYears> iyr(static_cast<std::size_t>(nser), {1900, 1900 + nyr - 1, nyr});
  iyr.push_back({1900, 1900 + nyr - 1, nyr});
  Matrix<float> crn(nyr, 3, 1.0f), stat(nyr, 5, 0.0f);
  for (int k = 0; k < nyr; ++k) stat(k, kRbarDepth) = static_cast<float>(nser);
  RunbarOptions options;
  options.wlen = wlen;
  options.overlap = wlen - 1;
  std::ofstream table(file);
  runbar(x, iyr, nser, crn, stat, options, table);
  return stat;
}

TEST(SummaryEpsTable, EpsIsTheTablesEps1Column) {
  const fs::path file = fs::path(::testing::TempDir()) / "summary_Ssf_RBAR.txt";
  const int nyr = 40;
  const Matrix<float> stat = writeRbarTable(file, 5, nyr, 25);
  const std::vector<float> eps = epsFromRbarTable(file.string(), 1900, nyr);
  ASSERT_EQ(eps.size(), static_cast<std::size_t>(nyr));
  for (int k = 0; k < nyr; ++k) {
    // EPS = n r / ((1 - r) + n r) of the year's depth and running RBAR, as
    // the table prints it (3 decimals).
    const double n = stat(k, kRbarDepth), r = stat(k, kRbar1);
    ASSERT_GT(r, 0.0);
    EXPECT_NEAR(eps[static_cast<std::size_t>(k)], n * r / ((1 - r) + n * r), 0.0005) << k;
  }
  // A table of another span: only the years of the data set are taken.
  const std::vector<float> later = epsFromRbarTable(file.string(), 1910, 5);
  EXPECT_EQ(later[0], eps[10]);
  EXPECT_EQ(later[4], eps[14]);
  const std::vector<float> earlier = epsFromRbarTable(file.string(), 1898, 4);
  EXPECT_TRUE(std::isnan(earlier[0]) && std::isnan(earlier[1]));
  EXPECT_EQ(earlier[2], eps[0]);

  // Two series have no valid window: every year without EPS.
  writeRbarTable(file, 2, nyr, 25);
  for (float v : epsFromRbarTable(file.string(), 1900, nyr)) EXPECT_TRUE(std::isnan(v));
  fs::remove(file);
  EXPECT_TRUE(epsFromRbarTable(file.string(), 1900, nyr).empty());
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
