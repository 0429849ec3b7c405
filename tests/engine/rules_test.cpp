// The rules of the signal-free method, each pinned by a small case whose
// expected values follow from the rule by hand: the leading years of low
// depth, the statistic each option is tested with, what follows an
// iteration, the fit-option hold, the marks of the convergence table, the
// years of depth 1, the residual shift, the curve floor, the smoothing of
// the iteration history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "common/fixedfmt.h"
#include "engine/harness.h"
#include "fit/spline.h"

namespace sylvanex::testing {
namespace {

// Sample depths given as runs: {years, depth}, ...
std::vector<int> depths(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> d;
  for (const auto& [years, depth] : runs) d.insert(d.end(), static_cast<std::size_t>(years), depth);
  return d;
}

TEST(Rules, LeadingYearsOfDepthOneAndOfAtMostFive) {
  struct Case {
    const char* what;
    std::vector<int> depth;
    int nlead1, nlead5, cnt, ntest;
  };
  const Case cases[] = {
      // 3 years of depth 1, 2 of depth 5, then deeper: 31 years remain for the test.
      {"runs of 1 and 5", depths({{3, 1}, {2, 5}, {1, 6}, {30, 8}}), 3, 5, 33, 31},
      // Depth 2 ends the run of depth 1 but not the thin run.
      {"depth 2 after 1", depths({{2, 1}, {1, 2}, {25, 8}}), 2, 3, 26, 25},
      // Exactly 20 years after the thin run: it stays out of the test.
      {"20 years remain", depths({{2, 1}, {3, 4}, {20, 9}}), 2, 5, 23, 20},
      // 19 years: too few; the test starts after the depth-1 run instead.
      {"19 years remain", depths({{2, 1}, {3, 4}, {19, 9}}), 2, 2, 22, 22},
      // Every year thin: the thin run is the depth-1 run.
      {"every year thin", depths({{4, 1}, {30, 3}}), 4, 4, 30, 30},
      // One series over every year is no leading run of itself.
      {"depth 1 throughout", depths({{40, 1}}), 0, 0, 40, 40},
      {"no thin year", depths({{30, 6}}), 0, 0, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LeadingYears lead = leadingYears(c.depth);
    EXPECT_EQ(lead.nlead1, c.nlead1);
    EXPECT_EQ(lead.nlead5, c.nlead5);
    EXPECT_EQ(lead.cnt(), c.cnt);
    EXPECT_EQ(lead.testCount(), c.ntest);
  }
}

TEST(Rules, EachOptionIsTestedWithItsStatistic) {
  const IterationStats s{1.0f, 2.0f, 3.0f, 4.0f};  // UWMN, UWMD, WTMN, WTMD
  // The stiff models (regional age-dependent spline, raw data average,
  // exponentials, mean line) by the unweighted statistics, the flexible
  // fits by the count-weighted ones; medians when the test takes medians.
  for (int option : {-2, 0, 1, 2, 6}) {
    EXPECT_EQ(testStatistic(2, option, true, s), 2.0f) << option;
    EXPECT_EQ(testStatistic(2, option, false, s), 1.0f) << option;
  }
  for (int option : {-30, -10, -5, 3, 4, 5, 7, 8, 10, 50}) {
    EXPECT_EQ(testStatistic(2, option, true, s), 4.0f) << option;
    EXPECT_EQ(testStatistic(2, option, false, s), 3.0f) << option;
  }
  // The first iteration is judged by the unweighted mean, whatever the option.
  for (int option : {-2, 6, 8, -5})
    for (bool medians : {true, false}) EXPECT_EQ(testStatistic(1, option, medians, s), 1.0f);
}

TEST(Rules, WhatFollowsAnIteration) {
  struct Case {
    int iteration;
    float statistic, previous, threshold;
    IterationStep step;
  };
  using S = IterationStep;
  const Case cases[] = {
      {1, 0.5f, 0.0f, 0.1f, S::kNext},
      {3, 0.1f, 0.2f, 0.1f, S::kConverged},  // at the threshold
      {6, 0.3f, 0.2f, 0.1f, S::kNext},       // rising, but before iteration 7
      {7, 0.3f, 0.2f, 0.1f, S::kNotMonotonic},
      {7, 0.2f, 0.2f, 0.1f, S::kNext},  // equal is not rising
      {8, 0.15f, 0.2f, 0.1f, S::kNext},
      {7, 0.3f, 0.2f, 0.5f, S::kConverged},  // the threshold comes first
      {99, 0.3f, 0.4f, 0.1f, S::kNext},
      {100, 0.3f, 0.2f, 0.1f, S::kIterationLimit},
      {100, 0.05f, 0.2f, 0.1f, S::kConverged},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextStep(c.iteration, c.statistic, c.previous, c.threshold), c.step)
        << "iteration " << c.iteration << ", " << c.statistic << " after " << c.previous;
}

TEST(Rules, ASeriesWhoseFitKeepsChangingIsHeldFromIterationFive) {
  struct Case {
    bool hold;
    int iteration, fitopt, previous, reported;
    std::optional<int> held;
  };
  const Case cases[] = {
      {true, 4, 1, 1, 3, std::nullopt},   // before iteration 5
      {true, 5, 1, 1, 3, -66},            // option 1 changed model: the 66 percent spline
      {true, 5, 2, 2, 4, 6},              // any other option: the mean line
      {true, 7, 4, 6, 6, 6},              // a series at the mean line stays there
      {true, 5, 8, 8, 8, std::nullopt},   // the same model again
      {false, 9, 1, 1, 3, std::nullopt},  // the rule switched off
  };
  for (const Case& c : cases)
    EXPECT_EQ(heldOption(c.hold, c.iteration, c.fitopt, c.previous, c.reported), c.held)
        << "iteration " << c.iteration << " option " << c.fitopt;
}

TEST(Rules, OnlyANewSmallestStatisticIsMarked) {
  float smallest = 9999.0f;
  EXPECT_EQ(markSmallest(0.5f, smallest), '*');
  EXPECT_EQ(smallest, 0.5f);
  EXPECT_EQ(markSmallest(0.5f, smallest), ' ');  // equal is not smaller
  EXPECT_EQ(markSmallest(0.7f, smallest), ' ');
  EXPECT_EQ(markSmallest(0.2f, smallest), '*');
  EXPECT_EQ(smallest, 0.2f);
}

TEST(Rules, IterationHistorySplineFollowsTheChronologyLength) {
  struct Case {
    int years, wavelength;
  };
  for (const Case c : {Case{100, 10}, Case{101, 30}, Case{500, 30}, Case{501, 50}, Case{2000, 50},
                       Case{2001, 100}})
    EXPECT_EQ(historySplineWavelength(c.years), c.wavelength) << c.years;
}

// A tree of `n` rings from `first` on: level times a cycle of its own.
synth::Tree tree(const std::string& id, int first, int n, double level, double phase) {
  synth::Tree t;
  t.id = id;
  t.firstYear = first;
  for (int k = 0; k < n; ++k)
    t.widths.push_back(static_cast<float>(level * (1.0 + 0.4 * std::sin(0.9 * k + phase))));
  return t;
}

int thousandths(float v) {
  const int r = static_cast<int>(std::lround(static_cast<double>(v) * 1000.0));
  return r == 999 ? 1000 : r;
}

TEST(Rules, YearsOfDepthOneKeepTheirMeasurementsInTheSignalFreeSeries) {
  EngineHarness h("depthone");
  // A 1900-1949 alone in its first ten years, B 1910-1949 beside it.
  h.useTrees({tree("A", 1900, 50, 1.0, 0.0), tree("B", 1910, 40, 2.0, 1.3)});
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  h.iterations();
  const auto sf = readMwFile(h.path("_SSF_RAW_Data.txt"));
  ASSERT_EQ(sf.size(), 2u);
  // A's first ten years are A's own measurements (it alone makes them, and
  // it keeps its level there).
  for (int t = 0; t < 10; ++t)
    EXPECT_EQ(sf[0].values[static_cast<std::size_t>(t)], thousandths(h.data.rw0(t, 0))) << t;
  // Where both series grow, the chronology is taken out of each.
  int divided = 0;
  for (int t = 0; t < 40; ++t)
    divided += sf[1].values[static_cast<std::size_t>(t)] != thousandths(h.data.rw0(t, 1));
  EXPECT_GT(divided, 30);
}

TEST(Rules, NegativeResidualSignalFreeSeriesAreRaisedToZero) {
  EngineHarness h("residshift");
  // Narrow rings with a strong common signal (0.3 and 1.7 in turn): the
  // measurements less the standard chronology, brought back to their own
  // level, go below zero in every other year.
  h.useTrees(treesOf(
      "R", 4, 40, [](int) { return 1800; },
      [](int i, int k) {
        return (0.04 + 0.01 * i) * (k % 2 == 0 ? 0.3 : 1.7) * (1.0 + 0.05 * (k % 7));
      }));
  h.settings = driverSettings(6);
  h.settings.residuals = true;
  h.settings.rbarwin = 0;
  h.settings.convtol = 5.0f;  // one iteration, from the standard chronology
  h.iterations();
  const auto sf = readMwFile(h.path("_SSF_RAW_Data.txt"));
  ASSERT_EQ(sf.size(), 4u);
  for (const MwBlock& b : sf) {
    // Each series was shifted so that its smallest value is 0.
    EXPECT_EQ(*std::min_element(b.values.begin(), b.values.end()), 0) << b.id;
  }
}

TEST(Rules, EveryCurveStaysAtOrAboveTheFloor) {
  EngineHarness h("floor");
  // Convex declines: a straight line fitted to them ends below zero.
  h.useTrees(treesOf(
      "F", 3, 60, [](int i) { return 1700 + i; },
      [](int i, int k) {
        const int age = k + 1;
        return 3.0 * std::exp(-0.1 * age) * (1.0 + 0.1 * ((age + i) % 3)) + 0.01;
      }));
  h.settings = driverSettings(3);
  h.settings.rbarwin = 0;
  h.run();
  ASSERT_EQ(h.calls, 1);  // the curves of the files carry no constant
  for (const char* file : {"_STD_RAW_Curves.txt", "_SSF_RAW_Curves.txt"}) {
    SCOPED_TRACE(file);
    const auto curves = readMwFile(h.path(file));
    ASSERT_EQ(curves.size(), 3u);
    for (const MwBlock& b : curves) {
      // The line ends below 0.02 mm; there it is held at 0.02 (20 thousandths).
      EXPECT_EQ(*std::min_element(b.values.begin(), b.values.end()), 20) << b.id;
      EXPECT_EQ(b.values.back(), 20) << b.id;
    }
  }
}

TEST(Rules, ChronologyChangesAreTestedAbovePeriodsOfTheMeanSegmentLength) {
  EngineHarness h("highpass");
  // Eight series over 1800-1899 with sample depth 6 every year (no thin
  // years: every year is tested); their mean length is 250/3 every year.
  std::vector<synth::Tree> trees;
  for (int i = 0; i < 4; ++i) trees.push_back(tree("L" + std::to_string(i), 1800, 100, 1.0, i));
  for (int i = 0; i < 2; ++i) trees.push_back(tree("E" + std::to_string(i), 1800, 50, 1.5, 3 + i));
  for (int i = 0; i < 2; ++i) trees.push_back(tree("M" + std::to_string(i), 1850, 50, 0.7, 5 + i));
  h.useTrees(trees);
  h.settings = driverSettings(2);
  h.settings.rbarwin = 0;
  h.settings.convtol = 1e-9f;
  const IterationResult r = h.iterations();
  ASSERT_GE(r.niter, 2);
  const int nyr = 100;
  // Stiffness of each row: the mean segment length, truncated (83 years).
  const std::vector<int> stiff(nyr - 2, 83);
  for (int j = 1; j <= r.niter; ++j) {
    SCOPED_TRACE(j);
    const std::span<const float> d = r.diffs.column(j - 1);
    std::vector<float> smooth(nyr);
    ASSERT_TRUE(spline2(d, smooth, stiff).solved);
    // Every year has depth 6, the largest: weighted and unweighted agree.
    std::vector<float> high(nyr);
    float sum = 0.0f;
    for (int k = 0; k < nyr; ++k) {
      high[static_cast<std::size_t>(k)] =
          std::fabs(d[static_cast<std::size_t>(k)] - smooth[static_cast<std::size_t>(k)]);
      sum += high[static_cast<std::size_t>(k)];
    }
    std::sort(high.begin(), high.end());
    const float mean = sum / nyr, median = 0.5f * (high[49] + high[50]);
    const IterationStats& s = r.history[static_cast<std::size_t>(j)];
    EXPECT_NEAR(s.uwmn, mean, 1e-6f * mean);
    EXPECT_NEAR(s.wtmn, mean, 1e-6f * mean);
    EXPECT_NEAR(s.uwmd, median, 1e-6f * median);
    EXPECT_NEAR(s.wtmd, median, 1e-6f * median);
  }
}

TEST(Rules, ThinLeadingYearsAreFrozenAfterTheFirstIterationAndLeftOutOfTheTest) {
  EngineHarness h("thin");
  // Depth 1 in 1800-1804 (A alone), 3 in 1805-1814, 8 from 1815 to 1854:
  // the thin run is 15 years, and 40 years remain for the test.
  std::vector<synth::Tree> trees = {tree("A", 1800, 55, 1.0, 0.0)};
  for (int i = 0; i < 2; ++i) trees.push_back(tree("B" + std::to_string(i), 1805, 50, 1.3, 1 + i));
  for (int i = 0; i < 5; ++i) trees.push_back(tree("C" + std::to_string(i), 1815, 40, 0.8, 3 + i));
  h.useTrees(trees);
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  h.settings.highPassDifferences = false;
  h.settings.convtol = 1e-9f;
  const IterationResult r = h.iterations();
  ASSERT_GE(r.niter, 3);
  bool moved = false;
  for (int c = 2; c <= r.niter; ++c) {
    for (int k = 0; k < 15; ++k) EXPECT_EQ(r.itcrn(k, c), r.itcrn(k, 1)) << c << " " << k;
    moved = moved || r.itcrn(15, c) != r.itcrn(15, 1);
  }
  EXPECT_TRUE(moved);  // the first year after the thin run is not frozen
  // The statistics are those of the 40 years after the thin run (depth 8
  // everywhere there: weighted and unweighted agree).
  for (int j = 1; j <= r.niter; ++j) {
    SCOPED_TRACE(j);
    std::vector<float> d;
    float sum = 0.0f;
    for (int k = 15; k < 55; ++k) {
      d.push_back(std::fabs(r.diffs(k, j - 1)));
      sum += d.back();
    }
    std::sort(d.begin(), d.end());
    const float mean = sum / 40.0f, median = 0.5f * (d[19] + d[20]);
    const IterationStats& s = r.history[static_cast<std::size_t>(j)];
    EXPECT_NEAR(s.uwmn, mean, 1e-6f * mean);
    EXPECT_NEAR(s.wtmn, mean, 1e-6f * mean);
    EXPECT_NEAR(s.uwmd, median, 1e-6f * median);
  }
}

TEST(Rules, AYearWithoutChronologyKeepsItsMeasurementInRatioMode) {
  EngineHarness h("nochron");
  // Three series whose rings in every year but one are 1.1, 1.1 and 0.8 in
  // turn (each series' mean 1 over those years) and 0 in 1830 for all. The
  // chronology of medians, 1.1/(30/31) in every other year, has a mean above
  // 1, so the mean adjustments leave 1830 below zero: the chronology is 0
  // there, and the ratio of a measurement to it has no meaning.
  h.useTrees(treesOf(
      "Z", 3, 31, [](int) { return 1800; },
      [](int i, int k) { return k == 30 ? 0.0f : ((k + i) % 3 == 0 ? 0.8f : 1.1f); }));
  h.settings = driverSettings(6);
  h.settings.rbarwin = 0;
  h.settings.convtol = 5.0f;  // one iteration, from the standard chronology
  IterationResult r;
  ASSERT_NO_THROW(r = h.iterations());
  const auto sf = readMwFile(h.path("_SSF_RAW_Data.txt"));
  ASSERT_EQ(sf.size(), 3u);
  for (const MwBlock& b : sf) EXPECT_EQ(b.values.at(30), 0) << b.id;
  for (int k = 0; k < 31; ++k) EXPECT_TRUE(std::isfinite(r.ssfcrn(k, 0))) << k;
}

TEST(Rules, WithoutConstantTheFinalIndicesAreTheIterationsOwn) {
  EngineHarness h("ownspread");
  h.useEvenTrees(200);
  h.settings.rbarwin = 0;
  h.settings.convtol = 0.0005f;
  const IterationResult r = h.iterations();
  ASSERT_EQ(r.end, IterationEnd::kConverged);
  // The spread of the first pass is imposed on the final indices only after
  // a constant was added: here F holds the indices of the kept iteration.
  const Workspace& work = h.state.impl().work;
  const auto same = [&](const SeriesColumns& f) {
    return std::equal(f.data().begin(), f.data().end(), r.indices.data().begin());
  };
  EXPECT_TRUE(same(work.finals[0]) || same(work.finals[1]));
}

TEST(Rules, TheStartingChronologyOfARetryHasMeanOneAfterTheDepthOneYears) {
  EngineHarness h("retrystart");
  synth::Settings g = cycleTrees(2);
  h.useTrees(synth::generate(g));
  h.settings = driverSettings(8);
  h.settings.rbarwin = 0;
  h.firstPassOf(0);
  const FirstPass retry = h.firstPassOf(1);
  // The retry's raw chronology is moved by the mean of the chronology
  // without constant, so it is not at mean 1; the start of its iterations is.
  const int from = retry.lead.after(), n = retry.lead.cnt();
  double raw = 0, start = 0;
  for (int k = from; k < from + n; ++k) {
    raw += retry.rbarInput[static_cast<std::size_t>(k)];
    start += retry.start[static_cast<std::size_t>(k)];
  }
  ASSERT_GT(std::fabs(raw / n - 1.0), 1e-4);
  EXPECT_NEAR(start / n, 1.0, 1e-5);
}

TEST(Rules, ARegionalCurveOfZeroIsReportedAsGoingSouth) {
  EngineHarness h("rcszero");
  // Nothing grew: the mean curve and its spline are 0 at every age.
  h.useTrees(treesThatDidNotGrow(4, 40));
  h.settings = driverSettings(kFitRegional);
  h.settings.rbarwin = 0;
  h.decisions.regional = {{RegionalChoice::Action::kDifferentDetrending}};
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kRedoRegionalChoice);
  EXPECT_NE(h.consoleText().find("Regional Curve goes south (negative)"), std::string::npos);
}

}  // namespace
}  // namespace sylvanex::testing
