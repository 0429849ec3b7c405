// Stages 3 and 5 of the engine: running RBAR stabilization of the standard
// and of the signal-free chronology, and the additional spline stabilization
// the user chooses and accepts while looking at the graphs.
#include "engine/stabilize.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "common/fixedfmt.h"
#include "common/text.h"
#include "engine/helpers.h"
#include "engine/iterate.h"
#include "fit/stabilize.h"
#include "stats/rbar.h"

namespace sylvanex {

namespace {

// A line of the running RBAR report: the text, then the value in 5 columns
// from column 38.
std::string rbarLine(std::string_view text, int value) {
  std::string line = " ";
  line += text;
  padTo(line, 37);
  return line + fmtI(value, 5);
}

// How a running RBAR is run: its window, the diagnostic file of its table,
// and whether its windows are reported on the console.
struct RbarRun {
  int window = 51;
  Diagnostic table = Diagnostic::kStandardRbar;
  bool quiet = false;
};

// The running RBAR of `indices` against the chronology in column 0 of the
// tables, with the sample depth of the first pass. The indices are those of
// an iteration (calendar aligned) or of the first pass (series layout).
template <class Indices>
void runRbar(RbarTables& t, const Indices& indices, const Alignment& a, std::span<const int> depth,
             const RbarRun& run, EngineTools& tools) {
  for (int k = 0; k < a.nyr; ++k)
    t.stat(k, kRbarDepth) = static_cast<float>(depth[static_cast<std::size_t>(k)]);
  const std::unique_ptr<TextOut> table = tools.files.create(run.table);
  RunbarOptions options;
  options.wlen = run.window;
  options.overlap = run.window - 1;
  options.work = &tools.work.rbar;
  int segments = 0;
  if constexpr (std::is_same_v<Indices, SeriesColumns>)
    segments = runbar(indices, a.data.iyr, a.nser, t.crn, t.stat, options, table->stream());
  else
    segments = runbarBySeries(indices, a.data.iyr, a.nser, t.crn, t.stat, options, table->stream());
  table->close();
  if (run.quiet) return;
  tools.user.put();
  tools.user.put(rbarLine("Running RBAR window length: ", options.wlen));
  tools.user.put(rbarLine("Running RBAR window overlap: ", options.overlap));
  tools.user.put(rbarLine("Running RBAR segments calculated: ", segments));
}

// The RBAR and the EPS graph of the last runbar. Years without a valid
// window (kNoRbar in the table) have no RBAR and no EPS: they are left out
// of the curves (a gap, NaN to the graph) and of the axis range.
void rbarGraphs(const RbarTables& t, const Alignment& a, int rbarwin, std::string_view title,
                std::string_view constantLegend, EngineTools& tools) {
  Workspace& work = tools.work;
  const Matrix<float>& stat = t.stat;
  constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
  std::span<float> first(work.graphFirst), second(work.graphSecond);
  for (int k = 0; k < a.nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const float r1 = stat(k, kRbar1), r2 = stat(k, kRbar2);
    first[u] = r1 == kNoRbar ? kGap : r1;
    second[u] = r2 == kNoRbar ? kGap : r2;
  }
  const std::string window = windowText(rbarwin);
  const std::string rbarLegend = "Running RBAR (" + window + " Yrs)";
  const std::string epsLegend = " Running EPS (" + window + " Yrs)";
  tools.user.show(
      yearsGraph(first, second, a.nyr, a.ify, {},
                 {"Years", "RBAR", std::string(title), rbarLegend, std::string(constantLegend)}));
  for (int k = 0; k < a.nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const float n = stat(k, kRbarDepth), r1 = stat(k, kRbar1), r2 = stat(k, kRbar2);
    first[u] = r1 == kNoRbar ? kGap : n * r1 / ((1.0f - r1) + n * r1);
    second[u] = r2 == kNoRbar ? kGap : n * r2 / ((1.0f - r2) + n * r2);
  }
  tools.user.show(
      yearsGraph(first, second, a.nyr, a.ify, constantLine(work.graphLine, a.nyr, 0.85f),
                 {"Years", "EPS", std::string(title), epsLegend, "  Constant Sample EPS"}));
}

// One of the two acceptance loops: its stage, whether the attempt has a
// constant added, the option offered first, and its texts.
struct SplineLoop {
  bool standardStage;  // stage 3: graphs only without constant, the log lines, the retry rule
  bool retry;
  int option;
  std::string_view detrendTitle;
  std::string_view compareTitle;
  std::string_view legendA, legendB;
};

// Additional spline stabilization of `stb`, until the user accepts a result
// or chooses none; returns the option accepted.
int splineLoop(std::span<float> stb, const FirstPass& first, const Alignment& a,
               const SplineLoop& t, EngineTools& tools) {
  const bool retry = t.retry;
  int stabopt = t.option;
  Decisions& user = tools.user;
  Workspace& work = tools.work;
  const std::span<const int> depth = first.depth;
  const LeadingYears& lead = first.lead;
  std::span<float> copy(work.stabilizing), scale(work.stabilizingScale), out(work.stabilized);
  const bool graphs = !t.standardStage || !retry;
  for (;;) {
    if (stabopt != 0) {
      std::copy(stb.begin(), stb.end(), copy.begin());
      int wavelength = stabopt;
      reportFit(user, stabopt == 1 ? stabit(copy, scale, out, depth)
                                   : stabit1(copy, scale, out, depth, wavelength));
      // A retry's line is written by its caller, where the dialogue has it.
      if (t.standardStage && !retry) noteStandardStabilization(stabopt, tools.log);
      if (graphs) {
        const std::string legend = stabopt == 1 ? std::string("Age-Dependent Spline")
                                                : "Spline in Yrs:" + fmtI(wavelength, 5);
        user.show(yearsGraph(copy, scale, a.nyr, a.ify, constantLine(work.graphLine, a.nyr, 0.0f),
                             {"Years", "Absolute deviation", std::string(t.detrendTitle),
                              "  Absolute Differences", legend}));
      }
      shiftToMeanOne(out, lead.after(), lead.cnt());
    }
    if (stabopt == 0) return stabopt;
    if (t.standardStage && retry) {
      // A retry keeps the stabilization the user accepted on the attempt
      // without constant (the loop ends only by acceptance, so a stabopt that
      // is not 0 here was accepted), so that the stabilized standard
      // chronology has the same treatment in every attempt.
      std::copy(out.begin(), out.end(), stb.begin());
      return stabopt;
    }

    user.show(yearsGraph(stb, out, a.nyr, a.ify, constantLine(work.graphLine, a.nyr, 1.0f),
                         {"Years", "Indices", std::string(t.compareTitle), std::string(t.legendA),
                          std::string(t.legendB)}));
    const StabilizationAnswer answer = user.acceptStabilization(
        t.standardStage ? StabilizationStage::kStandard : StabilizationStage::kSignalFree);
    if (answer.accepted) {
      std::copy(out.begin(), out.end(), stb.begin());
      return stabopt;
    }
    stabopt = answer.nextOption;
    if (t.standardStage) {
      const std::string stars(55, '*');
      TextOut& log = tools.log;
      log.line("");
      log.line(" " + stars);
      log.line("");
      log.line(" DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO: " + fmtI(stabopt, 5));
      log.line("");
      log.line(" " + stars);
    }
  }
}

}  // namespace

void noteStandardStabilization(int stabopt, TextOut& log) {
  if (stabopt == 0) return;
  log.line("");
  log.line(" DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED");
}

StandardStabilization stabilizeStandard(FirstPass& first, const Alignment& a,
                                        const StabilizationRules& rules, EngineTools& tools) {
  const bool raw = rules.rawMean;
  const bool retry = rules.retry;
  Decisions& user = tools.user;
  if (!retry) {
    user.say();
    user.say(raw ? "Perform raw data indices running rbar calculations"
                 : "Perform standard indices running rbar calculations");
  }
  RbarTables t;
  t.crn.assign(a.nyr, 3, kMissing);
  t.stat.assign(a.nyr, 5, kMissing);
  std::copy(first.rbarInput.begin(), first.rbarInput.end(), t.crn.column(0).begin());
  runRbar(t, first.indices, a, first.depth, {rules.rbarwin, Diagnostic::kStandardRbar, retry},
          tools);
  if (!retry)
    rbarGraphs(t, a, rules.rbarwin,
               raw ? "Raw Data Indices Running Average Correlations"
                   : "Standard Indices Running Average Correlations",
               " Constant Sample RBAR", tools);

  const std::span<const float> constant = t.crn.column(2);
  std::vector<float> stb(constant.begin(), constant.end());
  const LeadingYears& lead = first.lead;
  shiftToMeanOne(first.stdcrn.column(0), lead.after(), lead.cnt());
  shiftToMeanOne(stb, lead.after(), lead.cnt());
  if (!retry)
    user.show(yearsGraph(first.stdcrn.column(0), stb, a.nyr, a.ify, {},
                         {"Years", "Indices",
                          raw ? "Original Vs. Running RBAR Stabilized Raw Data Indices"
                              : "Original Vs. Running RBAR Stabilized Standard Indices",
                          raw ? "Original RAW Chronology" : "Original STD Chronology",
                          raw ? "Stable RAW Chronology" : "Stable STD Chronology"}));

  // "Stablized" (sic) in the legends: the program's own spelling, kept as it is.
  const int option =
      splineLoop(stb, first, a,
                 {true, retry, rules.option, "Spline Detrending of Running RBAR Stabilized Indices",
                  raw ? "RBAR Only Vs. Detrended RBAR Stabilized Raw Data Indices"
                      : "RBAR Only Vs. Detrended RBAR Stabilized Standard Indices",
                  raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized STD Crn",
                  raw ? "DETR Stablized RAW Crn" : "DETR Stablized STD Crn"},
                 tools);
  return {std::move(stb), std::move(t), option};
}

SignalFreeStabilization stabilizeSignalFree(std::span<float> ssf, const IterationResult& it,
                                            const FirstPass& first, const Alignment& a,
                                            const StabilizationRules& rules, EngineTools& tools) {
  const bool raw = rules.rawMean;
  Decisions& user = tools.user;
  user.say();
  user.say("Perform signal free indices running rbar calculations");
  SignalFreeStabilization r;
  r.rbar.crn.assign(a.nyr, 3, kMissing);
  r.rbar.stat.assign(a.nyr, 5, kMissing);
  std::copy(ssf.begin(), ssf.end(), r.rbar.crn.column(0).begin());
  runRbar(r.rbar, it.indices, a, first.depth,
          {rules.rbarwin, Diagnostic::kSignalFreeRbar, rules.retry}, tools);
  rbarGraphs(r.rbar, a, rules.rbarwin, "Signal Free Indices Running Correlations",
             "Constant Sample RBAR", tools);

  std::span<float> constant = r.rbar.crn.column(2);
  floorAtZero(constant);
  r.stabilized.assign(constant.begin(), constant.end());
  std::span<float> stb(r.stabilized);
  // Back to the level of the last chronology of the iterations.
  const float shift = it.levelOfLast - meanOf(stb);
  for (float& v : stb) v += shift;
  floorAtZero(stb);
  const LeadingYears& lead = first.lead;
  shiftToMeanOne(ssf, lead.after(), lead.cnt());
  shiftToMeanOne(stb, lead.after(), lead.cnt());
  user.show(
      yearsGraph(ssf, stb, a.nyr, a.ify, {},
                 {"Years", "Indices", "Original vs. Running RBAR Stabilized Signal Free Indices",
                  raw ? "Orig Mean-Adjust RAW" : "Orig Signal Free STD",
                  raw ? "Stab Mean-Adjust RAW" : "Stab Signal Free STD"}));

  // "Stablized" (sic), as in the standard stage.
  r.option = splineLoop(
      stb, first, a,
      {false, rules.retry, rules.option, "Spline Detrending of RBAR Stabilized Signal Free Indices",
       "RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices",
       raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized SSF Crn",
       raw ? "DETR Stablized RAW Crn" : "DETR Stablized SSF Crn"},
      tools);
  return r;
}

}  // namespace sylvanex
