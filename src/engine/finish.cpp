// Stage 5 of the engine, after the iterations: the standard and signal-free
// chronologies brought to a common level, the RBAR and spline stabilization
// of the signal-free chronology, the optional final detrending of the
// regional chronology, the final scale of the stabilized chronologies and
// the graphs of the iteration history.
#include "engine/finish.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/fixedfmt.h"
#include "common/text.h"
#include "engine/helpers.h"
#include "fit/spline.h"

namespace sylvanex {

namespace {

// Level of the two chronologies: both at mean 1 over the test span; after a
// constant was added, both also at the spread of the standard chronology of
// the data without constant. Returns the mean and spread of that chronology.
MeanSd finalLevel(std::span<float> std0, std::span<float> ssf, const std::vector<float>& p0,
                  const LeadingYears& lead, int nyr, bool constantAdded) {
  const int tf = lead.testFirst(), tc = lead.testCount();
  const MeanSd p = meanSdOf(rows(std::span<const float>(p0), tf, tc));
  const MeanSd ms = meanSdOf(rows(std::span<const float>(std0), tf, tc));
  const MeanSd mf = meanSdOf(rows(std::span<const float>(ssf), tf, tc));
  if (!constantAdded) {
    for (int k = 0; k < nyr; ++k)
      std0[static_cast<std::size_t>(k)] = p0[static_cast<std::size_t>(k)] - p.mean + 1.0f;
    for (float& v : ssf) v = v - mf.mean + 1.0f;
  } else {
    rescale(std0, ms, p.sd, 1.0f);
    rescale(ssf, mf, p.sd, 1.0f);
    floorAtZero(ssf);
  }
  return p;
}

// The optional final detrending of the stabilized regional chronology by a
// smoothing spline, repeated until the user is happy with it. Returns the
// wavelength in years of the spline taken out, 0 for none.
int finalDetrending(std::span<float> stb, const Alignment& a, const LeadingYears& lead,
                    EngineTools& tools) {
  Decisions& user = tools.user;
  if (!user.detrendFinalChronology()) return 0;
  Workspace& work = tools.work;
  std::span<float> fit(work.detrendingSpline), detrended(work.detrended);
  for (;;) {
    int w = user.finalDetrendingWavelength();
    if (w < -9)
      w = static_cast<int>(std::fabs(static_cast<float>(w) / 100.0f * static_cast<float>(a.nyr)));
    const SplineResult r = spline(stb, fit, w, work.spline);
    FitReport report;
    noteSpline(r, report);
    reportFit(user, report);
    // A chronology too short for a spline keeps its level: the fit is its mean.
    if (!r.solved) std::fill(fit.begin(), fit.end(), meanOf(stb));
    user.show(yearsGraph(stb, fit, a.nyr, a.ify, {},
                         {"Years", "Indices", "Final Detrending of the RCS Signal Free Indices",
                          " RCS tree-ring indices", "Spline in Yrs:" + fmtI(w, 5)}));
    const float m = meanOf(rows(std::span<const float>(stb), lead.after(), lead.cnt()));
    for (std::size_t k = 0; k < stb.size(); ++k) detrended[k] = stb[k] - fit[k] + m;
    user.show(yearsGraph(stb, detrended, a.nyr, a.ify, {},
                         {"Years", "Indices", "Final Detrending of the RCS Signal Free Chronology",
                          "Original RCS Crn", "Detrended RCS Crn"}));
    if (!user.acceptFinalDetrending()) continue;
    std::copy(detrended.begin(), detrended.end(), stb.begin());
    return w;
  }
}

// The stabilized chronologies at mean 1 and the spread of their unstabilized
// counterparts (after a constant was added to ratios: of the standard
// chronology without constant).
void finalScale(EngineResults& r, const LeadingYears& lead, bool ratiosWithConstant,
                const MeanSd& p0) {
  const int tf = lead.testFirst(), tc = lead.testCount();
  auto stats = [&](std::span<const float> x) { return meanSdOf(rows(x, tf, tc)); };
  const MeanSd ms = stats(r.stdcrn.column(0)), mf = stats(r.ssfcrn.column(0));
  const MeanSd b1 = stats(r.stbcrn.column(0)), b2 = stats(r.stbcrn.column(1));
  rescale(r.stbcrn.column(0), b1, ratiosWithConstant ? p0.sd : ms.sd, 1.0f);
  rescale(r.stbcrn.column(1), b2, ratiosWithConstant ? p0.sd : mf.sd, 1.0f);
  floorAtZero(r.stbcrn.column(0));
  floorAtZero(r.stbcrn.column(1));
}

void historyGraphs(EngineResults& r, const IterationResult& it, const Alignment& a,
                   const LeadingYears& lead, bool constantAdded, EngineTools& tools) {
  Workspace& work = tools.work;
  Decisions& user = tools.user;
  const int niter = it.niter;
  const auto un = static_cast<std::size_t>(niter);

  // Convergence statistics against the iterations.
  std::vector<float>& mean = work.graphFirst;
  std::vector<float>& median = work.graphSecond;
  mean.resize(std::max(mean.size(), un));
  median.resize(std::max(median.size(), un));
  for (int j = 1; j <= niter; ++j) {
    mean[static_cast<std::size_t>(j - 1)] = it.history[static_cast<std::size_t>(j)].wtmn;
    median[static_cast<std::size_t>(j - 1)] = it.history[static_cast<std::size_t>(j)].wtmd;
  }
  user.show(yearsGraph(std::span<const float>(mean).first(un),
                       std::span<const float>(median).first(un), niter, 1,
                       constantLine(work.graphLine, niter, 0.0f),
                       {"Iterations", "Absolute Differences",
                        "Iteration Convergence Statistics, Iter =" + fmtI(niter, 3),
                        "   Mean ABS Diff Test", "Median ABS Diff Test"}));

  // The chronology differences of every iteration, stacked: the last at 0,
  // each earlier one 0.1 lower. Drawn from the first iteration on, so that
  // the first curve (blue, "First Iteration") is iteration 1 and the last
  // (red, "Final Iteration") the final one.
  Matrix<float> stacked(a.nyr, niter);
  for (int j = 1; j <= niter; ++j) {
    const std::span<const float> d = it.diffs.column(j - 1);
    const float m = meanOf(d);
    std::span<float> col = stacked.column(j - 1);
    for (std::size_t k = 0; k < col.size(); ++k)
      col[k] = d[k] - m - 0.1f * static_cast<float>(niter - j);
  }
  user.show(
      CurvesGraph{columnsOf(stacked),
                  {},
                  a.nyr,
                  niter,
                  a.ify,
                  {"Years", "Change, 0.1 apart", "Signal Free Chronology Iteration Differences",
                   "First Iteration", "   Final Iteration"}});

  // The chronology of every iteration, smoothed (after a constant was added,
  // each first brought to the mean and spread of the standard chronology).
  const int tf = lead.testFirst(), tc = lead.testCount();
  const MeanSd first = meanSdOf(rows(std::span<const float>(r.itcrn.column(0)), tf, tc));
  const int wl = historySplineWavelength(a.nyr);
  Matrix<float> smoothed(a.nyr, niter + 1);
  for (int c = 0; c <= niter; ++c) {
    std::span<float> col = r.itcrn.column(c);
    if (c >= 1 && constantAdded) {
      rescale(col, meanSdOf(rows(std::span<const float>(col), tf, tc)), first.sd, first.mean);
      floorAtZero(col);
    }
    const SplineResult smooth = spline1(col, smoothed.column(c), wl, work.spline);
    FitReport report;
    noteSpline(smooth, report);
    reportFit(user, report);
    // A chronology too short for the spline is drawn as it is.
    if (!smooth.solved) std::ranges::copy(col, smoothed.column(c).begin());
  }
  const std::string years = std::to_string(wl);
  user.show(CurvesGraph{
      columnsOf(smoothed),
      constantLine(work.graphLine, a.nyr, 1.0f),
      a.nyr,
      niter + 1,
      a.ify,
      {"Years", "Indices", "Signal Free Chronology Iterations: " + years + "-Yr Splines",
       " Iteration:   0", "  Iteration:" + fmtI(niter, 4)}});
}

}  // namespace

int historySplineWavelength(int nyr) {
  if (nyr < 101) return 10;
  if (nyr < 501) return 30;
  if (nyr < 2001) return 50;
  return 100;
}

EngineResults finish(const Alignment& a, FirstPass& first, StandardStabilization& standard,
                     IterationResult& it, const FinishRules& rules, EngineTools& tools) {
  const FirstAttempt& memory = rules.memory;
  const Attempt& attempt = rules.attempt;
  // Every ending but the first attempt's convergence or iteration limit had
  // a constant added to the measurements.
  const bool constantAdded = attempt.withConstant();
  const LeadingYears& lead = first.lead;
  EngineResults r;
  r.stdcrn = std::move(first.stdcrn);
  r.stdcrn0 = memory.stdcrn0;
  r.ssfcrn = std::move(it.ssfcrn);
  r.depth = first.depth;
  r.itcrn = std::move(it.itcrn);
  r.niter = it.niter;
  r.rchist = std::move(it.rchist);
  r.rchistSlots = rules.regional ? it.historySlots() : 0;
  r.history = it.history;
  r.history.resize(static_cast<std::size_t>(it.niter) + 1);
  r.seriesModels = it.seriesModels;
  r.model = it.model;
  r.stabilization = rules.stabilization;
  r.stbcrn.assign(a.nyr, 2, kMissing);
  r.rbarstat.assign(a.nyr, 5, kMissing);
  for (int k = 0; k < a.nyr; ++k)
    r.rbarstat(k, 0) = static_cast<float>(r.depth[static_cast<std::size_t>(k)]);

  const MeanSd p0 =
      finalLevel(r.stdcrn.column(0), r.ssfcrn.column(0), memory.p0, lead, a.nyr, constantAdded);

  const bool raw = memory.fitopt == kFitRawAverage;
  tools.user.show(yearsGraph(
      r.stdcrn.column(0), r.ssfcrn.column(0), a.nyr, a.ify,
      constantLine(tools.work.graphLine, a.nyr, 1.0f),
      {"Years", "Indices",
       (rules.meanCode == kArithmeticMean ? "Original & Signal Free Chronology, Iter ="
                                          : "Robust Original & Signal Free Chronology, Iter =") +
           fmtI(it.niter, 3),
       raw ? "Original RAW Chronology" : "Original STD Chronology",
       raw ? "Mean Adjust RAW Chron" : "Signal Free STD Chron"}));

  if (rules.rbarwin != 0) {
    std::ranges::copy(standard.stabilized, r.stbcrn.column(0).begin());
    r.stdRbarstat = std::move(standard.rbar.stat);
    const StabilizationRules stabilization{constantAdded, raw, rules.rbarwin, rules.stabilization};
    SignalFreeStabilization ssf =
        stabilizeSignalFree(r.ssfcrn.column(0), it, first, a, stabilization, tools);
    r.stabilization = ssf.option;
    std::copy(ssf.stabilized.begin(), ssf.stabilized.end(), r.stbcrn.column(1).begin());
    r.rbarstat = std::move(ssf.rbar.stat);
    // Asked for the models of a regional chronology (after the iterations 0
    // has become 6; a regional fit may have reported another code).
    if (it.model == kRegionalAgeDependentSpline || it.model == kRegionalMean)
      r.finalDetrendingYears = finalDetrending(r.stbcrn.column(1), a, lead, tools);
    finalScale(r, lead, a.ratios && constantAdded, p0);
  }
  historyGraphs(r, it, a, lead, constantAdded, tools);
  r.ssfData = std::move(it.ssfData);
  r.ssfCurves = std::move(it.ssfCurves);
  r.ssfIndices = std::move(it.ssfIndices);
  r.constant = attempt.constant();
  r.converged = it.end == IterationEnd::kConverged;
  return r;
}

}  // namespace sylvanex
