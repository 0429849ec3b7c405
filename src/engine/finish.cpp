// Stage 5 of the engine, after the iterations: the standard and signal-free
// chronologies brought to a common level, the RBAR and spline stabilization
// of the signal-free chronology, the optional final detrending of the
// regional chronology, the final scale of the stabilized chronologies and
// the graphs of the iteration history.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "common/fieldread.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "engine/stages.h"
#include "fit/spline.h"
#include "plot/graphs.h"

namespace sylvanex {

namespace {

// Level of the two chronologies: both at mean 1 over the test span; after a
// constant was added, both also at the spread of the standard chronology of
// the data without constant.
void finalLevel(Run& run, MeanSd& p0) {
  EngineResults& r = run.r;
  const int tf = run.testFirst(), tc = run.testCount();
  std::span<float> std0 = r.stdcrn.column(0), ssf = r.ssfcrn.column(0);
  p0 = meanSdOf(rows(std::span<const float>(run.st.p0), tf, tc));
  const MeanSd ms = meanSdOf(rows(std::span<const float>(std0), tf, tc));
  const MeanSd mf = meanSdOf(rows(std::span<const float>(ssf), tf, tc));
  if (run.endNtry == 0) {
    for (int k = 0; k < run.nyr; ++k)
      std0[static_cast<std::size_t>(k)] = run.st.p0[static_cast<std::size_t>(k)] - p0.mean + 1.0f;
    for (float& v : ssf) v = v - mf.mean + 1.0f;
  } else {
    rescale(std0, ms, p0.sd, 1.0f);
    rescale(ssf, mf, p0.sd, 1.0f);
    floorAtZero(ssf);
  }
  std::copy(ssf.begin(), ssf.end(), r.rbarcrn.column(0).begin());
}

// An integer wavelength typed in free format; asks again on anything else.
int readWavelength(Console& con) {
  for (;;) {
    con.say("Okay, enter spline detrending in years");
    con.say(Console::markedText("Smoothing spline (percent N cutoff)", 39, "<-9"));
    const auto value = firstFreeInt(
        con.ask(Console::markedText("Smoothing spline (fixed Yrs cutoff)", 39, ">+9")));
    if (!value || (*value >= -9 && *value <= 9)) continue;
    if (*value > std::numeric_limits<int>::max() || *value < -std::numeric_limits<int>::max())
      continue;
    return static_cast<int>(*value);
  }
}

// The optional final detrending of the stabilized regional chronology by a
// smoothing spline, repeated until the user is happy with it.
void finalDetrending(Run& run) {
  Console& con = run.con;
  EngineState::Impl& st = run.st;
  const char c = Console::first(con.ask("Final RCS chronology detrending? Y/<N>"));
  if (c != 'Y' && c != 'y') return;
  std::span<float> stb = run.r.stbcrn.column(1);
  std::span<float> fit(st.work1), detrended(st.work2);
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;
  for (;;) {
    int w = readWavelength(con);
    if (w < -9)
      w = static_cast<int>(std::fabs(static_cast<float>(w) / 100.0f * static_cast<float>(run.nyr)));
    spline(con, stb, fit, w);
    plot1(run.plots, stb, fit, run.nyr, run.ify, {},
          {"Years", "Indices", "Final Detrending of the RCS Signal Free Indices",
           " RCS tree-ring indices", "Spline in Yrs:" + fmtI(w, 5)});
    const float m = meanOf(rows(std::span<const float>(stb), after, run.cnt));
    for (std::size_t k = 0; k < stb.size(); ++k) detrended[k] = stb[k] - fit[k] + m;
    plot1(run.plots, stb, detrended, run.nyr, run.ify, {},
          {"Years", "Indices", "Final Detrending of the RCS Signal Free Chronology",
           "Original RCS Crn", "Detrended RCS Crn"});
    const char happy = Console::first(con.ask("Happy with the final RCS detrending? <Y>/N"));
    if (happy == 'N' || happy == 'n') continue;
    std::copy(detrended.begin(), detrended.end(), stb.begin());
    return;
  }
}

// The stabilized chronologies at mean 1 and the spread of their unstabilized
// counterparts (after a constant was added to ratios: of the standard
// chronology without constant).
void finalScale(Run& run, const MeanSd& p0) {
  EngineResults& r = run.r;
  const int tf = run.testFirst(), tc = run.testCount();
  auto stats = [&](std::span<const float> x) { return meanSdOf(rows(x, tf, tc)); };
  const MeanSd ms = stats(r.stdcrn.column(0)), mf = stats(r.ssfcrn.column(0));
  const MeanSd b1 = stats(r.stbcrn.column(0)), b2 = stats(r.stbcrn.column(1));
  const bool constant = run.ratios() && run.endNtry >= 1;
  rescale(r.stbcrn.column(0), b1, constant ? p0.sd : ms.sd, 1.0f);
  rescale(r.stbcrn.column(1), b2, constant ? p0.sd : mf.sd, 1.0f);
  floorAtZero(r.stbcrn.column(0));
  floorAtZero(r.stbcrn.column(1));
}

int historySplineWavelength(int nyr) {
  if (nyr < 101) return 10;
  if (nyr < 501) return 30;
  if (nyr < 2001) return 50;
  return 100;
}

void historyGraphs(Run& run) {
  EngineState::Impl& st = run.st;
  EngineResults& r = run.r;
  const int niter = run.niter;
  const auto un = static_cast<std::size_t>(niter);

  // Convergence statistics against the iterations.
  std::vector<float>& mean = st.work1;
  std::vector<float>& median = st.work2;
  mean.resize(std::max(mean.size(), un));
  median.resize(std::max(median.size(), un));
  for (int j = 1; j <= niter; ++j) {
    mean[static_cast<std::size_t>(j - 1)] = run.history[static_cast<std::size_t>(j)].wtmn;
    median[static_cast<std::size_t>(j - 1)] = run.history[static_cast<std::size_t>(j)].wtmd;
  }
  plot1(run.plots, std::span<const float>(mean).first(un), std::span<const float>(median).first(un),
        niter, 1, constantLine(st.work3, niter, 0.0f),
        {"Iterations", "Absolute Differences",
         "Iteration Convergence Statistics, Iter =" + fmtI(niter, 3), "   Mean ABS Diff Test",
         "Median ABS Diff Test"});

  // The chronology differences of every iteration, stacked: the last at 0,
  // each earlier one 0.1 lower.
  Matrix<float> stacked(run.nyr, niter);
  for (int j = 1; j <= niter; ++j) {
    const std::span<const float> d = st.diffs.column(niter - j);
    const float m = meanOf(d);
    std::span<float> col = stacked.column(j - 1);
    for (std::size_t k = 0; k < col.size(); ++k)
      col[k] = d[k] - m - 0.1f * static_cast<float>(j - 1);
  }
  spaghetti(run.plots, stacked, {}, run.nyr, niter, run.ify,
            {"Years", "Absolute Differences", "Signal Free Chronology Iteration Differences",
             "First Iteration", "   Final Iteration"});

  // The chronology of every iteration, smoothed (after a constant was added,
  // each first brought to the mean and spread of the standard chronology).
  const int tf = run.testFirst(), tc = run.testCount();
  const MeanSd first = meanSdOf(rows(std::span<const float>(r.itcrn.column(0)), tf, tc));
  const int wl = historySplineWavelength(run.nyr);
  Matrix<float> smoothed(run.nyr, niter + 1);
  for (int c = 0; c <= niter; ++c) {
    std::span<float> col = r.itcrn.column(c);
    if (c >= 1 && run.endNtry > 0) {
      rescale(col, meanSdOf(rows(std::span<const float>(col), tf, tc)), first.sd, first.mean);
      floorAtZero(col);
    }
    spline1(run.con, col, smoothed.column(c), wl);
  }
  const std::string years = std::to_string(wl);
  spaghetti(run.plots, smoothed, constantLine(st.work3, run.nyr, 1.0f), run.nyr, niter + 1, run.ify,
            {"Years", "Indices", "Signal Free Chronology Iterations: " + years + "-Yr Splines",
             " Iteration:   0", "  Iteration:" + fmtI(niter, 4)});
}

}  // namespace

void finish(Run& run) {
  EngineResults& r = run.r;
  MeanSd p0;
  finalLevel(run, p0);

  const bool raw = run.rawMean();
  plot1(run.plots, r.stdcrn.column(0), r.ssfcrn.column(0), run.nyr, run.ify,
        constantLine(run.st.work1, run.nyr, 1.0f),
        {"Years", "Indices",
         (run.s.meanopt == 1 ? "Original & Signal Free Chronology, Iter ="
                             : "Robust Original & Signal Free Chronology, Iter =") +
             fmtI(run.niter, 3),
         raw ? "Original RAW Chronology" : "Original STD Chronology",
         raw ? "Mean Adjust RAW Chron" : "Signal Free STD Chron"});

  if (run.rbarStage) {
    stabilizeSignalFree(run);
    // Asked for the models of a regional chronology (after the iterations 0
    // has become 6; a regional fit may have reported another code).
    if (run.s.fitopt == -2 || run.s.fitopt == kFitMean) finalDetrending(run);
    finalScale(run, p0);
  }
  historyGraphs(run);
}

}  // namespace sylvanex
