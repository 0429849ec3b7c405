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

// The running RBAR of `indices` against the chronology in column 0 of the
// tables, its table written to the diagnostic file `which`, and unless quiet
// the report of its windows on the console. The indices are those of an
// iteration (calendar aligned) or of the first pass (series layout).
template <class Indices>
void runRbar(RbarTables& t, const Indices& indices, std::span<const int> depth, const Alignment& a,
             int rbarwin, DiagnosticFiles& files, Diagnostic which, bool quiet, Workspace& work,
             Decisions& user) {
  for (int k = 0; k < a.nyr; ++k)
    t.stat(k, kRbarDepth) = static_cast<float>(depth[static_cast<std::size_t>(k)]);
  const std::unique_ptr<TextOut> table = files.create(which);
  RunbarOptions options;
  options.wlen = rbarwin;
  options.overlap = rbarwin - 1;
  options.work = &work.rbar;
  int segments = 0;
  if constexpr (std::is_same_v<Indices, SeriesColumns>)
    segments = runbar(indices, a.data.iyr, a.nser, t.crn, t.stat, options, table->stream());
  else
    segments = runbarBySeries(indices, a.data.iyr, a.nser, t.crn, t.stat, options, table->stream());
  table->close();
  if (quiet) return;
  user.put();
  user.put(rbarLine("Running RBAR window length: ", options.wlen));
  user.put(rbarLine("Running RBAR window overlap: ", options.overlap));
  user.put(rbarLine("Running RBAR segments calculated: ", segments));
}

// The RBAR and the EPS graph of the last runbar. Years without a valid
// window (kNoRbar in the table) have no RBAR and no EPS: they are left out
// of the curves (a gap, NaN to the graph) and of the axis range.
void rbarGraphs(const RbarTables& t, const Alignment& a, int rbarwin, std::string_view title,
                std::string_view constantLegend, Workspace& work, Decisions& user) {
  const Matrix<float>& stat = t.stat;
  constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
  std::span<float> first(work.work1), second(work.work2);
  for (int k = 0; k < a.nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const float r1 = stat(k, kRbar1), r2 = stat(k, kRbar2);
    first[u] = r1 == kNoRbar ? kGap : r1;
    second[u] = r2 == kNoRbar ? kGap : r2;
  }
  const std::string window = windowText(rbarwin);
  const std::string rbarLegend = "Running RBAR (" + window + " Yrs)";
  const std::string epsLegend = " Running EPS (" + window + " Yrs)";
  user.show(
      yearsGraph(first, second, a.nyr, a.ify, {},
                 {"Years", "RBAR", std::string(title), rbarLegend, std::string(constantLegend)}));
  for (int k = 0; k < a.nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const float n = stat(k, kRbarDepth), r1 = stat(k, kRbar1), r2 = stat(k, kRbar2);
    first[u] = r1 == kNoRbar ? kGap : n * r1 / ((1.0f - r1) + n * r1);
    second[u] = r2 == kNoRbar ? kGap : n * r2 / ((1.0f - r2) + n * r2);
  }
  user.show(yearsGraph(first, second, a.nyr, a.ify, constantLine(work.work3, a.nyr, 0.85f),
                       {"Years", "EPS", std::string(title), epsLegend, "  Constant Sample EPS"}));
}

// The texts and rules of one of the two acceptance loops.
struct LoopTexts {
  bool standardStage;  // stage 3: graphs only without constant, the log lines, the retry rule
  std::string_view detrendTitle;
  std::string_view compareTitle;
  std::string_view legendA, legendB;
};

// Additional spline stabilization of `stb`, until the user accepts a result
// or chooses none. `retry`: the attempt has a constant added.
void splineLoop(std::span<float> stb, std::span<const int> depth, const LeadingYears& lead,
                const Alignment& a, bool retry, int& stabopt, const LoopTexts& t, Workspace& work,
                EngineIo& io) {
  Decisions& user = io.decisions;
  std::span<float> copy(work.work1), scale(work.work2), out(work.work3);
  const bool graphs = !t.standardStage || !retry;
  for (;;) {
    if (stabopt != 0) {
      std::copy(stb.begin(), stb.end(), copy.begin());
      int wavelength = stabopt;
      reportFit(user, stabopt == 1 ? stabit(copy, scale, out, depth)
                                   : stabit1(copy, scale, out, depth, wavelength));
      // A retry's line is written by its caller, where the dialogue has it.
      if (t.standardStage && !retry) noteStandardStabilization(stabopt, io.log);
      if (graphs) {
        const std::string legend = stabopt == 1 ? std::string("Age-Dependent Spline")
                                                : "Spline in Yrs:" + fmtI(wavelength, 5);
        user.show(yearsGraph(
            copy, scale, a.nyr, a.ify, constantLine(work.line, a.nyr, 0.0f),
            {"Years", "Indices", std::string(t.detrendTitle), "  Absolute Differences", legend}));
      }
      shiftToMeanOne(out, lead.after(), lead.cnt());
    }
    if (stabopt == 0) return;
    if (t.standardStage && retry) {
      // A retry keeps the stabilization the user accepted on the attempt
      // without constant (the loop ends only by acceptance, so a stabopt that
      // is not 0 here was accepted), so that the stabilized standard
      // chronology has the same treatment in every attempt.
      std::copy(out.begin(), out.end(), stb.begin());
      return;
    }

    user.show(yearsGraph(stb, out, a.nyr, a.ify, constantLine(work.line, a.nyr, 1.0f),
                         {"Years", "Indices", std::string(t.compareTitle), std::string(t.legendA),
                          std::string(t.legendB)}));
    const StabilizationAnswer answer = user.acceptStabilization(
        t.standardStage ? StabilizationStage::kStandard : StabilizationStage::kSignalFree);
    if (answer.accepted) {
      std::copy(out.begin(), out.end(), stb.begin());
      return;
    }
    stabopt = answer.nextOption;
    if (t.standardStage) {
      const std::string stars(55, '*');
      io.log.line("");
      io.log.line(" " + stars);
      io.log.line("");
      io.log.line(" DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO: " + fmtI(stabopt, 5));
      io.log.line("");
      io.log.line(" " + stars);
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
                                        const AttemptRules& rules, bool rawMean, int rbarwin,
                                        int& stabopt, Workspace& work, DiagnosticFiles& files,
                                        EngineIo& io) {
  const bool raw = rawMean;
  const bool retry = !rules.showsFirstStages;
  if (!retry) {
    io.decisions.say();
    io.decisions.say(raw ? "Perform raw data indices running rbar calculations"
                         : "Perform standard indices running rbar calculations");
  }
  RbarTables t;
  t.crn.assign(a.nyr, 3, kMissing);
  t.stat.assign(a.nyr, 5, kMissing);
  std::copy(first.rbarInput.begin(), first.rbarInput.end(), t.crn.column(0).begin());
  runRbar(t, first.indices, first.depth, a, rbarwin, files, Diagnostic::kStandardRbar, retry, work,
          io.decisions);
  if (!retry)
    rbarGraphs(t, a, rbarwin,
               raw ? "Raw Data Indices Running Average Correlations"
                   : "Standard Indices Running Average Correlations",
               " Constant Sample RBAR", work, io.decisions);

  const std::span<const float> constant = t.crn.column(2);
  std::vector<float> stb(constant.begin(), constant.end());
  const LeadingYears& lead = first.lead;
  shiftToMeanOne(first.stdcrn.column(0), lead.after(), lead.cnt());
  shiftToMeanOne(stb, lead.after(), lead.cnt());
  if (!retry)
    io.decisions.show(yearsGraph(first.stdcrn.column(0), stb, a.nyr, a.ify, {},
                                 {"Years", "Indices",
                                  raw ? "Original Vs. Running RBAR Stabilized Raw Data Indices"
                                      : "Original Vs. Running RBAR Stabilized Standard Indices",
                                  raw ? "Original RAW Chronology" : "Original STD Chronology",
                                  raw ? "Stable RAW Chronology" : "Stable STD Chronology"}));

  // "Stablized" (sic) in the legends: the program's own spelling, kept as it is.
  splineLoop(stb, first.depth, lead, a, retry, stabopt,
             {true, "Spline Detrending of Running RBAR Stabilized Indices",
              raw ? "RBAR Only Vs. Detrended RBAR Stabilized Raw Data Indices"
                  : "RBAR Only Vs. Detrended RBAR Stabilized Standard Indices",
              raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized STD Crn",
              raw ? "DETR Stablized RAW Crn" : "DETR Stablized STD Crn"},
             work, io);
  return {std::move(stb), std::move(t)};
}

SignalFreeStabilization stabilizeSignalFree(std::span<float> ssf, float levelOfLast,
                                            const SeriesColumns& indices, const FirstPass& first,
                                            const Alignment& a, bool quiet, bool rawMean,
                                            int rbarwin, int& stabopt, Workspace& work,
                                            DiagnosticFiles& files, EngineIo& io) {
  const bool raw = rawMean;
  io.decisions.say();
  io.decisions.say("Perform signal free indices running rbar calculations");
  SignalFreeStabilization r;
  r.rbar.crn.assign(a.nyr, 3, kMissing);
  r.rbar.stat.assign(a.nyr, 5, kMissing);
  std::copy(ssf.begin(), ssf.end(), r.rbar.crn.column(0).begin());
  runRbar(r.rbar, indices, first.depth, a, rbarwin, files, Diagnostic::kSignalFreeRbar, quiet, work,
          io.decisions);
  rbarGraphs(r.rbar, a, rbarwin, "Signal Free Indices Running Correlations", "Constant Sample RBAR",
             work, io.decisions);

  std::span<float> constant = r.rbar.crn.column(2);
  floorAtZero(constant);
  r.stabilized.assign(constant.begin(), constant.end());
  std::span<float> stb(r.stabilized);
  // Back to the level of the last chronology of the iterations.
  const float shift = levelOfLast - meanOf(stb);
  for (float& v : stb) v += shift;
  floorAtZero(stb);
  const LeadingYears& lead = first.lead;
  shiftToMeanOne(ssf, lead.after(), lead.cnt());
  shiftToMeanOne(stb, lead.after(), lead.cnt());
  io.decisions.show(
      yearsGraph(ssf, stb, a.nyr, a.ify, {},
                 {"Years", "Indices", "Original vs. Running RBAR Stabilized Signal Free Indices",
                  raw ? "Orig Mean-Adjust RAW" : "Orig Signal Free STD",
                  raw ? "Stab Mean-Adjust RAW" : "Stab Signal Free STD"}));

  // "Stablized" (sic), as in the standard stage.
  splineLoop(stb, first.depth, lead, a, quiet, stabopt,
             {false, "Spline Detrending of RBAR Stabilized Signal Free Indices",
              "RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices",
              raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized SSF Crn",
              raw ? "DETR Stablized RAW Crn" : "DETR Stablized SSF Crn"},
             work, io);
  return r;
}

}  // namespace sylvanex
