// Stage 4: the signal-free iterations, their convergence table, the test
// statistic, the retries with a constant and the endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "engine/harness.h"
#include "stats/rbar.h"
#include "stats/robust.h"

namespace sylvanex::testing {
namespace {

namespace fs = std::filesystem;

struct LogIteration {
  int iter = 0;
  float value[4] = {};
  char mark[4] = {};
};

// The convergence lines of the log (of every call, in order).
std::vector<LogIteration> iterationLines(const std::string& log) {
  std::vector<LogIteration> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" Iter ", 0) != 0) continue;
    EXPECT_EQ(line.size(), 92u) << line;
    EXPECT_EQ(line.substr(9, 24), "  Convergence Criteria: ") << line;
    LogIteration it;
    it.iter = std::stoi(line.substr(6, 3));
    for (int s = 0; s < 4; ++s) {
      const std::size_t at = s == 0 ? 33 : 47 + 15 * static_cast<std::size_t>(s - 1);
      const std::size_t width = s == 0 ? 13 : 14;
      it.value[s] = std::stof(line.substr(at, width));
      it.mark[s] = line[at + width];
    }
    out.push_back(it);
  }
  return out;
}

// A set whose sample depth changes from year to year.
void steppedSet(EngineHarness& h, std::uint32_t seed = 9) {
  const synth::Settings s{.series = 20,
                          .firstYear = 1700,
                          .spread = 60,
                          .minLength = 150,
                          .maxLength = 250,
                          .seed = seed};
  h.useTrees(synth::generate(s));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

TEST(Iterate, ConvergenceTableHoldsTheStatisticsOfTheChronologyChanges) {
  EngineHarness h("table");
  steppedSet(h);
  h.settings = driverSettings(2);
  h.settings.rbarwin = 0;
  // Without the high-pass and with every year in the test, the statistics
  // are those of the plain differences between successive chronologies.
  h.settings.highPassDifferences = false;
  h.settings.skipLeadingYears = false;
  h.settings.convtol = 1e-6f;
  const IterationResult r = h.iterations();  // however it ends
  const auto lines = iterationLines(h.logText());
  ASSERT_GE(lines.size(), 4u);
  const std::string log = h.logText();
  EXPECT_NE(
      log.find("\n" + std::string(36, ' ') +
               "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |\n" + std::string(36, ' ') +
               "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD\n Iter   1  Convergence"),
      std::string::npos);

  const Matrix<float>& it = r.itcrn;
  std::vector<int> depth(static_cast<std::size_t>(h.data.nyr()), 0);
  for (int i = 0; i < h.data.nser; ++i)
    for (int t = 0; t < h.data.length(i); ++t)
      ++depth[static_cast<std::size_t>(h.data.firstYear(i) - h.data.ify() + t)];
  const int largest = *std::max_element(depth.begin(), depth.end());
  float smallest[4] = {9999, 9999, 9999, 9999};
  for (const LogIteration& line : lines) {
    SCOPED_TRACE(line.iter);
    // The log holds the statistics the iterations computed.
    const IterationStats& s = r.history[static_cast<std::size_t>(line.iter)];
    const float computed[4] = {s.uwmn, s.uwmd, s.wtmn, s.wtmd};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(line.value[k], computed[k], 1e-8);  // 8 decimals
    // Iteration 1 starts from the standard chronology after its second mean
    // adjustment, which itcrn does not keep; its marks are all new.
    if (line.iter == 1) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(line.mark[k], '*');
        smallest[k] = line.value[k];
      }
      continue;
    }
    std::vector<double> d, e;
    for (int k = 0; k < h.data.nyr(); ++k) {
      const double diff = std::fabs(static_cast<double>(it(k, line.iter - 1)) - it(k, line.iter));
      d.push_back(diff);
      e.push_back(std::sqrt(static_cast<double>(depth[static_cast<std::size_t>(k)]) / largest) *
                  diff);
    }
    double md = 0, me = 0;
    for (std::size_t k = 0; k < d.size(); ++k) md += d[k], me += e[k];
    const double expected[4] = {md / d.size(), median(d), me / e.size(), median(e)};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(line.value[k], expected[k], 2e-8) << "statistic " << k;
      const char mark = line.value[k] < smallest[k] ? '*' : ' ';
      if (mark == '*') smallest[k] = line.value[k];
      EXPECT_EQ(line.mark[k], mark) << "statistic " << k;
    }
  }
}

TEST(Iterate, AThresholdAboveTheFirstStatisticEndsAfterOneIteration) {
  EngineHarness h("oneiter");
  steppedSet(h);
  h.settings = driverSettings(8);
  h.settings.rbarwin = 0;
  h.settings.convtol = 5.0f;
  h.run();
  EXPECT_EQ(h.results.niter, 1);
  EXPECT_NE(h.consoleText().find(" \n Final iteration with convergence (<5.0000 change):  1\n"),
            std::string::npos);
  EXPECT_NE(h.logText().find("\n\n FINAL ITERATION WITH CONVERGENCE (<5.0000 CHANGE):  1\n"),
            std::string::npos);
}

// The statistic the decision uses, by option and medtest: a threshold
// between the chosen statistic of iteration 2 and its counterpart stops the
// run at iteration 2 exactly when the chosen one is the smaller.
TEST(Iterate, TestStatisticFollowsTheOptionAndTheMedianSwitch) {
  struct Case {
    int fitopt;
    bool medians;
    int chosen;  // 0 UWMN, 1 UWMD, 2 WTMN, 3 WTMD
  };
  const Case cases[] = {{8, true, 3}, {8, false, 2}, {100, true, 3},
                        {2, true, 1}, {2, false, 0}, {6, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fitopt) + (c.medians ? " medians" : " means"));
    LogIteration second;
    float first = 0;
    {
      EngineHarness h("stat");
      steppedSet(h, 12);
      h.settings = driverSettings(c.fitopt);
      h.settings.rbarwin = 0;
      h.settings.medianTest = c.medians;
      h.settings.convtol = 1e-9f;
      h.call();
      const auto lines = iterationLines(h.logText());
      ASSERT_GE(lines.size(), 2u);
      first = lines[0].value[0];
      second = lines[1];
    }
    // Counterparts: weighted <-> unweighted, median <-> mean.
    for (int other : {c.chosen ^ 2, c.chosen ^ 1}) {
      const float a = second.value[c.chosen], b = second.value[other];
      if (a == b) continue;
      const float threshold = 0.5f * (a + b);
      ASSERT_GT(first, threshold);
      EngineHarness h("stat2");
      steppedSet(h, 12);
      h.settings = driverSettings(c.fitopt);
      h.settings.rbarwin = 0;
      h.settings.medianTest = c.medians;
      h.settings.convtol = threshold;
      h.call();
      const auto lines = iterationLines(h.logText());
      EXPECT_EQ(lines.size() == 2, a < b) << "against statistic " << other;
    }
  }
}

// Regional option 5 (a falling line) on trees that grow wider with age
// falls back to the mean (6), a stiff model: a retry refits the mean and
// judges convergence by the unweighted statistic of the stiff models, not
// by the count-weighted one of option 5. A threshold between the two
// statistics of the retry's iteration 2 ends the retry there exactly when
// the unweighted one is the smaller.
TEST(Iterate, ARetryRefitsTheModelTheRegionalFitFellBackTo) {
  synth::Settings widening = cycleTrees(6);
  widening.ageA = -1.0;  // widths rise from about 1 to 2 mm with age
  widening.ageK = 2.0;
  const auto trees = synth::generate(widening);
  // The convergence lines of the retry alone.
  auto retryLines = [&](float convtol) {
    EngineHarness h("retryrcs");
    h.useTrees(trees);
    h.settings = driverSettings(5);
    h.settings.rcs = true;
    h.settings.rbarwin = 0;
    h.settings.convtol = 1e-9f;
    h.call();
    EXPECT_EQ(h.modelInUse(), 6);  // the regional fit fell back to the mean
    const std::size_t before = iterationLines(h.logText()).size();
    h.settings.convtol = convtol;
    h.call(1);
    EXPECT_EQ(h.modelInUse(), 6);
    std::vector<LogIteration> lines = iterationLines(h.logText());
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    return lines;
  };
  const auto probe = retryLines(1e-9f);
  ASSERT_GE(probe.size(), 3u);
  const float unweighted = probe[1].value[1], weighted = probe[1].value[3];  // the medians
  ASSERT_NE(unweighted, weighted);
  const float threshold = 0.5f * (unweighted + weighted);
  ASSERT_GT(probe[0].value[0], threshold);  // iteration 1 is judged by UWMN
  const auto decided = retryLines(threshold);
  EXPECT_EQ(decided.size() == 2, unweighted < weighted);
}

TEST(Iterate, RisingStatisticRetriesWithAConstantAndKeepsTheSpreadWithoutIt) {
  EngineHarness h("retry");
  h.useTrees(synth::generate(cycleTrees(2)));
  h.settings = driverSettings(8);
  h.run();
  ASSERT_GT(h.calls, 1);
  ASSERT_LE(h.calls, 11);
  EXPECT_EQ(h.outcome, EngineOutcome::kFinished);
  for (int c = 0; c < h.calls; ++c) EXPECT_EQ(h.attempts[static_cast<std::size_t>(c)], c);

  // One warning per retry, with the iteration at column 67.
  const std::string console = h.consoleText(), log = h.logText();
  const std::string warning = " \n WARNING: Convergence tests are not monotonic decreasing, Iter:";
  int warnings = 0;
  for (std::size_t p = console.find(warning); p != std::string::npos;
       p = console.find(warning, p + 1)) {
    const std::string field = console.substr(p + warning.size(), 7);
    EXPECT_EQ(field.substr(0, 3), "   ");  // the iteration in columns 67 to 69
    EXPECT_GE(std::stoi(field.substr(3, 3)), 7);
    EXPECT_EQ(field[6], '\n');
    ++warnings;
  }
  EXPECT_EQ(warnings, h.calls - 1);
  EXPECT_EQ(count(log, " WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING, ITER:"),
            h.calls - 1);
  // A retry returns once the statistic rises, from iteration 7 on.
  for (const LogIteration& line : iterationLines(log)) EXPECT_LE(line.iter, 100);

  // Graphs and questions of the first stages come on the first call only; a
  // retry applies the stabilization accepted on it without asking.
  EXPECT_EQ(h.decisions.asked,
            (std::vector<std::string>{"stabilization standard", "stabilization signal free"}));
  EXPECT_EQ(count(log, "DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED"), h.calls);
  int stdGraphs = 0;
  for (const auto& t : h.graphTitles())
    stdGraphs += t == "Original Non-Variance Stabilized Standard Indices";
  EXPECT_EQ(stdGraphs, 1);

  // The chronologies have the spread of the standard chronology of the data
  // without constant (itcrn column 0 keeps it), over the test span.
  int lead5 = 0;
  while (h.results.depth[static_cast<std::size_t>(lead5)] <= 5) ++lead5;
  auto sd = [&](std::span<const float> x) {
    return meanSdOf(
        x.subspan(static_cast<std::size_t>(lead5), static_cast<std::size_t>(h.data.nyr() - lead5)));
  };
  const MeanSd p0 = sd(h.results.itcrn.column(0));
  EXPECT_NEAR(sd(h.results.stdcrn.column(0)).sd, p0.sd, 1e-4);
  EXPECT_NEAR(sd(h.results.stbcrn.column(0)).sd, p0.sd, 1e-4);
  EXPECT_NEAR(sd(h.results.stbcrn.column(1)).sd, p0.sd, 1e-4);
  EXPECT_NEAR(sd(h.results.stdcrn.column(0)).mean, 1.0, 1e-4);

  // On a retry every ratio series has the spread its first-pass indices had
  // without the constant.
  const auto stdRatios = readMwFile(h.path("_STD_RAW_Ratios.txt"));
  const auto ssfRatios = readMwFile(h.path("_SSF_RAW_Ratios.txt"));
  ASSERT_EQ(stdRatios.size(), ssfRatios.size());
  auto spread = [](const std::vector<int>& v) {
    std::vector<float> f(v.begin(), v.end());
    return meanSdOf(f).sd;
  };
  for (std::size_t i = 0; i < stdRatios.size(); ++i)
    EXPECT_NEAR(spread(ssfRatios[i].values), spread(stdRatios[i].values), 0.5) << "series " << i;
  EXPECT_EQ(h.state.impl().first.m0, meanSdOf(h.results.stdcrn0.column(0)).mean);

  // What the call without constant wrote is what stays: the first-pass files
  // and the raw standard chronology.
  EngineHarness first("retryfirst");
  first.useTrees(synth::generate(cycleTrees(2)));
  first.settings = driverSettings(8);
  first.call();
  ASSERT_EQ(first.outcome, EngineOutcome::kRetryWithConstant);
  for (const char* suffix : {"_STD_RAW_Data.txt", "_STD_RAW_Curves.txt", "_STD_RAW_Ratios.txt"})
    EXPECT_EQ(readFile(h.path(suffix)), readFile(first.path(suffix))) << suffix;
  const Matrix<float>& firstStdcrn0 = first.state.impl().first.stdcrn0;
  ASSERT_EQ(firstStdcrn0.data().size(), h.results.stdcrn0.data().size());
  EXPECT_TRUE(std::equal(h.results.stdcrn0.data().begin(), h.results.stdcrn0.data().end(),
                         firstStdcrn0.data().begin()));

  // The running RBAR of the standard indices describes the first pass of the
  // attempt delivered (the last one), not indices of its iterations: the
  // table equals the one a running RBAR of that first pass writes afresh.
  const FirstPass last = h.firstPassOf(h.calls - 1);
  RbarTables t;
  t.crn.assign(h.data.nyr(), 3, kMissing);
  t.stat.assign(h.data.nyr(), 5, kMissing);
  std::copy(last.rbarInput.begin(), last.rbarInput.end(), t.crn.column(0).begin());
  for (int k = 0; k < h.data.nyr(); ++k)
    t.stat(k, kRbarDepth) = static_cast<float>(last.depth[static_cast<std::size_t>(k)]);
  std::ostringstream table;
  RunbarOptions options;
  options.wlen = h.settings.rbarwin;
  options.overlap = h.settings.rbarwin - 1;
  runbarBySeries(last.indices, h.data.iyr, h.data.nser, t.crn, t.stat, options, table);
  EXPECT_TRUE(readFile(h.path("_Std_RBAR.txt")) == table.str());
}

// The residual indices of a series by their definition, in double
// precision: the residuals x - curve rescaled to the mean and standard
// deviation (divisor n - 1) of the ratios x / curve, none below 0.
std::vector<double> residualIndices(const std::vector<double>& x,
                                    const std::vector<double>& curve) {
  const std::size_t n = x.size();
  std::vector<double> ratio(n), residual(n);
  for (std::size_t t = 0; t < n; ++t) {
    ratio[t] = x[t] / curve[t];
    residual[t] = x[t] - curve[t];
  }
  auto meanSd = [n](const std::vector<double>& v) {
    double m = 0.0;
    for (double e : v) m += e;
    m /= static_cast<double>(n);
    double ss = 0.0;
    for (double e : v) ss += (e - m) * (e - m);
    return std::pair{m, std::sqrt(ss / static_cast<double>(n - 1))};
  };
  const auto [a1, s1] = meanSd(ratio);
  const auto [a2, s2] = meanSd(residual);
  std::vector<double> index(n);
  for (std::size_t t = 0; t < n; ++t) index[t] = std::max((residual[t] - a2) / s2 * s1 + a1, 0.0);
  return index;
}

TEST(Iterate, ARetryOfResidualIndicesDeliversResidualsAsDefined) {
  // Residual indices (without the power transformation) of data that need a
  // retry: the delivered indices of every series are the residuals of its
  // measurements with the retry's constant from its delivered curve,
  // rescaled as the definition says (a retry gives ratios the spread they
  // had without constant; residuals have their own by definition).
  EngineHarness h("retryresiduals");
  h.useTrees(synth::generate(cycleTrees(2)));
  h.settings = driverSettings(8);
  h.settings.residuals = true;
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
  ASSERT_GT(h.calls, 1) << "these trees no longer need a retry";
  const float c = h.results.constant;
  EXPECT_FLOAT_EQ(c, 0.1f * static_cast<float>(h.calls - 1));
  EXPECT_EQ(h.results.attempt, h.calls - 1);
  double worst = 0.0;
  for (int i = 0; i < h.data.nser; ++i) {
    const auto n = static_cast<std::size_t>(h.data.length(i));
    std::vector<double> x(n), curve(n);
    for (std::size_t t = 0; t < n; ++t) {
      // The measurements with the constant, and the curve (the results hold
      // it less the constant, as the signal-free curve file does).
      x[t] = double(h.data.rw0(static_cast<int>(t), i)) + c;
      curve[t] = double(h.results.ssfCurves(static_cast<int>(t), i)) + c;
    }
    const std::vector<double> expected = residualIndices(x, curve);
    for (std::size_t t = 0; t < n; ++t)
      worst =
          std::max(worst, std::fabs(h.results.ssfIndices(static_cast<int>(t), i) - expected[t]));
  }
  EXPECT_LT(worst, 2e-4);
  // And the file of the delivered indices is named for residuals.
  EXPECT_TRUE(fs::exists(h.path("_SSF_RAW_Resids.txt")));
}

// Fits a + b * x to y by least squares; returns the rms residual.
double affineResidual(std::span<const float> x, std::span<const float> y) {
  const std::size_t n = x.size();
  double mx = 0, my = 0;
  for (std::size_t k = 0; k < n; ++k) mx += x[k], my += y[k];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t k = 0; k < n; ++k)
    sxy += (x[k] - mx) * (y[k] - my), sxx += (x[k] - mx) * (x[k] - mx);
  const double b = sxy / sxx;
  double r = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double e = y[k] - (my + b * (x[k] - mx));
    r += e * e;
  }
  return std::sqrt(r / n);
}

TEST(Iterate, ExhaustedRetriesDeliverTheChronologyOfTheKeptIteration) {
  EngineHarness h("exhausted");
  h.useTrees(synth::generate(cycleTrees(1)));
  h.settings = driverSettings(8);
  h.settings.rbarwin = 0;
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
  EXPECT_EQ(h.calls, 11);
  const std::string console = h.consoleText(), log = h.logText();
  EXPECT_NE(console.find(" \n Okay, adding a constant to the data usually results in convergence\n"
                         " eventually when using flexible data-adaptive curve fits like the\n"
                         " spline or friedman smoother. but not this time. Even so, the final\n"
                         " convergence trace may be close enough to flat to be acceptable.\n"
                         " \n Hit return to continue ..."),
            std::string::npos);
  const std::string kept = fmtI(h.results.niter, 2);
  EXPECT_NE(
      console.find(
          " No convergence (<0.0001 change) after 10 constants added; final iteration kept: " +
          kept + "\n"),
      std::string::npos);
  EXPECT_EQ(console.find("Final iteration with convergence"), std::string::npos);
  EXPECT_NE(
      log.find(" NO CONVERGENCE (<0.0001 CHANGE) AFTER 10 CONSTANTS ADDED; FINAL ITERATION KEPT: " +
               kept),
      std::string::npos);
  EXPECT_EQ(count(log, "WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING"), 11);

  // The two stores of final indices hold the discarded iteration and the
  // kept one; the signal-free files hold the kept one.
  const auto written = readMwFile(h.path("_SSF_RAW_Ratios.txt"));
  const auto& finals = h.state.impl().work.finals;
  auto matchesFile = [&](const SeriesColumns& f) {
    for (int i = 0; i < h.data.nser; ++i) {
      const int off = h.data.firstYear(i) - h.data.ify();
      for (int t = 0; t < h.data.length(i); ++t) {
        // Written as thousandths, 999 as 1000 (999 is the end marker).
        const int v = written[static_cast<std::size_t>(i)].values[static_cast<std::size_t>(t)];
        if (std::fabs(f(off + t, i) * 1000.0f - static_cast<float>(v)) >
            (v == 1000 ? 1.51f : 0.51f))
          return false;
      }
    }
    return true;
  };
  const int keptStore = matchesFile(finals[0]) ? 0 : 1;
  const int discarded = 1 - keptStore;
  ASSERT_TRUE(matchesFile(finals[static_cast<std::size_t>(keptStore)]));
  ASSERT_FALSE(matchesFile(finals[static_cast<std::size_t>(discarded)]));
  // The delivered chronology is the kept iteration's, up to its final level.
  std::vector<float> chron(static_cast<std::size_t>(h.data.nyr())), scale(chron.size());
  std::vector<int> depth(chron.size());
  robsum(finals[static_cast<std::size_t>(keptStore)], h.data.nyr(), h.data.nser, 2, chron, scale,
         depth);
  EXPECT_LT(affineResidual(chron, h.results.ssfcrn.column(0)), 1e-5);
  robsum(finals[static_cast<std::size_t>(discarded)], h.data.nyr(), h.data.nser, 2, chron, scale,
         depth);
  EXPECT_GT(affineResidual(chron, h.results.ssfcrn.column(0)), 1e-4);
}

// In RCS mode the iteration that is discarded after exhausted retries has
// fitted its regional curve and formed its signal-free series; every output
// still describes the kept iteration: the history has its slot last, the
// curves file holds its regional curve at each series' ages, the data file
// its signal-free series (whose mean by age is its regional mean curve),
// the index file the measurements over its curve.
TEST(Iterate, ExhaustedRegionalRetriesDescribeTheKeptIterationInEveryOutput) {
  EngineHarness h("exhaustedrcs");
  synth::Settings trees = cycleTrees(2);
  trees.series = 8;
  h.useTrees(synth::generate(trees));
  // The Hugershoff curve by simplex search: its fits jump from one
  // iteration to the next, so the discarded iteration is far from the kept.
  h.settings = driverSettings(7);
  h.settings.rcs = true;
  h.settings.rbarwin = 0;
  h.settings.convtol = 1e-9f;
  h.run();
  ASSERT_EQ(h.outcome, EngineOutcome::kFinished);
  ASSERT_EQ(h.calls, 11);
  const int kept = h.results.niter;
  const float constant = 1.0f;  // the constant of the last retry
  EXPECT_EQ(h.results.rchistSlots, kept + 1);
  EXPECT_EQ(count(readLines(h.path("_RCScurves.txt")).at(0), "   RC     fRC "), kept + 1);
  const Matrix<float>& hist = h.results.rchist;
  auto meanCurve = [&](int slot, int age) { return hist(age - 1, 2 * slot); };
  auto fitted = [&](int slot, int age) { return hist(age - 1, 2 * slot + 1); };

  const auto data = readMwFile(h.path("_SSF_RAW_Data.txt"));
  const auto curves = readMwFile(h.path("_SSF_RAW_Curves.txt"));
  const auto ratios = readMwFile(h.path("_SSF_RAW_Ratios.txt"));
  ASSERT_EQ(curves.size(), static_cast<std::size_t>(h.data.nser));
  int nearDiscarded = 0, ages = 0;
  std::vector<double> sum(static_cast<std::size_t>(hist.rows()), 0.0);
  std::vector<int> n(sum.size(), 0);
  for (int i = 0; i < h.data.nser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    for (int t = 0; t < h.data.length(i); ++t) {
      const auto ut = static_cast<std::size_t>(t);
      const int age = t + 1;  // no pith offsets
      const float curve = fitted(kept, age);
      ASSERT_NEAR(curves[u].values[ut], 1000.0f * (curve - constant), 1.01f) << i << " " << t;
      const float measured = h.data.rw0(t, i) + constant;
      ASSERT_NEAR(ratios[u].values[ut], 1000.0f * measured / curve, 1.51f) << i << " " << t;
      if (std::fabs(1000.0f * (fitted(kept + 1, age) - constant) - curves[u].values[ut]) <= 1.01f)
        ++nearDiscarded;
      ++ages;
      sum[ut] += data[u].values[ut] / 1000.0 + constant;
      ++n[ut];
    }
  }
  // The discarded iteration's curve (left in the slot after the kept one)
  // differs from the kept one.
  EXPECT_LT(nearDiscarded, ages);
  for (int age = 1; age <= hist.rows(); ++age) {
    const auto u = static_cast<std::size_t>(age - 1);
    if (n[u] > 0) {
      EXPECT_NEAR(sum[u] / n[u], meanCurve(kept, age), 2e-3) << "age " << age;
    }
  }
}

TEST(Iterate, HundredIterationsKeepTheRegionalCurveOfEveryIteration) {
  EngineHarness h("hundred");
  const synth::Settings s{
      .series = 8, .firstYear = 1800, .spread = 20, .minLength = 60, .maxLength = 90, .seed = 5};
  h.useTrees(synth::generate(s));
  h.settings = driverSettings(6);
  h.settings.rcs = true;
  h.settings.rbarwin = 0;
  h.settings.convtol = -1.0f;  // never met
  h.run();
  ASSERT_EQ(h.results.niter, 100);
  EXPECT_EQ(h.outcome, EngineOutcome::kFinished);
  const std::string console = h.consoleText();
  EXPECT_NE(
      console.find(
          " Maximum iterations used without converging (<****** change): **\n \n"
          " If you are not satisfied, try a simpler (more monotonic) curve fit like a negative\n"
          " exponential curve, or if you were computing ratios, try computing power transformed\n"
          " residuals instead with the same curvefit option that did not converge. Often works.\n"),
      std::string::npos);
  EXPECT_NE(h.logText().find(" MAXIMUM ITERATIONS USED WITHOUT CONVERGING (<****** CHANGE): **"),
            std::string::npos);
  const auto lines = readLines(h.path("_RCScurves.txt"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(count(lines[0], "   RC     fRC "), 101);
  for (std::size_t b = 1; b < lines.size(); ++b) {
    ASSERT_EQ(lines[b].size(), 8u + 16u * 101u);
    EXPECT_NE(lines[b].substr(8 + 16 * 100, 16), " -999.00 -999.00") << "age " << b;
  }
  // More than 20 curves are not drawn in panels.
  EXPECT_NE(console.find("Too many Regional curves to plot."), std::string::npos);
}

TEST(Iterate, AStatisticThatIsNotANumberMakesTheDataSetUnusable) {
  EngineHarness h("nan");
  // Nothing grew: every ratio to the regional curve is 0/0.
  h.useTrees(treesThatDidNotGrow(4, 40));
  h.settings = driverSettings(6);
  h.settings.rcs = true;
  h.settings.rbarwin = 0;
  h.run();
  EXPECT_EQ(h.outcome, EngineOutcome::kDataSetUnusable);
  EXPECT_EQ(h.calls, 1);
  EXPECT_EQ(h.results.why,
            "the convergence statistic of signal free iteration 1 is not a number: no chronology "
            "could be formed from the fitted curves (another curve fit option may give one)");
  // The iterations end at once: no signal-free file, no history, no graph.
  EXPECT_FALSE(fs::exists(h.path("_SSF_RAW_Data.txt")));
  EXPECT_FALSE(fs::exists(h.path("_RCScurves.txt")));
  for (const std::string& title : h.graphTitles())
    EXPECT_EQ(title.find("Iteration"), std::string::npos) << title;
}

}  // namespace
}  // namespace sylvanex::testing
