// Stage 4 of the engine: the signal-free iterations. Each iteration is the
// method's steps in turn: every series made signal free (the chronology taken
// out of its measurements), its curve refitted to that series, the indices of
// the measured values over the new curve; the chronology of those indices;
// its mean adjusted and its thinly replicated leading years frozen; the
// change of the chronology tested; and the decision: another iteration,
// converged, the limit, or a rising statistic (a retry with a larger
// constant, or after the last retry the iteration before kept).
#include "engine/iterate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/parallel.h"
#include "common/text.h"
#include "engine/helpers.h"
#include "engine/sampstats.h"
#include "fit/curvefits.h"
#include "fit/spline.h"
#include "input/tucson.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

constexpr float kNoSmallest = 9999.0f;
// The non-monotonic rule applies from this iteration on: the first six
// iterations always run unless the threshold is met.
constexpr int kFirstMonotonicTest = 7;
// Iteration from which a series whose fit changes model is held to one model.
constexpr int kFitSwitchIteration = 5;

// Everything one run of the iterations works with. The references are the
// stage's inputs; the rest is its own state.
struct Iterations {
  const Alignment& a;
  const Measurements& m;
  const FirstPass& first;
  const IterationRules& rules;
  std::optional<RegionalStart>& regional;
  EngineTools& tools;
  Workspace& work;
  IterationResult& r;

  // The regional model in use: the chosen one until a fit falls back to a
  // simpler one, which the later iterations then fit.
  RegionalSettings regionalFit{};

  // The fit option of every series in the iteration before (the first
  // pass's for iteration 1) and in this one.
  std::vector<int> optionBefore{}, option{};
  std::vector<float> chron{}, prev{};  // C, the current chronology, and P, the preceding one
  // The stiffness of the high-pass of the differences: the mean segment
  // length of each year (truncated), for the NYR - 2 rows of the spline.
  std::vector<int> stiffness{};
  IterationStats smallest{kNoSmallest, kNoSmallest, kNoSmallest, kNoSmallest};
  std::array<float, 2> levelOf{};  // the chronology's mean as robsum gave it, by generation
  int gen = 1;                     // the generation of this iteration's stores
  bool plotlots = false;

  bool ratios() const { return a.ratios; }
  float constant() const { return m.attempt.constant(); }
  int iteration() const { return r.niter; }
};

// The signal-free series of series i (its n measurements with the
// chronology `chron` taken out), rescaled to the level of the measurements.
void signalFreeSeries(const Iterations& s, int i, std::span<const float> chron,
                      std::span<float> sf) {
  const std::span<const float> measured = s.m.values.column(i);
  const int off = s.a.offsetOf(i);
  const int n = static_cast<int>(sf.size());
  for (int t = 0; t < n; ++t) {
    const auto row = static_cast<std::size_t>(off + t);
    const float x = measured[static_cast<std::size_t>(t)];
    float v = x;
    // A year that only this series makes has no common signal to remove.
    if (s.first.depth[row] >= 2) {
      if (!s.ratios())
        v = x - chron[row];
      else if (chron[row] > 0.0f)
        v = x / chron[row];
    }
    sf[static_cast<std::size_t>(t)] = v;
  }
  if (!s.rules.keepMean) return;
  // The series that alone makes the leading years keeps them as measured: its
  // level is matched over the years after them only.
  const LeadingYears& lead = s.first.lead;
  const int from = i == lead.firstser && lead.nlead1 >= 1 ? lead.nlead1 : 0;
  if (from >= n) return;
  std::span<float> part = sf.subspan(static_cast<std::size_t>(from));
  const float m = meanOf(part);
  const float target = s.first.meanx[static_cast<std::size_t>(i)];
  for (float& v : part) v = s.ratios() ? v * target / m : v - m + target;
}

// The indices of the measured values of series i over `curve`, into the
// index matrix (calendar rows) and `index`.
void seriesIndices(Iterations& s, int i, std::span<const float> curve, std::span<float> index,
                   std::span<float> residuals) {
  const int n = s.a.lengthOf(i);
  const std::span<const float> measured = s.m.values.column(i).first(static_cast<std::size_t>(n));
  calind(measured, curve, index, s.ratios() ? kRatioIndices : kResidualIndices, residuals);
  std::copy(index.begin(), index.end(), s.work.indices.column(i).begin());
}

// Its curve refitted to the signal-free series: the option of the settings,
// held to one model from iteration 5 on when the fit keeps changing model,
// the curve bounded below by the floor.
void refitCurve(Iterations& s, int i, std::span<const float> sf, std::span<float> curve,
                SeriesScratch& scratch, FitReport& report) {
  const SeriesFit& fit = s.rules.fit;
  const auto u = static_cast<std::size_t>(i);
  const int n = static_cast<int>(sf.size());
  int option = fit.option;
  std::fill(curve.begin(), curve.end(), kMissing);
  report = curvefits(sf, curve, n, option, fit.alpha, fit.stiffness, fit.noIncrease, scratch.fits);
  if (const std::optional<int> held = heldOption(s.rules.holdChangingFits, s.iteration(),
                                                 fit.option, s.optionBefore[u], option)) {
    option = *held;
    report.append(
        curvefits(sf, curve, n, option, fit.alpha, fit.stiffness, fit.noIncrease, scratch.fits));
  }
  s.option[u] = option;
  floorCurve(curve);
}

// One series in individual mode: made signal free, its curve refitted, its
// indices into the index matrix and F, and what the files keep.
void individualSeries(Iterations& s, int i, SeriesScratch& scratch, FitReport& report) {
  Workspace& work = s.work;
  const auto un = static_cast<std::size_t>(s.a.lengthOf(i));
  std::span<float> sf = std::span<float>(scratch.series).first(un);
  std::span<float> curve = std::span<float>(scratch.curve).first(un);
  std::span<float> index = std::span<float>(scratch.index).first(un);

  signalFreeSeries(s, i, s.chron, sf);
  if (!s.ratios()) {
    // Residuals: a series with negative signal-free values is shifted so
    // that its smallest value is 0 before its curve is fitted.
    const float lowest = *std::min_element(sf.begin(), sf.end());
    if (lowest < 0.0f)
      for (float& v : sf) v -= lowest;
  }
  refitCurve(s, i, sf, curve, scratch, report);
  seriesIndices(s, i, curve, index, scratch.residuals);
  // On a retry every ratio series gets the spread its indices had without
  // the constant.
  if (s.ratios() && s.rules.firstSpread) {
    const MeanSd spread = meanSdOf(index);
    rescale(index, spread, s.rules.spreadWithoutConstant[static_cast<std::size_t>(i)], spread.mean);
  }
  const auto g = static_cast<std::size_t>(s.gen);
  std::copy(index.begin(), index.end(), work.finals[g].column(i).begin());

  // Kept for the diagnostic files and the final graphs, less the constant.
  for (std::size_t t = 0; t < un; ++t) {
    sf[t] -= s.constant();
    curve[t] -= s.constant();
  }
  std::copy(sf.begin(), sf.end(), work.lastRaw[g].column(i).begin());
  std::copy(curve.begin(), curve.end(), work.lastCurve[g].column(i).begin());
  std::copy(index.begin(), index.end(), work.lastIndex[g].column(i).begin());
}

// The regional curve of RCS mode, its slot in the history.
void storeHistorySlot(IterationResult& r, const RegionalCurve& rc, int slot) {
  Matrix<float>& h = r.rchist;
  const int ages = std::min(rc.nlast, h.rows());
  for (int a = rc.omin; a < ages; ++a) {
    h(a, 2 * slot) = rc.mean[static_cast<std::size_t>(a)];
    h(a, 2 * slot + 1) = rc.fitted[static_cast<std::size_t>(a)];
  }
}

// One iteration in RCS mode: every series made signal free, one regional
// curve refitted to them all, and every series' indices over it at the
// series' own ages.
void regionalIteration(Iterations& s) {
  Workspace& work = s.work;
  const int it = s.iteration();
  parallelFor(s.a.nser, [&](int i, int) {
    // The rows after the series stay missing.
    signalFreeSeries(s, i, s.chron,
                     work.sfx.column(i).first(static_cast<std::size_t>(s.a.lengthOf(i))));
    s.option[static_cast<std::size_t>(i)] = s.regionalFit.model.option;
  });
  RegionalStart& regional = *s.regional;
  fitRegional(s.a, work.sfx, s.regionalFit, regional.truncation, s.tools.user, regional.curve);
  s.regionalFit.model = regional.curve.model;
  const RegionalCurve& rc = regional.curve;
  if (s.plotlots)
    s.tools.user.show(AgeCurvesGraph{rc.mean, rc.fitted, 1, rc.nlast - rc.omin, kMissing,
                                     "Iteration " + fmtI(it, 4) + "  Regional Curve MVF ",
                                     rc.omin});
  storeHistorySlot(s.r, rc, it);

  const auto g = static_cast<std::size_t>(s.gen);
  auto indicesOf = [&](int i, SeriesScratch& scratch) {
    const auto un = static_cast<std::size_t>(s.a.lengthOf(i));
    std::span<float> index = std::span<float>(scratch.index).first(un);
    seriesIndices(s, i, curveAtSeriesAges(rc, s.a, i), index, scratch.residuals);
    std::copy(index.begin(), index.end(), work.finals[g].column(i).begin());
  };
  if (!s.plotlots) {
    forEachSeries(s.a.ids(), s.tools.user, work,
                  [&](int i, SeriesScratch& scratch, FitReport&) { indicesOf(i, scratch); });
    return;
  }
  // Every series is shown after its indices, until the user has seen enough.
  for (int i = 0; i < s.a.nser; ++i) {
    indicesOf(i, work.perThread.front());
    if (s.plotlots) {
      const auto un = static_cast<std::size_t>(s.a.lengthOf(i));
      const std::span<const float> measured = s.m.values.column(i).first(un);
      s.plotlots = s.tools.user.show(SeriesAgainstCurveGraph{
                       measured, measured, rc.fitted, s.a.data.iyr, kMissing, rc.nlast, i,
                       s.a.lengthOf(i), s.a.data.ids, "Iteration #" + fmtI(it, 5), s.a.pith,
                       rc.omin}) != GraphReply::kNoMorePlots;
    }
  }
}

// The kept iteration of every series, as the signal-free files hold it: its
// signal-free series and curve less the constant, and its indices (series
// layout). `gen` is the generation of the kept iteration's stores; `earlier`
// says it is not the last iteration computed (that one was discarded). In
// individual mode the stores of that generation are handed on as they are.
// In RCS mode the last iteration's signal-free series and regional curve are
// no longer at hand after a discarded iteration: the kept iteration's curve
// is its slot of the history, and its series are formed again from the
// chronology it divided out.
void keepSeries(Iterations& s, int gen, bool earlier) {
  Workspace& work = s.work;
  IterationResult& r = s.r;
  const auto g = static_cast<std::size_t>(gen);
  if (!s.regional) {
    // Exchanged for empty stores, which the next attempt sizes again.
    r.ssfData = std::exchange(work.lastRaw[g], {});
    r.ssfCurves = std::exchange(work.lastCurve[g], {});
    r.ssfIndices = std::exchange(work.lastIndex[g], {});
    return;
  }
  for (Matrix<float>* m : {&r.ssfData, &r.ssfCurves, &r.ssfIndices})
    m->assign(s.a.longest, s.a.nser, kMissing);
  // The chronology the kept iteration divided out (the chronology of the
  // iteration before it, which itcrn holds as it was used).
  const int kept = r.niter;
  std::span<const float> dividedOut;
  if (earlier)
    dividedOut = kept <= 1 ? std::span<const float>(s.first.start) : r.itcrn.column(kept - 1);
  parallelFor(s.a.nser, [&](int i, int) {
    const auto un = static_cast<std::size_t>(s.a.lengthOf(i));
    std::span<float> data = r.ssfData.column(i).first(un);
    std::span<float> curve = r.ssfCurves.column(i).first(un);
    if (earlier) {
      signalFreeSeries(s, i, dividedOut, data);
      const auto pith = static_cast<std::size_t>(s.a.pithOf(i));
      for (std::size_t t = 0; t < un; ++t)
        curve[t] = r.rchist(static_cast<int>(pith + t), 2 * kept + 1);
    } else {
      std::copy_n(work.sfx.column(i).begin(), un, data.begin());
      std::ranges::copy(curveAtSeriesAges(s.regional->curve, s.a, i), curve.begin());
    }
    for (float& x : data) x -= s.constant();
    for (float& x : curve) x -= s.constant();
    std::ranges::copy(work.finals[g].column(i), r.ssfIndices.column(i).begin());
  });
}

// The three signal-free diagnostic files, holding the kept iteration. They
// are written once when the iterations of the last attempt stop, rather than
// rewritten in every iteration.
void writeSignalFreeFiles(Iterations& s) {
  const IterationResult& r = s.r;
  SeriesFiles files;
  openSeriesFiles(files, s.a, s.tools.files, SeriesPass::kSignalFree, true);
  const char* const tags[3] = {"ssfraw", "ssfcrv", "ssfind"};
  writeSeriesBlocks(files, 3, s.a.nser, [&](int kind, int i, std::string& out) {
    const auto u = static_cast<std::size_t>(i);
    const Matrix<float>& kept = kind == 0 ? r.ssfData : kind == 1 ? r.ssfCurves : r.ssfIndices;
    appendMeasurements(out, s.a.data.ids[u], s.a.data.iyr[u].first,
                       kept.column(i).first(static_cast<std::size_t>(s.a.lengthOf(i))), tags[kind]);
  });
  files.close();
}

// The regional-curve history: every used slot's mean and fitted curve by
// biological age.
void writeRegionalHistory(const IterationResult& r, int nlast, DiagnosticFiles& files) {
  const Matrix<float>& h = r.rchist;
  const std::unique_ptr<TextOut> f = files.create(Diagnostic::kRegionalCurves);
  std::string head = " Bio Year ";
  for (int slot = 0; slot < r.historySlots(); ++slot) head += "   RC     fRC   ";
  f->line(head);
  std::string line;
  for (int b = 1; b <= nlast; ++b) {
    line = fmtF(b, 8, 2);
    for (int slot = 0; slot < r.historySlots(); ++slot)
      line += fmtF(h(b - 1, 2 * slot), 8, 2) + fmtF(h(b - 1, 2 * slot + 1), 8, 2);
    f->line(line);
  }
  f->close();
}

void closingMessage(const Iterations& s) {
  Decisions& con = s.tools.user;
  TextOut& log = s.tools.log;
  const std::string tol = fmtF(s.rules.convtol, 6, 4);
  const std::string count = fmtI(s.r.niter, 2);
  auto both = [&](const std::string& text) {
    con.say(text);
    std::string upper(1, ' ');
    upper += toUpper(text);
    log.line(upper);
  };
  con.say();
  log.line("");
  if (s.r.end == IterationEnd::kRetriesExhausted) {
    // The iterations did not converge: the message must not say they did.
    both("No convergence (<" + tol + " change) after " + std::to_string(kMaxRetries) +
         " constants added; final iteration kept: " + count);
    both(
        "The chronologies are those of that iteration, at the spread of the data without "
        "constant.");
  } else if (s.r.niter < kMaxIterations) {
    // Chosen by the count alone: a run that converges at the last iteration
    // reads like one that reached the limit.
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
// kept iteration's F, the regional-curve history or the series graphs, the
// closing message.
void endIterations(Iterations& s, int kept) {
  Workspace& work = s.work;
  IterationResult& r = s.r;
  const SeriesColumns& f = work.finals[static_cast<std::size_t>(kept)];
  r.ssfcrn.assign(s.a.nyr, 2, kMissing);
  robsum(f, s.a.nyr, s.a.nser, s.rules.meanCode, r.ssfcrn.column(0), r.ssfcrn.column(1), work.depth,
         &work.orders);
  // The indices the running RBAR of the signal-free chronology correlates:
  // after a discarded iteration those of the kept one.
  if (r.end == IterationEnd::kRetriesExhausted)
    r.indices = f;
  else
    r.indices = std::exchange(work.indices, {});

  if (s.regional) {
    const RegionalCurve& rc = s.regional->curve;
    writeRegionalHistory(r, rc.nlast, s.tools.files);
    for (bool panels : {true, false})
      s.tools.user.show(RegionalHistoryGraph{columnsOf(r.rchist), rc.nlast, r.historySlots(),
                                             rc.omin, kMissing, panels});
  } else {
    const std::string lastIteration = "Iteration: " + fmtI(r.niter, 3);
    auto both = [&](const Matrix<float>& first, const Matrix<float>& last,
                    std::span<const float> extra, const char* title, std::string_view yLabel) {
      s.tools.user.show(
          SeriesSetsGraph{columnsOf(first),
                          columnsOf(last),
                          extra,
                          s.a.nser,
                          s.a.data.iyr,
                          {"Years", std::string(yLabel), title, "Iteration:   0", lastIteration}});
    };
    both(s.first.raw, r.ssfData, {}, "Original and Final Signal Free Raw Data", kMeasurementsLabel);
    both(s.first.curves, r.ssfCurves, {}, "Original and Final Signal Free Curvefits",
         kMeasurementsLabel);
    both(s.first.indices, r.ssfIndices, constantLine(work.graphLine, s.a.nyr, 1.0f),
         "Original and Final Signal Free Indices", "Index");
  }
  closingMessage(s);
}

// The stores of the iterations, sized for the data set, and the state the
// first iteration starts from.
void startIterating(Iterations& s) {
  const Alignment& a = s.a;
  Workspace& work = s.work;
  IterationResult& r = s.r;
  const int nyr = a.nyr;
  TextOut& log = s.tools.log;
  log.line("");
  log.line(std::string(36, ' ') + "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |");
  log.line(std::string(36, ' ') + "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD");

  for (int g = 0; g < 2; ++g) {
    shapeForSeries(work.finals[static_cast<std::size_t>(g)], a);
    if (!s.regional)
      for (auto* mat : {&work.lastRaw, &work.lastCurve, &work.lastIndex})
        shapeForSeries((*mat)[static_cast<std::size_t>(g)], a.longest, a.nser);
  }
  if (s.regional) {
    s.regionalFit = s.rules.regionalFit;
    s.regionalFit.model = s.regional->curve.model;  // as the initial fit left it
    shapeForSeries(work.sfx, a.longest, a.nser);
    r.rchist.assign(s.regional->curve.nlast, 2 * kHistorySlots, kMissing);
    storeHistorySlot(r, s.regional->curve, 0);
    s.plotlots = s.regional->plotlots;
  }
  s.option = s.first.option;
  s.optionBefore = s.first.option;
  if (nyr >= 4)
    for (int k = 0; k < nyr - 2; ++k)
      s.stiffness.push_back(static_cast<int>(a.msl[static_cast<std::size_t>(k)]));
  // The histories gain a column per iteration, in room kept for all of them.
  r.diffs.assign(nyr, 0, 0.0f);
  r.diffs.reserveColumns(kMaxIterations);
  r.itcrn.assign(nyr, 1, kMissing);
  r.itcrn.reserveColumns(kHistorySlots);
  std::ranges::copy(s.rules.standardWithoutConstant, r.itcrn.column(0).begin());
  r.history.assign(kMaxIterations + 1, IterationStats{});
  r.ssfcrn.assign(nyr, 2, kMissing);
  s.chron = s.first.start;
  s.prev = s.first.start;
}

// A new iteration: its number, its columns of the histories, the other
// generation of the stores, and the options of the iteration before.
void startIteration(Iterations& s) {
  const int it = ++s.r.niter;
  s.r.itcrn.resizeColumns(it + 1, kMissing);
  s.r.diffs.resizeColumns(it, 0.0f);
  s.gen ^= 1;
  std::swap(s.optionBefore, s.option);
}

// Steps 1 to 3: every series made signal free, its curve refitted (one
// regional curve for all in RCS mode), the indices of its measured values.
// F: every series writes all its years (the cells outside them are missing,
// see Workspace).
void refitEverySeries(Iterations& s) {
  if (s.regional) {
    regionalIteration(s);
    return;
  }
  forEachSeries(s.a.ids(), s.tools.user, s.work,
                [&](int i, SeriesScratch& scratch, FitReport& report) {
                  individualSeries(s, i, scratch, report);
                });
}

// Step 4: the chronology of this iteration's indices.
void newChronology(Iterations& s) {
  IterationResult& r = s.r;
  std::span<float> chron(s.chron);
  robsum(s.work.indices, s.a.nyr, s.a.nser, s.rules.meanCode, chron, r.ssfcrn.column(1),
         s.work.depth, &s.work.orders);
  s.levelOf[static_cast<std::size_t>(s.gen)] = meanOf(chron);
  floorAtZero(chron);
  std::copy(chron.begin(), chron.end(), r.itcrn.column(s.iteration()).begin());
}

// Step 5: the chronology shifted to mean 1 over the years after the depth-1
// run; from iteration 2 on the thinly replicated leading years keep their
// values of iteration 1 (a part of the mean adjustment: without it they are
// not frozen).
void adjustAndFreezeThinYears(Iterations& s) {
  if (!s.rules.adjustMean) return;
  IterationResult& r = s.r;
  const LeadingYears& lead = s.first.lead;
  const int it = s.iteration();
  std::span<float> chron(s.chron);
  const float mean = meanOf(rows(std::span<const float>(chron), lead.after(), lead.cnt()));
  for (float& v : chron) v = std::max(v - mean + 1.0f, 0.0f);
  std::copy(chron.begin(), chron.end(), r.itcrn.column(it).begin());
  if (it >= 2)
    for (int k = 0; k < lead.nlead5; ++k)
      chron[static_cast<std::size_t>(k)] = r.itcrn(k, it) = r.itcrn(k, it - 1);
}

// How much the chronology changed in this iteration (P - C), kept for the
// graphs, and high-passed at periods shorter than the mean segment length of
// each year when the rules ask for it. Returns the differences (in the work
// storage).
std::span<const float> chronologyChange(Iterations& s) {
  Workspace& work = s.work;
  const int nyr = s.a.nyr;
  std::span<float> d(work.differences);
  std::span<float> smooth(work.smoothedDifferences);
  for (int k = 0; k < nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    d[u] = s.prev[u] - s.chron[u];
    s.r.diffs(k, s.iteration() - 1) = d[u];
  }
  if (s.rules.highPass && nyr >= 4) {
    const SplineResult r = spline2(d, smooth, s.stiffness, work.spline);
    FitReport report;
    noteSpline(r, report);
    reportFit(s.tools.user, report);
    // Differences the spline cannot smooth are tested as they are.
    if (r.solved)
      for (std::size_t u = 0; u < d.size(); ++u) d[u] -= smooth[u];
  }
  return d;
}

// The convergence statistics of the differences over the test span (or every
// year when the leading years are not skipped).
IterationStats convergenceStatistics(Iterations& s, std::span<const float> d) {
  const LeadingYears& lead = s.first.lead;
  const bool skip = s.rules.skipLeadingYears;
  const int from = skip ? lead.testFirst() : 0;
  const int count = skip ? lead.testCount() : s.a.nyr;
  std::span<float> absd =
      std::span<float>(s.work.absoluteDifferences).first(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    absd[static_cast<std::size_t>(k)] = std::fabs(d[static_cast<std::size_t>(from + k)]);
  const ConvergenceStats cs =
      sftest(absd, std::span<const int>(s.first.depth)
                       .subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
  return {cs.uwmn, cs.uwmd, cs.wtmn, cs.wtmd};
}

// Step 6: the change of the chronology, its four statistics and their line
// in the log's table. Returns the statistic that decides.
float testChange(Iterations& s) {
  const int it = s.iteration();
  IterationStats& h = s.r.history[static_cast<std::size_t>(it)];
  h = convergenceStatistics(s, chronologyChange(s));
  const char m1 = markSmallest(h.uwmn, s.smallest.uwmn);
  const char m2 = markSmallest(h.uwmd, s.smallest.uwmd);
  const char m3 = markSmallest(h.wtmn, s.smallest.wtmn);
  const char m4 = markSmallest(h.wtmd, s.smallest.wtmd);
  s.tools.log.line(" Iter " + fmtI(it, 3) + "  Convergence Criteria: " + fmtF(h.uwmn, 13, 8) + m1 +
                   fmtF(h.uwmd, 14, 8) + m2 + fmtF(h.wtmn, 14, 8) + m3 + fmtF(h.wtmd, 14, 8) + m4);
  return testStatistic(it, s.rules.fitoptAtEntry, s.rules.medians, h);
}

// A rising statistic: the chronology of the iteration before is restored and
// this iteration discarded; a retry with a larger constant is asked for, or
// after the last retry the iteration before is the one kept.
IterationEnd stepBack(Iterations& s) {
  Decisions& user = s.tools.user;
  std::string line = " WARNING: Convergence tests are not monotonic decreasing, Iter:";
  padTo(line, 67);
  line += fmtI(s.iteration(), 3);
  user.say();
  user.put(line);
  s.tools.log.line("");
  s.tools.log.line(toUpper(line));
  s.chron = s.prev;
  --s.r.niter;
  // The retry writes the signal-free files: this attempt's would be
  // replaced unread.
  if (s.rules.mayRetry) return IterationEnd::kRetryWithConstant;
  user.say();
  user.say("Okay, adding a constant to the data usually results in convergence");
  user.say("eventually when using flexible data-adaptive curve fits like the");
  user.say("spline or friedman smoother. but not this time. Even so, the final");
  user.say("convergence trace may be close enough to flat to be acceptable.");
  user.say();
  user.pause(" Hit return to continue ...");
  return IterationEnd::kRetriesExhausted;
}

// Step 7: what follows an iteration whose test statistic is `statistic`: no
// value for another iteration, else how the iterations end.
std::optional<IterationEnd> decide(Iterations& s, float statistic) {
  // A statistic that is not a number passes none of the tests and would end
  // the iterations as if nothing were wrong: the chronology could not be
  // formed, and the data set has none to deliver.
  if (std::isnan(statistic)) return IterationEnd::kNotANumber;
  const int it = s.iteration();
  // The same statistic of the iteration before.
  const float before = it >= 2 ? testStatistic(it, s.rules.fitoptAtEntry, s.rules.medians,
                                               s.r.history[static_cast<std::size_t>(it - 1)])
                               : 0.0f;
  switch (nextStep(it, statistic, before, s.rules.convtol)) {
    case IterationStep::kConverged:
      return IterationEnd::kConverged;
    case IterationStep::kIterationLimit:
      return IterationEnd::kIterationLimit;
    case IterationStep::kNotMonotonic:
      return stepBack(s);
    case IterationStep::kNext:
      break;
  }
  s.prev = s.chron;
  return std::nullopt;
}

}  // namespace

char markSmallest(float value, float& smallest) {
  if (value < smallest) {
    smallest = value;
    return '*';
  }
  return ' ';
}

std::optional<int> heldOption(bool hold, int iteration, int fitopt, int previous, int reported) {
  if (!hold || iteration < kFitSwitchIteration) return std::nullopt;
  // A series whose fit keeps changing model (or has fallen to the mean) is
  // held to one model from now on, so it cannot keep the iterations moving.
  if (reported == previous && previous != kFitMean) return std::nullopt;
  return fitopt == kFitExpOrLine ? kFitStabilizedSpline : kFitMean;
}

IterationStep nextStep(int iteration, float statistic, float previous, float convtol) {
  if (statistic <= convtol) return IterationStep::kConverged;
  if (iteration == kMaxIterations) return IterationStep::kIterationLimit;
  if (iteration >= kFirstMonotonicTest && statistic > previous) return IterationStep::kNotMonotonic;
  return IterationStep::kNext;
}

float testStatistic(int iteration, int fitoptAtEntry, bool medians, const IterationStats& s) {
  if (iteration == 1) return s.uwmn;
  const int f = fitoptAtEntry;
  // Codes of either table: the regional age-dependent spline (-2) and the
  // exponential (1, 2) and mean (6) models of both, and the raw data average.
  const bool stiff = f == kRegionalAgeDependentSpline || f == kFitRawAverage ||
                     f == kFitExpOrLine || f == kFitExpOrFallingLine || f == kFitMean;
  if (stiff) return medians ? s.uwmd : s.uwmn;
  return medians ? s.wtmd : s.wtmn;
}

IterationRules iterationRules(const RunSettings& settings, int option, const AttemptRules& attempt,
                              const FirstAttempt& memory) {
  IterationRules r;
  // With the raw data average the signal-free curves are horizontal lines
  // through each series' mean.
  r.fit = seriesFitOf(settings, option == kFitRawAverage ? kFitMean : option);
  if (settings.rcs) r.regionalFit = regionalFitOf(settings, option);
  r.meanCode = settings.meanCode();
  r.fitoptAtEntry = option;
  r.convtol = settings.convtol;
  r.medians = settings.medianTest;
  r.highPass = settings.highPassDifferences;
  r.skipLeadingYears = settings.skipLeadingYears;
  r.keepMean = settings.keepMean;
  r.adjustMean = settings.adjustMean;
  r.holdChangingFits = settings.holdChangingFits;
  r.firstSpread = attempt.withConstant;
  r.mayRetry = attempt.mayRetry;
  r.standardWithoutConstant = memory.p0;
  r.spreadWithoutConstant = memory.sd0;
  return r;
}

IterationResult iterate(const Alignment& a, const Measurements& m, const FirstPass& first,
                        const IterationRules& rules, std::optional<RegionalStart>& regional,
                        EngineTools& tools) {
  IterationResult r;
  Iterations s{a, m, first, rules, regional, tools, tools.work, r};
  startIterating(s);
  r.model = s.regional ? s.regionalFit.model.option : rules.fit.option;
  for (;;) {
    tools.check();
    startIteration(s);
    refitEverySeries(s);
    if (s.regional) r.model = s.regionalFit.model.option;
    newChronology(s);
    adjustAndFreezeThinYears(s);
    const std::optional<IterationEnd> end = decide(s, testChange(s));
    if (!end) continue;
    r.end = *end;
    // A retry and a statistic that is not a number end here: nothing of
    // this attempt is delivered.
    if (r.end == IterationEnd::kRetryWithConstant || r.end == IterationEnd::kNotANumber) return r;
    break;
  }

  // The ending that discards its last iteration delivers the F, the level,
  // the files and the history of the iteration it keeps, not those of the
  // discarded one.
  const bool exhausted = r.end == IterationEnd::kRetriesExhausted;
  const int kept = exhausted ? s.gen ^ 1 : s.gen;
  // In RCS mode every series has the regional curve, of the model in use.
  r.seriesModels = s.regional  ? std::vector<int>(static_cast<std::size_t>(a.nser), r.model)
                   : exhausted ? s.optionBefore
                               : s.option;
  keepSeries(s, kept, exhausted);
  writeSignalFreeFiles(s);
  r.levelOfLast = s.levelOf[static_cast<std::size_t>(kept)];
  endIterations(s, kept);
  return r;
}

}  // namespace sylvanex
