// Stage 5: the final level of the chronologies, the final RCS detrending,
// the final scale of the stabilized chronologies and the history graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/fixedfmt.h"
#include "engine/harness.h"

namespace sylvanex::testing {
namespace {

MeanSd stats(std::span<const float> x) {
  return meanSdOf(x);
}

TEST(Finish, ConvergedFirstCallLevelsBothChronologiesAtOneAndScalesTheStabilizedOnes) {
  EngineHarness h("level");
  h.useEvenTrees(200);
  h.settings.convtol = 0.0005f;
  h.run();
  ASSERT_EQ(h.calls, 1);
  const EngineResults& r = h.results;
  // The standard chronology is P0 at mean 1 over the test span.
  const MeanSd p0 = stats(r.itcrn.column(0));
  for (int k = 0; k < h.data.nyr(); ++k)
    EXPECT_FLOAT_EQ(r.stdcrn(k, 0), r.itcrn(k, 0) - p0.mean + 1.0f);
  EXPECT_NEAR(stats(r.ssfcrn.column(0)).mean, 1.0, 1e-5);
  // Each stabilized chronology: mean 1 and the spread of its unstabilized one.
  EXPECT_NEAR(stats(r.stbcrn.column(0)).mean, 1.0, 1e-5);
  EXPECT_NEAR(stats(r.stbcrn.column(0)).sd, stats(r.stdcrn.column(0)).sd, 1e-5);
  EXPECT_NEAR(stats(r.stbcrn.column(1)).mean, 1.0, 1e-5);
  EXPECT_NEAR(stats(r.stbcrn.column(1)).sd, stats(r.ssfcrn.column(0)).sd, 1e-5);
  // The comparison graph and its texts.
  const auto titles = h.graphTitles();
  const std::string title = "Robust Original & Signal Free Chronology, Iter =" + fmtI(r.niter, 3);
  EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end());
  // Option 2 is not asked for a final detrending.
  EXPECT_EQ(h.decisions.timesAsked("final detrending"), 0);
}

TEST(Finish, FinalRegionalDetrendingBySplineUntilTheUserIsHappy) {
  EngineHarness h("finaldetrend");
  h.useEvenTrees(400, -2);
  h.settings.rcs = true;
  h.settings.convtol = 0.001f;
  // The final detrending: -25, not accepted, then 60, accepted.
  h.decisions.detrendFinal = true;
  h.decisions.wavelengths = {-25, 60};
  h.decisions.finalAccepted = {false, true};
  h.run();
  ASSERT_EQ(h.calls, 1);
  EXPECT_EQ(h.decisions.timesAsked("final detrending"), 1);
  EXPECT_EQ(h.decisions.timesAsked("final wavelength"), 2);
  EXPECT_EQ(h.decisions.timesAsked("final accepted"), 2);
  // -25 of 400 years is a 100-year spline.
  std::vector<std::string> legends;
  for (const CanvasCall& c : h.canvas.calls())
    if (c.op == "plmtex") legends.push_back(c.texts.at(1));
  EXPECT_NE(std::find(legends.begin(), legends.end(), "Spline in Yrs: 100"), legends.end());
  EXPECT_NE(std::find(legends.begin(), legends.end(), "Spline in Yrs: 60"), legends.end());
  // The detrended chronology: the chronology less its spline plus its mean.
  const auto fit = h.graphLines("Final Detrending of the RCS Signal Free Indices");
  const auto detrended = h.graphLines("Final Detrending of the RCS Signal Free Chronology");
  ASSERT_EQ(fit.size(), 2u);
  ASSERT_EQ(detrended.size(), 2u);
  double mean = 0;
  for (float v : fit[0]) mean += v;
  mean /= static_cast<double>(fit[0].size());
  for (std::size_t k = 0; k < fit[0].size(); k += 13)
    EXPECT_NEAR(detrended[1][k], fit[0][k] - fit[1][k] + mean, 1e-5);
  // The accepted one (the last) is what stbcrn column 1 holds, at its final scale.
  std::vector<float> last;
  for (std::size_t p = 0; p < h.canvas.passes().size(); ++p)
    if (h.graphTitles()[p] == "Final Detrending of the RCS Signal Free Chronology")
      last = h.canvas.passes()[p].find("plline").back()->y;
  EXPECT_NEAR(correlation(std::vector<double>(last.begin(), last.end()),
                          std::vector<double>(h.results.stbcrn.column(1).begin(),
                                              h.results.stbcrn.column(1).end())),
              1.0, 1e-6);
}

TEST(Finish, FinalDetrendingIsOfferedOnlyForRegionalOptionsWithTheRbarStage) {
  struct Case {
    int fitopt, rbarwin;
    bool asked;
  };
  for (const Case c : {Case{6, 51, true}, Case{6, 0, false}, Case{8, 51, false}}) {
    SCOPED_TRACE(std::to_string(c.fitopt) + " " + std::to_string(c.rbarwin));
    EngineHarness h("offered");
    h.useEvenTrees(150, c.fitopt);
    h.settings.rbarwin = c.rbarwin;
    h.settings.stabopt = 0;
    h.run();
    EXPECT_EQ(h.decisions.timesAsked("final detrending"), c.asked ? 1 : 0);
  }
}

TEST(Finish, HistoryGraphsShowStatisticsDifferencesAndSmoothedIterations) {
  struct Case {
    int years;
    const char* title;
  };
  for (const Case c : {Case{80, "Signal Free Chronology Iterations: 10-Yr Splines"},
                       Case{450, "Signal Free Chronology Iterations: 30-Yr Splines"}}) {
    SCOPED_TRACE(c.years);
    EngineHarness h("history");
    h.useEvenTrees(c.years);
    h.settings.rbarwin = 0;
    h.settings.convtol = 0.0005f;
    h.run();
    const int niter = h.results.niter;
    ASSERT_GE(niter, 2);
    const auto stats = h.graphLines("Iteration Convergence Statistics, Iter =" + fmtI(niter, 3));
    ASSERT_EQ(stats.size(), 3u);  // the reference line, the mean, the median
    EXPECT_EQ(stats[1].size(), static_cast<std::size_t>(niter));
    // Differences stacked 0.1 apart, the last iteration at 0, drawn from
    // iteration 1 (the first curve, blue, "First Iteration") to the final
    // one (the last, red, "Final Iteration"). Curve j from 2 on is the change
    // of the chronology from iteration j - 1 to j, centred.
    const auto diffs = h.graphLines("Signal Free Chronology Iteration Differences");
    ASSERT_EQ(diffs.size(), static_cast<std::size_t>(niter));
    const Matrix<float>& it = h.results.itcrn;
    for (int j = 1; j <= niter; ++j) {
      SCOPED_TRACE(j);
      const std::vector<float>& drawnCurve = diffs[static_cast<std::size_t>(j - 1)];
      const double level = -0.1 * (niter - j);
      double m = 0;
      for (float v : drawnCurve) m += v;
      EXPECT_NEAR(m / c.years, level, 1e-5);
      if (j < 2) continue;
      std::vector<double> change(static_cast<std::size_t>(c.years));
      double mc = 0;
      for (int k = 0; k < c.years; ++k) mc += change[k] = it(k, j - 1) - it(k, j);
      mc /= c.years;
      for (int k = 0; k < c.years; ++k)
        ASSERT_NEAR(drawnCurve[k], change[k] - mc + level, 1e-5) << "year " << k;
    }
    const auto smoothed = h.graphLines(c.title);
    ASSERT_EQ(smoothed.size(),
              static_cast<std::size_t>(niter) + 2);  // the line at 1, iterations 0..niter
  }
}

TEST(Finish, RescalingWithoutSpreadOnlyMovesTheLevel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    MeanSd from;
    std::vector<float> expected;
  };
  for (const Case& c :
       {Case{{2.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, Case{{2.0f, nan}, {1.0f, 1.0f, 1.0f}},
        Case{{1.0f, 0.5f}, {-1.0f, 1.0f, 3.0f}}}) {
    std::vector<float> x =
        c.from.sd > 0 ? std::vector<float>{0.5f, 1.0f, 1.5f} : std::vector<float>{2.0f, 2.0f, 2.0f};
    rescale(x, c.from, 2.0f, 1.0f);
    EXPECT_EQ(x, c.expected);
  }
}

}  // namespace
}  // namespace sylvanex::testing
