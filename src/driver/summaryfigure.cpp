#include "driver/summaryfigure.h"

#include <cstddef>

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
  return std::to_string(n) + " yrs";
}

std::string stabilization(int stabopt) {
  if (stabopt == 0) return "no spline stabilization";
  if (stabopt == 1) return "age-dependent spline stabilization";
  if (stabopt <= -10) return "spline stabilization of " + std::to_string(-stabopt) + "%";
  return years(stabopt) + " spline stabilization";
}

}  // namespace

std::vector<std::string> optionsLines(const RunSettings& o, int fitopt, int stabopt) {
  const std::string indices = !o.residuals       ? "Ratios"
                              : o.powerTransform ? "Power-transformed residuals"
                                                 : "Residuals";
  const std::string fit =
      (o.rcs ? "regional curve: " : "curve of each series: ") + modelInWords(o, fitopt);
  std::string rest =
      o.meanopt == MeanMethod::kArithmetic ? "Arithmetic mean" : "Tukey biweight mean";
  rest += o.rbarwin != 0 ? ", running RBAR over " + years(o.rbarwin) + ", " + stabilization(stabopt)
                         : ", no running RBAR";
  return {indices + "; " + fit, rest};
}

SummaryOfRun::SummaryOfRun(const DataSet& data, const RunSettings& settings,
                           const EngineResults& results, int fitopt) {
  const int nyr = data.nyr();
  const auto n = static_cast<std::size_t>(nyr);
  std::span<const float> chronology = results.ssfcrn.column(0).first(n);

  smooth.resize(n);
  bool solved = false;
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
    eps.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n));
  }

  figure.title = data.dfile + ": " + std::to_string(data.nser) + " series, " +
                 std::to_string(data.ify()) + "-" + std::to_string(data.ily());
  figure.options = optionsLines(settings, fitopt, results.stabilization);
  figure.firstYear = data.ify();
  figure.chronology = chronology;
  figure.chronologyLegend = fitopt == kFitRawAverage ? "Mean-adjusted raw data chronology (AdjCrn)"
                                                     : "Signal-free chronology (SsfCrn)";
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
  saveSummary(context.plots.canvas, summary.figure, run.data.stem);
}

}  // namespace sylvanex
