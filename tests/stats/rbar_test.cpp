#include "stats/rbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/limits.h"
#include "common/parallel.h"

namespace sylvanex {
namespace {

// Index series in calendar layout sharing a common signal: series i is
// 1 + sign_i * s(t) + e_i(t) over its own span, kMissing elsewhere.
struct Site {
  int ify = 0;
  int nyrs = 0;
  int nser = 0;
  std::vector<SeriesYears> iyr;
  Matrix<float> x;
};

Site makeSite(const std::vector<std::pair<int, int>>& spans, float signal_sd, float noise_sd,
              unsigned seed, const std::vector<float>& signs = {}) {
  Site site;
  site.nser = static_cast<int>(spans.size());
  int ify = spans.front().first, ily = spans.front().second;
  for (auto [f, l] : spans) {
    ify = std::min(ify, f);
    ily = std::max(ily, l);
    site.iyr.push_back({f, l, l - f + 1});
  }
  site.iyr.push_back({ify, ily, ily - ify + 1});
  site.ify = ify;
  site.nyrs = ily - ify + 1;
  std::mt19937 rng(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> signal(static_cast<std::size_t>(site.nyrs));
  for (float& s : signal) s = signal_sd * normal(rng);
  site.x.assign(site.nyrs, site.nser, kMissing);
  for (int i = 0; i < site.nser; ++i) {
    const float sign = signs.empty() ? 1.0f : signs[static_cast<std::size_t>(i)];
    for (int y = spans[static_cast<std::size_t>(i)].first;
         y <= spans[static_cast<std::size_t>(i)].second; ++y) {
      const int row = y - ify;
      site.x(row, i) = 1.0f + sign * signal[static_cast<std::size_t>(row)] + noise_sd * normal(rng);
    }
  }
  return site;
}

// Correlation in double precision, written out independently of pearsn.
double correlation(std::span<const float> x, std::span<const float> y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    sx += x[t];
    sy += y[t];
    sxx += static_cast<double>(x[t]) * x[t];
    syy += static_cast<double>(y[t]) * y[t];
    sxy += static_cast<double>(x[t]) * y[t];
  }
  return (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
}

TEST(Pearsn, AgreesWithTheTextbookFormula) {
  const std::vector<float> a = {1, 2, 3, 4, 5, 6};
  const std::vector<float> b = {2, 4, 6, 8, 10, 12};
  const std::vector<float> c = {6, 5, 4, 3, 2, 1};
  const std::vector<float> d = {1.3f, 0.2f, 2.9f, 4.4f, 3.1f, 6.0f};
  const std::vector<float> flat = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  EXPECT_NEAR(pearsn(a, b), 1.0f, 1e-6f);
  EXPECT_NEAR(pearsn(a, c), -1.0f, 1e-6f);
  EXPECT_NEAR(pearsn(a, d), correlation(a, d), 1e-6);
  EXPECT_TRUE(std::isnan(pearsn(a, flat)));
  EXPECT_TRUE(std::isnan(pearsn(flat, d)));
}

TEST(Rrbar, UsesOnlyPairsCoveringTheWholeWindow) {
  // Series 3 starts one year after the first window.
  const Site site =
      makeSite({{1900, 1999}, {1900, 1999}, {1900, 1999}, {1901, 1999}}, 0.3f, 0.1f, 5);
  EXPECT_EQ(rrbar(site.x, site.nser, site.iyr, 1900, 25).npairs, 3);
  EXPECT_EQ(rrbar(site.x, site.nser, site.iyr, 1901, 25).npairs, 6);
  // Window reaching past the end of every series: no pair.
  EXPECT_EQ(rrbar(site.x, site.nser, site.iyr, 1980, 25).rbar, kNoRbar);
}

TEST(Rrbar, CountsPositiveCorrelationsOnly) {
  // Series 3 carries the signal reversed: its three pairs correlate negatively.
  const Site site = makeSite({{1, 60}, {1, 60}, {1, 60}, {1, 60}}, 0.3f, 0.1f, 9, {1, 1, 1, -1});
  const WindowRbar w = rrbar(site.x, site.nser, site.iyr, 1, 51);
  EXPECT_EQ(w.npairs, 3);
  double sum = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      sum += correlation(site.x.column(i).first(51), site.x.column(j).first(51));
  EXPECT_NEAR(w.rbar, sum / 3, 1e-5);
  // Two series only: at most one pair.
  EXPECT_EQ(rrbar(site.x, 2, site.iyr, 1, 51).rbar, kNoRbar);
}

TEST(Rrbar, ValidFromThreePositiveCorrelations) {
  // Over 30 years: a = u + v, b = u, c = v - 0.3 u correlate positively in
  // the pairs (a, b) and (a, c) only; a, b and d = a + small noise in all
  // three pairs. The window is the whole span; a series whose year table
  // misses its first or last year takes part in no pair, whatever values its
  // column holds.
  const int years = 30;
  std::mt19937 rng(13);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> u(years), v(years), e(years);
  for (int t = 0; t < years; ++t) {
    const auto k = static_cast<std::size_t>(t);
    u[k] = normal(rng);
    v[k] = normal(rng);
    e[k] = 0.3f * normal(rng);
  }
  auto column = [&](auto value) {
    std::vector<float> c(static_cast<std::size_t>(years));
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = 1.0f + 0.1f * value(k);
    return c;
  };
  const std::vector<float> a = column([&](std::size_t k) { return u[k] + v[k]; });
  const std::vector<float> b = column([&](std::size_t k) { return u[k]; });
  const std::vector<float> c = column([&](std::size_t k) { return v[k] - 0.3f * u[k]; });
  const std::vector<float> d = column([&](std::size_t k) { return u[k] + v[k] + e[k]; });
  ASSERT_LT(correlation(b, c), 0.0);

  struct Case {
    const char* what;
    std::vector<const std::vector<float>*> series;
    int lastSeriesFrom, lastSeriesTo;  // the year table of the last series
    int positive;
  };
  const Case cases[] = {{"two positive pairs", {&a, &b, &c}, 1, years, 2},
                        {"three positive pairs", {&a, &b, &d}, 1, years, 3},
                        {"d from the second year", {&a, &b, &d}, 2, years, 1},
                        {"d to the last year but one", {&a, &b, &d}, 1, years - 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int nser = static_cast<int>(k.series.size());
    Matrix<float> x(years, nser);
    std::vector<SeriesYears> iyr(static_cast<std::size_t>(nser) + 1, {1, years, years});
    iyr[static_cast<std::size_t>(nser - 1)] = {k.lastSeriesFrom, k.lastSeriesTo,
                                               k.lastSeriesTo - k.lastSeriesFrom + 1};
    double sum = 0;
    int positive = 0;
    for (int i = 0; i < nser; ++i) {
      std::copy(k.series[i]->begin(), k.series[i]->end(), x.column(i).begin());
      for (int j = i + 1; j < nser; ++j) {
        const bool whole = j < nser - 1 || (k.lastSeriesFrom == 1 && k.lastSeriesTo == years);
        const double r = whole ? correlation(*k.series[i], *k.series[j]) : 0.0;
        if (r > 0) {
          sum += r;
          ++positive;
        }
      }
    }
    ASSERT_EQ(positive, k.positive);
    const float expected = positive > 2 ? static_cast<float>(sum / positive) : kNoRbar;
    const WindowRbar plain = rrbar(x, nser, iyr, 1, years);
    EXPECT_EQ(plain.npairs, positive);
    EXPECT_NEAR(plain.rbar, expected, 1e-5f);
    std::vector<WindowRbar> running(1);
    windowRbars(x, nser, iyr, years, 1, running);
    EXPECT_EQ(running[0].npairs, positive);
    EXPECT_NEAR(running[0].rbar, expected, 1e-5f);
  }
}

// Spans starting and ending at different years, several shorter than the
// window, one series reversed and two with a constant stretch.
Site raggedSite(int nyrs, int nser, unsigned seed, float signal = 0.2f) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(10, nyrs / 2);
  std::vector<std::pair<int, int>> spans;
  spans.push_back({1, nyrs});
  for (int i = 1; i < nser; ++i) {
    const int len = length(rng);
    const int first = std::uniform_int_distribution<int>(1, nyrs - len + 1)(rng);
    spans.push_back({first, first + len - 1});
  }
  std::vector<float> signs(static_cast<std::size_t>(nser), 1.0f);
  signs[3] = -1.0f;
  Site site = makeSite(spans, signal, 0.25f, seed + 1, signs);
  for (int i : {0, 5}) {
    const int lo = site.iyr[static_cast<std::size_t>(i)].first - site.ify;
    for (int row = lo; row < lo + 40 && row < site.nyrs; ++row) site.x(row, i) = 0.7f;
  }
  return site;
}

// Both ways of computing a window (pair by pair, and from the sums over the
// series with a test of every pair for a correlation that is not positive)
// against the straightforward reference: the same pairs, the same count of
// positive correlations, the same mean to single-precision rounding.
TEST(WindowRbars, AgreeWithThePairByPairReference) {
  struct Case {
    int nyrs, nser, wlen, step, sumsFrom;
    float signal = 0.2f;
  };
  constexpr int kPairByPair = 1 << 30;
  const Case cases[] = {{400, 30, 25, 1, kPairByPair},
                        {400, 30, 25, 3, kPairByPair},
                        {400, 30, 25, 25, kPairByPair},
                        {400, 30, 25, 31, kPairByPair},
                        // several refreshes of the running sums
                        {1500, 12, 51, 1, kPairByPair},
                        // from the sums wherever three series cover a window
                        {400, 30, 25, 1, 3},
                        {400, 30, 25, 3, 3},
                        {400, 30, 25, 31, 3},
                        {1500, 12, 51, 1, 3},
                        // a window from the sums between pair-by-pair ones and back
                        {400, 30, 25, 1, 8},
                        // many series and a weak common signal: many correlations
                        // are not positive, some close to zero
                        {700, 120, 51, 1, 3, 0.05f},
                        {700, 120, 51, 1, 40, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("nyrs " + std::to_string(c.nyrs) + " nser " + std::to_string(c.nser) + " step " +
                 std::to_string(c.step) + " sums from " + std::to_string(c.sumsFrom));
    const Site site =
        raggedSite(c.nyrs, c.nser, static_cast<unsigned>(c.nyrs + c.step + c.nser), c.signal);
    const int span = site.nyrs - 1;
    const int nwin = (span - c.wlen + 1) / c.step + 1;
    std::vector<WindowRbar> fast(static_cast<std::size_t>(nwin));
    windowRbars(site.x, site.nser, site.iyr, c.wlen, c.step, fast, c.sumsFrom);
    int valid = 0, few = 0, notPositive = 0;
    for (int k = 0; k < nwin; ++k) {
      const int ws = site.ify + k * c.step;
      const WindowRbar ref = rrbar(site.x, site.nser, site.iyr, ws, c.wlen);
      const WindowRbar& got = fast[static_cast<std::size_t>(k)];
      ASSERT_EQ(got.npairs, ref.npairs) << "window " << k;
      if (ref.rbar == kNoRbar) {
        EXPECT_EQ(got.rbar, kNoRbar);
        if (ref.npairs > 0) ++few;
      } else {
        EXPECT_NEAR(got.rbar, ref.rbar, 2e-6f) << "window " << k;
        ++valid;
      }
      int covering = 0;
      for (int i = 0; i < site.nser; ++i)
        covering += site.iyr[static_cast<std::size_t>(i)].first <= ws &&
                    site.iyr[static_cast<std::size_t>(i)].last >= ws + c.wlen - 1;
      notPositive += covering * (covering - 1) / 2 - ref.npairs;
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(notPositive, 0);  // every case has pairs left out
    if (c.step == 1) {
      EXPECT_GT(few, 0);  // windows with one or two positive pairs occur
    }
  }
}

// Sixteen series (a whole group of the pair test) over years 1..100 and
// sixteen over 50..149, the later ones reversed: the two groups share one
// window of 51 years only, the one starting in the year the first group's
// last window starts, and all their pairs there are negative. Those pairs
// must be found and left out like every other.
TEST(WindowRbars, GroupsSharingOnlyTheirLastAndFirstWindow) {
  std::vector<std::pair<int, int>> spans(16, {1, 100});
  spans.insert(spans.end(), 16, {50, 149});
  std::vector<float> signs(16, 1.0f);
  signs.insert(signs.end(), 16, -1.0f);
  const Site site = makeSite(spans, 0.3f, 0.1f, 5, signs);
  const int wlen = 51, nwin = site.nyrs - wlen + 1;
  std::vector<WindowRbar> fast(static_cast<std::size_t>(nwin));
  windowRbars(site.x, site.nser, site.iyr, wlen, 1, fast, 3);
  const WindowRbar shared = rrbar(site.x, site.nser, site.iyr, 50, wlen);
  EXPECT_EQ(shared.npairs, 2 * (16 * 15 / 2));  // the pairs within each group
  for (int k = 0; k < nwin; ++k) {
    const WindowRbar ref = rrbar(site.x, site.nser, site.iyr, site.ify + k, wlen);
    EXPECT_EQ(fast[static_cast<std::size_t>(k)].npairs, ref.npairs) << "window " << k;
    EXPECT_NEAR(fast[static_cast<std::size_t>(k)].rbar, ref.rbar, 2e-6f) << "window " << k;
  }
}

// Every window's count and mean are the same bits on any number of threads,
// both pair by pair and from the sums over the series (each window's
// correlations that are not positive are gathered in one order whatever
// range of windows a thread takes).
TEST(WindowRbars, SameBitsOnAnyNumberOfThreads) {
  const Site site = raggedSite(900, 150, 11, 0.05f);
  const int wlen = 51, nwin = site.nyrs - wlen + 1;
  for (int sumsFrom : {3, 1 << 30}) {
    SCOPED_TRACE("sums from " + std::to_string(sumsFrom));
    std::vector<WindowRbar> serial(static_cast<std::size_t>(nwin));
    windowRbars(site.x, site.nser, site.iyr, wlen, 1, serial, sumsFrom);
    for (int threads : {2, 3}) {
      ThreadPool pool(threads);
      const UseThreadPool use(pool);
      std::vector<WindowRbar> parallel(static_cast<std::size_t>(nwin));
      windowRbars(site.x, site.nser, site.iyr, wlen, 1, parallel, sumsFrom);
      for (int k = 0; k < nwin; ++k) {
        ASSERT_EQ(parallel[static_cast<std::size_t>(k)].npairs,
                  serial[static_cast<std::size_t>(k)].npairs)
            << "window " << k << ", " << threads << " threads";
        ASSERT_EQ(std::bit_cast<std::uint32_t>(parallel[static_cast<std::size_t>(k)].rbar),
                  std::bit_cast<std::uint32_t>(serial[static_cast<std::size_t>(k)].rbar))
            << "window " << k << ", " << threads << " threads";
      }
    }
  }
}

struct RunbarRun {
  int nseg = 0;
  Matrix<float> crn;
  Matrix<float> stat;
  std::string table;
};

// Runs runbar with the chronology = mean of the present values per year and
// the depth column = number of present values, unless `depth` is given.
RunbarRun runRunbar(const Site& site, RunbarOptions options = {},
                    const std::vector<float>& depth = {}) {
  RunbarRun run;
  run.crn.assign(site.nyrs, 3, 0.0f);
  run.stat.assign(site.nyrs, 5, 0.0f);
  for (int row = 0; row < site.nyrs; ++row) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < site.nser; ++i)
      if (site.x(row, i) != kMissing) {
        sum += site.x(row, i);
        ++n;
      }
    run.crn(row, 0) = n > 0 ? static_cast<float>(sum / n) : 1.0f;
    run.stat(row, kRbarDepth) =
        depth.empty() ? static_cast<float>(n) : depth[static_cast<std::size_t>(row)];
  }
  std::ostringstream table;
  run.nseg = runbar(site.x, site.iyr, site.nser, run.crn, run.stat, options, table);
  run.table = table.str();
  return run;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

float mean(std::span<const float> v) {
  double s = 0;
  for (float x : v) s += x;
  return static_cast<float>(s / static_cast<double>(v.size()));
}

class RunbarCommonSignal : public ::testing::Test {
 protected:
  // Ten full-length series, signal and noise of equal variance: the
  // population inter-series correlation is 0.5.
  void SetUp() override {
    std::vector<std::pair<int, int>> spans(10, {1401, 2000});
    site_ = makeSite(spans, 0.2f, 0.2f, 21);
    run_ = runRunbar(site_);
  }
  Site site_;
  RunbarRun run_;
};

TEST_F(RunbarCommonSignal, RbarNearTheCommonSignalShareWithEndsFilled) {
  const int nyrs = site_.nyrs;
  EXPECT_EQ(run_.nseg, nyrs - 50);
  std::span<const float> rbar1 = run_.stat.column(kRbar1);
  EXPECT_NEAR(mean(rbar1), 0.5f, 0.04f);
  const float first = rrbar(site_.x, site_.nser, site_.iyr, 1401, 51).rbar;
  const float last = rrbar(site_.x, site_.nser, site_.iyr, 2000 - 50, 51).rbar;
  EXPECT_NEAR(rbar1[25], first, 2e-6f);
  EXPECT_NEAR(rbar1[static_cast<std::size_t>(nyrs - 26)], last, 2e-6f);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(rbar1[static_cast<std::size_t>(row)], rbar1[25]);
  for (int row = nyrs - 25; row < nyrs; ++row)
    EXPECT_EQ(rbar1[static_cast<std::size_t>(row)], rbar1[static_cast<std::size_t>(nyrs - 26)]);
  for (int k : {1, 100, 333, nyrs - 52})  // each centre year holds its own window
    EXPECT_NEAR(rbar1[static_cast<std::size_t>(k + 25)],
                rrbar(site_.x, site_.nser, site_.iyr, 1401 + k, 51).rbar, 2e-6f);
  // Constant depth: one run, RBAR2 the mean of every RBAR1.
  for (int row = 0; row < nyrs; ++row) EXPECT_NEAR(run_.stat(row, kRbar2), mean(rbar1), 1e-6f);
}

TEST_F(RunbarCommonSignal, NeffAndStabilizedChronologies) {
  const float m = mean(run_.crn.column(0));
  for (int row = 0; row < site_.nyrs; row += 37) {
    const float n = run_.stat(row, kRbarDepth);
    for (auto [r_col, neff_col, crn_col] :
         {std::tuple{kRbar1, kNeff1, 1}, std::tuple{kRbar2, kNeff2, 2}}) {
      const float r = run_.stat(row, r_col);
      const float neff = n / ((n - 1) * r + 1);
      EXPECT_FLOAT_EQ(run_.stat(row, neff_col), neff);
      EXPECT_NEAR(run_.crn(row, crn_col), m + (run_.crn(row, 0) - m) * std::sqrt(neff * r), 1e-5f);
    }
  }
}

TEST_F(RunbarCommonSignal, TableHasOneLinePerYearWithEpsByItsFormula) {
  const std::vector<std::string> table = lines(run_.table);
  ASSERT_EQ(table.size(), static_cast<std::size_t>(site_.nyrs) + 1);
  EXPECT_EQ(table[0], " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2");
  for (int row = 0; row < site_.nyrs; ++row) {
    const std::string& line = table[static_cast<std::size_t>(row) + 1];
    ASSERT_EQ(line.size(), 60u);
    EXPECT_EQ(std::stoi(line.substr(0, 5)), 1401 + row);
    EXPECT_EQ(line.substr(5, 7), "     10");
    const float n = 10.0f;
    const float r1 = std::stof(line.substr(12, 8));
    EXPECT_NEAR(r1, run_.stat(row, kRbar1), 0.0005f);
    const float exact_r1 = run_.stat(row, kRbar1);
    EXPECT_NEAR(std::stof(line.substr(20, 8)), exact_r1 * n / ((1 - exact_r1) + exact_r1 * n),
                0.0005f);
    EXPECT_NEAR(std::stof(line.substr(28, 8)), run_.stat(row, kNeff1), 0.0005f);
    const float exact_r2 = run_.stat(row, kRbar2);
    EXPECT_NEAR(std::stof(line.substr(44, 8)), exact_r2 * n / ((1 - exact_r2) + exact_r2 * n),
                0.0005f);
  }
}

TEST_F(RunbarCommonSignal, EveryWindowOfOneYearStepsIsASegment) {
  // 600 years, windows of 51 one year apart: 550 windows, all valid.
  EXPECT_EQ(site_.nyrs, 600);
  EXPECT_EQ(run_.nseg, 550);
}

TEST_F(RunbarCommonSignal, ConstantSampleRbarPerRunOfTruncatedDepth) {
  // Depth runs: 1 for 100 years, 5.2/5.7 (both 5) for 200, then 10.
  std::vector<float> depth(static_cast<std::size_t>(site_.nyrs), 10.0f);
  for (int row = 0; row < 100; ++row) depth[static_cast<std::size_t>(row)] = 1.0f;
  for (int row = 100; row < 300; ++row)
    depth[static_cast<std::size_t>(row)] = row % 2 ? 5.7f : 5.2f;
  const RunbarRun run = runRunbar(site_, {}, depth);
  std::span<const float> rbar1 = run.stat.column(kRbar1);
  const std::pair<int, int> runs[] = {{0, 100}, {100, 300}, {300, site_.nyrs}};
  for (auto [lo, hi] : runs) {
    const float expected =
        mean(rbar1.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
    for (int row = lo; row < hi; ++row) EXPECT_NEAR(run.stat(row, kRbar2), expected, 1e-6f);
  }
  // Depth 1: NEFF 1, the deviation from the mean scaled by sqrt(r).
  const float m = mean(run.crn.column(0));
  for (int row : {0, 50, 99}) {
    EXPECT_FLOAT_EQ(run.stat(row, kNeff1), 1.0f);
    EXPECT_NEAR(run.crn(row, 1),
                m + (run.crn(row, 0) - m) * std::sqrt(rbar1[static_cast<std::size_t>(row)]), 1e-6f);
  }
  EXPECT_EQ(lines(run.table)[1].substr(5, 7), "      1");
  EXPECT_EQ(lines(run.table)[151].substr(5, 7), "      5");
}

TEST(Runbar, ValidWindowsKeepTheirCentreAcrossAnInvalidStretch) {
  // Three series cover 1..100 and three cover 121..200 together with the two
  // full ones; windows touching 101..120 have one pair only.
  const Site site = makeSite({{1, 200}, {1, 200}, {1, 100}, {121, 200}}, 0.3f, 0.15f, 33);
  RunbarOptions options;
  options.wlen = 25;
  options.overlap = 24;
  const RunbarRun run = runRunbar(site, options);
  EXPECT_EQ(run.nseg, 76 + 56);  // windows starting 1..76 and 121..176
  std::span<const float> rbar1 = run.stat.column(kRbar1);
  auto own = [&](int ws) { return rrbar(site.x, site.nser, site.iyr, ws, 25).rbar; };
  EXPECT_NEAR(rbar1[12], own(1), 2e-6f);     // centre 13
  EXPECT_NEAR(rbar1[87], own(76), 2e-6f);    // last valid before the gap, centre 88
  EXPECT_NEAR(rbar1[132], own(121), 2e-6f);  // first valid after it, centre 133
  EXPECT_NEAR(rbar1[187], own(176), 2e-6f);
  // Under the invalid windows: linear between the neighbouring valid centres.
  for (int row = 88; row < 132; ++row) {
    const float t = static_cast<float>(row - 87) / 45.0f;
    EXPECT_NEAR(rbar1[static_cast<std::size_t>(row)], rbar1[87] + t * (rbar1[132] - rbar1[87]),
                1e-6f);
  }
  for (int row = 188; row < 200; ++row) EXPECT_EQ(rbar1[static_cast<std::size_t>(row)], rbar1[187]);
}

TEST(Runbar, NoValidWindowPassesTheChronologyThrough) {
  const Site site = makeSite({{1, 300}, {1, 300}}, 0.3f, 0.1f, 2);
  const RunbarRun run = runRunbar(site);
  EXPECT_EQ(run.nseg, 0);
  for (int row = 0; row < site.nyrs; ++row) {
    EXPECT_EQ(run.stat(row, kRbar1), kNoRbar);
    EXPECT_EQ(run.stat(row, kRbar2), kNoRbar);
    EXPECT_EQ(run.stat(row, kNeff1), 2.0f);
    EXPECT_EQ(run.stat(row, kNeff2), 2.0f);
    EXPECT_EQ(run.crn(row, 1), run.crn(row, 0));
    EXPECT_EQ(run.crn(row, 2), run.crn(row, 0));
  }
  const std::vector<std::string> table = lines(run.table);
  ASSERT_EQ(table.size(), 301u);
  EXPECT_EQ(table[1], "    1      2 -99.900 -99.900   2.000 -99.900 -99.900   2.000");
}

}  // namespace
}  // namespace sylvanex
