/*
 * Builds the summary figure of a finished run. deliveredChronology picks the chronology column the
 * run delivers, and summaryChoices turns the settings and results into the words the figure
 * states. SummaryOfRun gathers that chronology, its smoothing spline, sample depth and running EPS
 * into a figure whose spans point into its own vectors and into the results, so the results must
 * outlive it. writeSummaryFigure builds one SummaryOfRun, tells the user the spline's report, then
 * saves the figure.
 */
#include "driver/summaryfigure.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "common/parallel.h"
#include "driver/consoledecisions.h"
#include "engine/fitoptions.h"
#include "engine/helpers.h"
#include "engine/run.h"
#include "fit/fitcodes.h"
#include "fit/spline.h"
#include "plot/summary.h"
#include "stats/rbar.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

std::string years(int n) {
  return std::to_string(n) + " years";
}

// The spline stabilization after the running RBAR; empty for none.
std::string stabilization(int stabopt) {
  // Worked cases: 1 gives "age-dependent spline stabilization", -25 gives "spline stabilization of
  // 25 %", 50 gives "50 years spline stabilization".
  if (stabopt == 0) return "";
  if (stabopt == 1) return "age-dependent spline stabilization";
  if (stabopt <= -10) return "spline stabilization of " + std::to_string(-stabopt) + " %";
  return years(stabopt) + " spline stabilization";
}

}  // namespace

DeliveredChronology deliveredChronology(const EngineResults& results, int nyr, int fitopt) {
  // A negative year count is clamped to 0, so first(n) takes no values instead of receiving a huge
  // size from the conversion.
  const auto n = static_cast<std::size_t>(std::max(nyr, 0));
  // A final detrending puts the delivered chronology in column 1 of stbcrn; otherwise column 0 of
  // ssfcrn is delivered, named after the fit option.
  if (results.finalDetrendingYears > 0)
    return {results.stbcrn.column(1).first(n),
            "Signal-free chronology, finally detrended (SsfStb)"};
  return {results.ssfcrn.column(0).first(n), fitopt == kFitRawAverage
                                                 ? "Mean-adjusted raw data chronology (AdjCrn)"
                                                 : "Signal-free chronology (SsfCrn)"};
}

SummaryChoices summaryChoices(const RunSettings& o, const EngineResults& results, int fitopt,
                              int nser) {
  SummaryChoices c;
  c.regional = o.rcs;
  c.curve = modelInWords(o, fitopt);
  c.series = nser;
  // Counted only in RCS mode with offsets given: series whose offset is above zero, since an
  // offset of 0 means the series starts at the pith.
  if (o.rcs && !o.pith.empty())
    c.pithSeries = static_cast<int>(std::count_if(o.pith.offsets.begin(), o.pith.offsets.end(),
                                                  [](int offset) { return offset > 0; }));
  // Power transformation only changes the words for residuals; ratios ignore it.
  c.indices = !o.residuals       ? "ratios to the curves"
              : o.powerTransform ? "residuals of power-transformed ring widths"
                                 : "residuals from the curves";
  c.radialRemoved = o.removeRadialGrowth;
  c.constant = results.constant;
  c.mean = o.meanopt == MeanMethod::kArithmetic ? "arithmetic mean" : "Tukey biweight mean";
  c.rbarWindow = o.rbarwin;
  c.stabilization = stabilization(results.stabilization);
  c.finalDetrending = results.finalDetrendingYears;
  c.iterations = results.niter;
  c.converged = results.converged;
  c.tolerance = o.convtol;
  return c;
}

SummaryOfRun::SummaryOfRun(const DataSet& data, const RunSettings& settings,
                           const EngineResults& results, int fitopt) {
  const int nyr = data.nyr();
  const auto n = static_cast<std::size_t>(nyr);
  const DeliveredChronology delivered = deliveredChronology(results, nyr, fitopt);
  std::span<const float> chronology = delivered.values;

  smooth.resize(n);
  bool solved = false;
  // The spline is tried only with at least kFewestForSpline years; when it is skipped or unsolved,
  // smooth is emptied so the figure draws no smooth curve.
  if (nyr >= kFewestForSpline) {
    const SplineResult spline = spline1(chronology, smooth, kSummarySplineYears);
    noteSpline(spline, splineReport);
    solved = spline.solved;
  }
  if (!solved) smooth.clear();

  // The running EPS of the signal-free chronology's RBAR table.
  if (settings.rbarwin != 0) {
    const Matrix<float> table = epsTable(results.rbarstat);
    const std::span<const float> first = table.column(0);
    // Copies the first n values of column 0, so the EPS table must hold at least nyr rows.
    eps.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n));
  }

  figure.title = data.dfile + ": " + std::to_string(data.nser) + " series, " +
                 std::to_string(data.ify()) + "-" + std::to_string(data.ily());
  figure.choices = summaryChoices(settings, results, fitopt, data.nser);
  figure.firstYear = data.ify();
  figure.chronology = chronology;
  figure.chronologyLegend = delivered.legend;
  // Set only after smooth has its final size, because the span views this member's storage; this
  // is why copying is deleted.
  figure.smooth = smooth;
  figure.splineYears = kSummarySplineYears;
  figure.depth = std::span<const int>(results.depth).first(n);
  figure.eps = eps;
  figure.rbarWindow = settings.rbarwin;
}

void writeSummaryFigure(DriverContext& context, const DataSetRun& run) {
  const SummaryOfRun summary(run.data, run.settings, run.results, run.settings.fitopt);
  ConsoleDecisions user(context.con, context.plots);
  reportFit(user, summary.splineReport);
  // The run's threads compress the PNG.
  std::optional<UseThreadPool> threads;
  // The pool is in use only while this optional lives, that is, for saveSummary; without a pool
  // the PNG is compressed without it.
  if (context.pool != nullptr) threads.emplace(*context.pool);
  saveSummary(context.plots.canvas, summary.figure, run.data.stem);
}

}  // namespace sylvanex
