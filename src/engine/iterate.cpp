// Stage 4 of the engine: the signal-free iterations. Each iteration divides
// the current chronology out of every measurement (or subtracts it, for
// residuals), fits the curves again to these signal-free series, forms new
// indices of the measured values over the new curves and a new chronology,
// until the chronology stops changing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "engine/sampstats.h"
#include "engine/stages.h"
#include "fit/curvefits.h"
#include "fit/spline.h"
#include "input/tucson.h"
#include "plot/graphs.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

constexpr float kNoSmallest = 9999.0f;
// The non-monotonic rule applies from this iteration on.
constexpr int kFirstMonotonicTest = 7;
// Iteration from which a series whose fit changes model is held to one model.
constexpr int kFitSwitchIteration = 5;

using Files = std::array<OutputFile, 3>;

void openSignalFreeFiles(Run& run, Files& files) {
  const std::string title = fmtText(run.data.title[0], 100);
  const std::string_view kinds[3] = {"Data", "Curves", "Index"};
  for (int k = 0; k < 3; ++k) {
    OutputFile& f = files[static_cast<std::size_t>(k)];
    f.open(diagnosticName(run, "SSF", kinds[k]));
    f.line(title);
  }
}

// The signal-free series of series i (its n measurements with the current
// chronology taken out), rescaled to the level of the measurements.
void signalFreeSeries(Run& run, int i, std::span<float> sf) {
  const EngineState::Impl& st = run.st;
  const std::span<const float> chron = run.r.ssfcrn.column(0);
  const std::span<const float> measured = run.data.rw.column(i);
  const int off = run.offsetOf(i);
  const int n = static_cast<int>(sf.size());
  for (int t = 0; t < n; ++t) {
    const auto row = static_cast<std::size_t>(off + t);
    const float x = measured[row];
    float v = x;
    // A year that only this series makes has no common signal to remove.
    if (run.r.depth[row] >= 2) {
      if (!run.ratios())
        v = x - chron[row];
      else if (chron[row] > 0.0f)
        v = x / chron[row];
    }
    sf[static_cast<std::size_t>(t)] = v;
  }
  if (run.s.keepmean != 'y') return;
  // The series that alone makes the leading years keeps them as measured: its
  // level is matched over the years after them only.
  const int from = i == run.firstser && run.nlead1 >= 1 ? run.nlead1 : 0;
  if (from >= n) return;
  std::span<float> part = sf.subspan(static_cast<std::size_t>(from));
  const float m = meanOf(part);
  const float target = st.meanx[static_cast<std::size_t>(i)];
  for (float& v : part) v = run.ratios() ? v * target / m : v - m + target;
}

// One series in individual mode: its curve refitted to the signal-free
// series, its indices into rwork and F, its diagnostic blocks.
void individualSeries(Run& run, int i, int gen) {
  EngineState::Impl& st = run.st;
  EngineSettings& s = run.s;
  const int it = run.niter;
  const int n = run.lengthOf(i), off = run.offsetOf(i);
  const auto un = static_cast<std::size_t>(n);
  std::span<float> sf = std::span<float>(st.series).first(un);
  std::span<float> curve = std::span<float>(st.curve).first(un);
  std::span<float> index = std::span<float>(st.index).first(un);

  signalFreeSeries(run, i, sf);
  if (!run.ratios()) {
    const float lowest = *std::min_element(sf.begin(), sf.end());
    if (lowest < 0.0f)
      for (float& v : sf) v -= lowest;
  }
  int option = s.fitopt;
  std::fill(curve.begin(), curve.end(), kMissing);
  curvefits(run.con, sf, curve, n, option, s.rparam, s.adsstart, s.noincr);
  if (s.fitswitch == 'n' && it >= kFitSwitchIteration) {
    // A series whose fit keeps changing model (or has fallen to the mean) is
    // held to one model from now on, so it cannot keep the iterations moving.
    const int before = st.opt(i, it);
    if (option != before || before == kFitMean) {
      option = s.fitopt == kFitNegExpOrLine ? kFitStabilizedSpline : kFitMean;
      curvefits(run.con, sf, curve, n, option, s.rparam, s.adsstart, s.noincr);
    }
  }
  st.opt(i, it + 1) = option;
  const float floor = s.floorv[static_cast<std::size_t>(i)];
  for (float& v : curve)
    if (v < floor) v = floor;

  const std::span<const float> measured =
      run.data.rw.column(i).subspan(static_cast<std::size_t>(off), un);
  calind(measured, curve, index, run.ratios() ? kRatioIndices : kResidualIndices);
  std::copy(index.begin(), index.end(), run.data.rwork.column(i).begin() + off);
  // On a retry every ratio series gets the spread its indices had without
  // the constant; on the call without constant the scaling changes nothing.
  if (run.ratios() && s.ntry >= 1) {
    const MeanSd spread = meanSdOf(index);
    rescale(index, spread, st.sd0[static_cast<std::size_t>(i)], spread.mean);
  }
  std::copy(index.begin(), index.end(),
            st.finals[static_cast<std::size_t>(gen)].column(i).begin() + off);

  // Kept for the diagnostic files and the final graphs, less the constant.
  for (std::size_t t = 0; t < un; ++t) {
    sf[t] -= s.addconst;
    curve[t] -= s.addconst;
  }
  const auto g = static_cast<std::size_t>(gen);
  std::copy(sf.begin(), sf.end(), st.lastRaw[g].column(i).begin());
  std::copy(curve.begin(), curve.end(), st.lastCurve[g].column(i).begin());
  std::copy(index.begin(), index.end(), st.lastIndex[g].column(i).begin());
}

// One iteration in RCS mode: one regional curve fitted to all signal-free
// series, and every series' indices over it at the series' own ages.
void regionalIteration(Run& run, int gen) {
  EngineState::Impl& st = run.st;
  EngineSettings& s = run.s;
  const int it = run.niter;
  for (int i = 0; i < run.nser; ++i) {
    std::span<float> col = st.sfx.column(i);
    std::fill(col.begin(), col.end(), kMissing);
    signalFreeSeries(run, i, col.first(static_cast<std::size_t>(run.lengthOf(i))));
    st.opt(i, it + 1) = s.fitopt;
  }
  fitRegional(run, st.sfx);
  const RegionalCurve& rc = st.rc;
  if (run.plotlots == 1)
    plt1(run.plots, rc.mean, rc.fitted, 1, rc.nlast - rc.omin, kMissing,
         "Iteration " + fmtI(it, 4) + "  Regional Curve MVF ", rc.omin);
  storeHistorySlot(run, it);
  run.slots = it + 1;

  for (int i = 0; i < run.nser; ++i) {
    const int n = run.lengthOf(i), off = run.offsetOf(i);
    const auto un = static_cast<std::size_t>(n);
    std::span<float> curve = std::span<float>(st.curve).first(un);
    std::span<float> index = std::span<float>(st.index).first(un);
    for (std::size_t t = 0; t < un; ++t)
      curve[t] = rc.fitted[static_cast<std::size_t>(run.pithOf(i)) + t];
    const std::span<const float> measured =
        run.data.rw.column(i).subspan(static_cast<std::size_t>(off), un);
    calind(measured, curve, index, run.ratios() ? kRatioIndices : kResidualIndices);
    std::copy(index.begin(), index.end(), run.data.rwork.column(i).begin() + off);
    std::copy(index.begin(), index.end(),
              st.finals[static_cast<std::size_t>(gen)].column(i).begin() + off);

    if (run.plotlots == 1)
      run.plotlots =
          plt3(run.plots, measured, measured, rc.fitted, run.data.iyr, kMissing, rc.nlast, i, n,
               run.data.ids, "Iteration #" + fmtI(it, 5), st.pith, rc.omin);
  }
}

// The three signal-free diagnostic files, holding the last iteration
// computed: its signal-free series and curves less the constant, and its
// indices. They are written once when the iterations stop (also before a
// retry), from what the iteration kept, rather than rewritten in every
// iteration: the files end up the same.
void writeSignalFreeFiles(Run& run, int gen) {
  EngineState::Impl& st = run.st;
  const auto g = static_cast<std::size_t>(gen);
  Files files;
  openSignalFreeFiles(run, files);
  for (int i = 0; i < run.nser; ++i) {
    const int n = run.lengthOf(i);
    const auto un = static_cast<std::size_t>(n);
    const std::string& id = run.data.ids[static_cast<std::size_t>(i)];
    const int first = run.data.iyr[static_cast<std::size_t>(i)].first;
    if (run.s.rcs == 0) {
      trrwWriteMeasurements(files[0].stream(), id, first, st.lastRaw[g].column(i).first(un),
                            "ssfraw");
      trrwWriteMeasurements(files[1].stream(), id, first, st.lastCurve[g].column(i).first(un),
                            "ssfcrv");
      trrwWriteMeasurements(files[2].stream(), id, first, st.lastIndex[g].column(i).first(un),
                            "ssfind");
      continue;
    }
    std::span<float> raw = std::span<float>(st.series).first(un);
    std::span<float> curve = std::span<float>(st.curve).first(un);
    const std::span<const float> sf = st.sfx.column(i);
    for (std::size_t t = 0; t < un; ++t) {
      raw[t] = sf[t] - run.s.addconst;
      curve[t] = st.rc.fitted[static_cast<std::size_t>(run.pithOf(i)) + t] - run.s.addconst;
    }
    const auto index =
        st.finals[g].column(i).subspan(static_cast<std::size_t>(run.offsetOf(i)), un);
    trrwWriteMeasurements(files[0].stream(), id, first, raw, "ssfraw");
    trrwWriteMeasurements(files[1].stream(), id, first, curve, "ssfcrv");
    trrwWriteMeasurements(files[2].stream(), id, first, index, "ssfind");
  }
  for (OutputFile& f : files) f.close();
}

// The statistic the decision looks at: unweighted for the stiff models,
// count-weighted for the flexible fits; medians or means by `medtest`.
float testStatistic(const Run& run, const IterationStats& h) {
  const int f = run.fitopt0;
  const bool stiff = f == -2 || f == 0 || f == 1 || f == 2 || f == 6;
  const bool medians = run.s.medtest == 'y';
  if (stiff) return medians ? h.uwmd : h.uwmn;
  return medians ? h.wtmd : h.wtmn;
}

char mark(float value, float& smallest) {
  if (value < smallest) {
    smallest = value;
    return '*';
  }
  return ' ';
}

// The regional-curve history: every used slot's mean and fitted curve by
// biological age.
void writeRegionalHistory(Run& run) {
  const Matrix<float>& h = run.st.rchist;
  OutputFile f(run.stem + "_RCScurves.txt");
  std::string head = " Bio Year ";
  for (int slot = 0; slot < run.slots; ++slot) head += "   RC     fRC   ";
  f.line(head);
  std::string line;
  for (int b = 1; b <= run.st.rc.nlast; ++b) {
    line = fmtF(b, 8, 2);
    for (int slot = 0; slot < run.slots; ++slot)
      line += fmtF(h(b - 1, 2 * slot), 8, 2) + fmtF(h(b - 1, 2 * slot + 1), 8, 2);
    f.line(line);
  }
  f.close();
}

void closingMessage(Run& run, bool exhausted) {
  Console& con = run.con;
  OutputFile& log = run.log;
  const std::string tol = fmtF(run.s.convtol, 6, 4);
  const std::string count = fmtI(run.niter, 2);
  auto both = [&](const std::string& text) {
    con.say(text);
    std::string upper(1, ' ');
    upper += toUpper(text);
    log.line(upper);
  };
  con.say();
  log.line("");
  if (exhausted) {
    // The iterations did not converge: the message must not say they did.
    both("No convergence (<" + tol + " change) after " + std::to_string(kMaxRetries) +
         " constants added; final iteration kept: " + count);
    both(
        "The chronologies are those of that iteration, at the spread of the data without "
        "constant.");
  } else if (run.niter < kMaxIterations) {
    both("Final iteration with convergence (<" + tol + " change): " + count);
  } else {
    both("Maximum iterations used without converging (<" + tol + " change): " + count);
    con.say();
    log.line("");
    both("If you are not satisfied, try a simpler (more monotonic) curve fit like a negative");
    both("exponential curve, or if you were computing ratios, try computing power transformed");
    both("residuals instead with the same curvefit option that did not converge. Often works.");
  }
}

// Steps after the last iteration: the final signal-free chronology from the
// delivered F, the regional-curve history or the series graphs, the closing
// message.
void endIterations(Run& run, bool exhausted) {
  EngineState::Impl& st = run.st;
  EngineResults& r = run.r;
  const Matrix<float>& f = st.finals[static_cast<std::size_t>(run.finalIndex)];
  robsum(f, run.nyr, run.nser, run.s.meanopt, r.ssfcrn.column(0), r.ssfcrn.column(1), r.depth);
  // After a discarded iteration rwork too holds the kept iteration's indices
  // (the running RBAR of the signal-free chronology reads them).
  if (exhausted) run.data.rwork = f;

  if (run.s.rcs != 0) {
    writeRegionalHistory(run);
    plt4(run.plots, st.rchist, st.rc.nlast, run.slots, st.rc.omin, kMissing);
    plt5(run.plots, st.rchist, st.rc.nlast, run.slots, st.rc.omin, kMissing);
  } else {
    const auto g = static_cast<std::size_t>(run.finalIndex);
    const std::string last = "Iteration: " + fmtI(run.niter, 3);
    linguine2(run.plots, st.firstRaw, st.lastRaw[g], {}, run.nser, run.data.iyr,
              {"Years", "Measurements", "Original and Final Signal Free Raw Data", "Iteration:   0",
               last});
    linguine2(run.plots, st.firstCurve, st.lastCurve[g], {}, run.nser, run.data.iyr,
              {"Years", "Measurements", "Original and Final Signal Free Curvefits",
               "Iteration:   0", last});
    linguine2(run.plots, st.firstIndex, st.lastIndex[g], constantLine(st.work1, run.nyr, 1.0f),
              run.nser, run.data.iyr,
              {"Years", "Measurements", "Original and Final Signal Free Indices", "Iteration:   0",
               last});
  }
  closingMessage(run, exhausted);
}

}  // namespace

bool iterate(Run& run) {
  EngineState::Impl& st = run.st;
  EngineSettings& s = run.s;
  EngineResults& r = run.r;
  Console& con = run.con;
  OutputFile& log = run.log;

  // With the raw data average the signal-free curves are horizontal lines
  // through each series' mean.
  if (s.fitopt == kFitRawMean) s.fitopt = kFitMean;
  IterationStats smallest{kNoSmallest, kNoSmallest, kNoSmallest, kNoSmallest};
  log.line("");
  log.line(std::string(36, ' ') + "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |");
  log.line(std::string(36, ' ') + "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD");

  for (int g = 0; g < 2; ++g) {
    st.finals[static_cast<std::size_t>(g)].assign(run.nyr, run.nser, kMissing);
    if (s.rcs == 0)
      for (auto* m : {&st.lastRaw, &st.lastCurve, &st.lastIndex})
        (*m)[static_cast<std::size_t>(g)].assign(run.nyr, run.nser, kMissing);
  }
  if (s.rcs != 0) st.sfx.assign(run.nyr, run.nser, kMissing);
  st.diffs.assign(run.nyr, kMaxIterations, 0.0f);
  run.history.assign(kMaxIterations + 1, IterationStats{});

  std::span<float> chron = r.ssfcrn.column(0);
  std::span<float> prev(st.prev);
  std::span<float> d = std::span<float>(st.work1);
  std::span<float> smooth = std::span<float>(st.work2);
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;
  std::array<float, 2> meanC{};
  run.niter = 0;
  int gen = 1;
  bool exhausted = false;
  for (;;) {
    const int it = ++run.niter;
    gen ^= 1;
    st.finals[static_cast<std::size_t>(gen)].fill(kMissing);
    if (s.rcs != 0)
      regionalIteration(run, gen);
    else
      for (int i = 0; i < run.nser; ++i) individualSeries(run, i, gen);

    // The chronology of this iteration.
    robsum(run.data.rwork, run.nyr, run.nser, s.meanopt, chron, r.ssfcrn.column(1), r.depth);
    meanC[static_cast<std::size_t>(gen)] = meanOf(chron);
    floorAtZero(chron);
    std::copy(chron.begin(), chron.end(), r.itcrn.column(it).begin());
    std::copy(chron.begin(), chron.end(), r.rbarcrn.column(0).begin());
    if (s.adjmean == 'y') {
      const float m = meanOf(rows(std::span<const float>(chron), after, run.cnt));
      for (float& v : chron) v = std::max(v - m + 1.0f, 0.0f);
      std::copy(chron.begin(), chron.end(), r.itcrn.column(it).begin());
      // The thinly replicated leading years keep their values of iteration 1
      // (a part of the mean adjustment: without it they are not frozen).
      if (it >= 2)
        for (int k = 0; k < run.nlead5; ++k)
          chron[static_cast<std::size_t>(k)] = r.itcrn(k, it) = r.itcrn(k, it - 1);
    }

    // How much the chronology changed, at periods shorter than the mean
    // segment length of each year.
    for (int k = 0; k < run.nyr; ++k) {
      const auto u = static_cast<std::size_t>(k);
      d[u] = prev[u] - chron[u];
      st.diffs(k, it - 1) = d[u];
    }
    if (s.hpdiff == 'y' && run.nyr >= 4) {
      for (int k = 0; k < run.nyr - 2; ++k)
        st.stiff[static_cast<std::size_t>(k)] =
            static_cast<int>(st.msl[static_cast<std::size_t>(k)]);
      spline2(con, d, smooth,
              std::span<const int>(st.stiff).first(static_cast<std::size_t>(run.nyr - 2)));
      for (std::size_t u = 0; u < d.size(); ++u) d[u] -= smooth[u];
    }
    const int first = s.skiplead == 'y' ? run.testFirst() : 0;
    const int count = s.skiplead == 'y' ? run.testCount() : run.nyr;
    std::span<float> absd = std::span<float>(st.work3).first(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
      absd[static_cast<std::size_t>(k)] = std::fabs(d[static_cast<std::size_t>(first + k)]);
    const ConvergenceStats cs =
        sftest(absd, std::span<const int>(r.depth).subspan(static_cast<std::size_t>(first),
                                                           static_cast<std::size_t>(count)));
    IterationStats& h = run.history[static_cast<std::size_t>(it)];
    h = {cs.uwmn, cs.uwmd, cs.wtmn, cs.wtmd};
    const char m1 = mark(h.uwmn, smallest.uwmn), m2 = mark(h.uwmd, smallest.uwmd);
    const char m3 = mark(h.wtmn, smallest.wtmn), m4 = mark(h.wtmd, smallest.wtmd);
    log.line(" Iter " + fmtI(it, 3) + "  Convergence Criteria: " + fmtF(h.uwmn, 13, 8) + m1 +
             fmtF(h.uwmd, 14, 8) + m2 + fmtF(h.wtmn, 14, 8) + m3 + fmtF(h.wtmd, 14, 8) + m4);

    const float stat = it == 1 ? h.uwmn : testStatistic(run, h);
    // A statistic that is not a number passes none of the tests below and
    // would end the iterations as if nothing were wrong.
    if (std::isnan(stat))
      throw FatalStop({"",
                       " Signal free iteration " + std::to_string(it) +
                           ": the convergence statistic is not a number.",
                       " The chronology could not be formed from the fitted curves; try another",
                       " curve fit option. The run stops here."},
                      ExitStatus::kFatalCondition);
    const float before =
        it >= 2 ? testStatistic(run, run.history[static_cast<std::size_t>(it - 1)]) : 0.0f;

    if (stat <= s.convtol || it == kMaxIterations) {
      run.endNtry = s.ntry;
      s.ntry = 0;
      break;
    }
    if (it >= kFirstMonotonicTest && stat > before) {
      if (s.ntry <= kMaxRetries) {
        std::string line = " WARNING: Convergence tests are not monotonic decreasing, Iter:";
        padTo(line, 67);
        line += fmtI(it, 3);
        con.say();
        con.put(line);
        log.line("");
        log.line(toUpper(line));
      }
      std::copy(prev.begin(), prev.end(), chron.begin());
      --run.niter;
      ++s.ntry;
      if (s.ntry <= kMaxRetries) {
        r.niter = run.niter;
        writeSignalFreeFiles(run, gen);
        return false;
      }
      run.endNtry = s.ntry;
      exhausted = true;
      con.say();
      con.say("Okay, adding a constant to the data usually results in convergence");
      con.say("eventually when using flexible data-adaptive curve fits like the");
      con.say("spline or friedman smoother. but not this time. Even so, the final");
      con.say("convergence trace may be close enough to flat to be acceptable.");
      con.say();
      con.pause(" Hit return to continue ...");
      break;
    }
    std::copy(chron.begin(), chron.end(), prev.begin());
  }

  writeSignalFreeFiles(run, gen);
  // The ending that discards its last iteration delivers the F and the mean
  // of the iteration it keeps, not those of the discarded one.
  run.finalIndex = exhausted ? gen ^ 1 : gen;
  run.mC = meanC[static_cast<std::size_t>(run.finalIndex)];
  if (exhausted) run.slots = run.niter + 1;
  r.niter = run.niter;
  endIterations(run, exhausted);
  return true;
}

}  // namespace sylvanex
