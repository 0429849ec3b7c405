#include "driver/summaryfigure.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "common/fieldread.h"
#include "driver/consoledecisions.h"
#include "engine/fitoptions.h"
#include "engine/helpers.h"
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

std::vector<float> epsFromRbarTable(const std::string& fileName, int ify, int nyr) {
  std::ifstream in(fileName);
  if (!in) return {};
  std::vector<float> eps(static_cast<std::size_t>(std::max(nyr, 0)),
                         std::numeric_limits<float>::quiet_NaN());
  std::string line;
  std::getline(in, line);  // the column names
  // " YEAR     NC   RBAR1    EPS1 ...": the year in columns 1-5, EPS1 in
  // columns 21-28.
  while (std::getline(in, line)) {
    const std::optional<long long> year = readIntField(fieldAt(line, 1, 5));
    const std::optional<double> value = readRealField(fieldAt(line, 21, 8), 3);
    if (!year || !value || static_cast<float>(*value) == kNoRbar) continue;
    const long long k = *year - ify;
    if (k >= 0 && k < nyr) eps[static_cast<std::size_t>(k)] = static_cast<float>(*value);
  }
  return eps;
}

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

void writeSummaryFigure(DriverContext& context, const EngineResults& results, int fitoptsave) {
  const DataSet& data = context.data;
  const RunSettings& o = context.options.settings;
  const int nyr = data.nyr();
  const auto n = static_cast<std::size_t>(nyr);
  std::span<const float> chronology = results.ssfcrn.column(0).first(n);

  std::vector<float> smooth(n);
  bool solved = false;
  if (nyr >= kFewestForSpline) {
    const SplineResult spline = spline1(chronology, smooth, kSummarySplineYears);
    FitReport report;
    noteSpline(spline, report);
    ConsoleDecisions user(context.con, context.plots);
    reportFit(user, report);
    solved = spline.solved;
  }
  if (!solved) smooth.clear();

  const std::vector<float> eps =
      o.rbarwin != 0 ? epsFromRbarTable(data.stem + "_Ssf_RBAR.txt", data.ify(), nyr)
                     : std::vector<float>{};

  SummaryFigure figure;
  figure.title = data.dfile + ": " + std::to_string(data.nser) + " series, " +
                 std::to_string(data.ify()) + "-" + std::to_string(data.ily());
  figure.options = optionsLines(o, fitoptsave, results.stabilization);
  figure.firstYear = data.ify();
  figure.chronology = chronology;
  figure.chronologyLegend = fitoptsave == kFitRawAverage
                                ? "Mean-adjusted raw data chronology (AdjCrn)"
                                : "Signal-free chronology (SsfCrn)";
  figure.smooth = smooth;
  figure.splineYears = kSummarySplineYears;
  figure.depth = std::span<const int>(results.depth).first(n);
  figure.eps = eps;
  figure.rbarWindow = o.rbarwin;
  saveSummary(context.plots.canvas, figure, data.stem);
}

}  // namespace sylvanex
