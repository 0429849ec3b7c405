// Stages 3 and 5 of the engine: running RBAR stabilization of the standard
// and of the signal-free chronology, and the additional spline stabilization
// the user chooses and accepts while looking at the graphs.
#include "fit/stabilize.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "engine/stages.h"
#include "plot/graphs.h"
#include "stats/rbar.h"

namespace sylvanex {

namespace {

// A menu line: the text from column 2 and its marker from column 39.
std::string menuLine(std::string_view text, std::string_view marker) {
  return Console::markedText(text, 39, marker);
}

// The running RBAR of rwork against the chronology in rbarcrn column 0,
// its table written to stem + suffix.
void runRbar(Run& run, std::string_view suffix, bool quiet) {
  EngineResults& r = run.r;
  for (int k = 0; k < run.nyr; ++k)
    r.rbarstat(k, kRbarDepth) = static_cast<float>(r.depth[static_cast<std::size_t>(k)]);
  OutputFile table(run.stem + std::string(suffix));
  RunbarOptions options;
  options.wlen = run.s.rbarwin;
  options.overlap = run.s.rbarwin - 1;
  options.quiet = quiet;
  runbar(run.data.rwork, run.data.iyr, run.nser, r.rbarcrn, r.rbarstat, options, table.stream(),
         run.con);
  table.close();
}

// The RBAR and the EPS graph of the last runbar.
void rbarGraphs(Run& run, std::string_view title, std::string_view constantLegend) {
  EngineState::Impl& st = run.st;
  const Matrix<float>& stat = run.r.rbarstat;
  for (int k = 0; k < run.nyr; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const float n = stat(k, kRbarDepth), r1 = stat(k, kRbar1), r2 = stat(k, kRbar2);
    // Without a valid window there is no EPS either, as the table says.
    st.work1[u] = r1 == kNoRbar ? kNoRbar : n * r1 / ((1.0f - r1) + n * r1);
    st.work2[u] = r2 == kNoRbar ? kNoRbar : n * r2 / ((1.0f - r2) + n * r2);
  }
  const std::string window = windowText(run.s.rbarwin);
  const std::string rbarLegend = "Running RBAR (" + window + " Yrs)";
  const std::string epsLegend = " Running EPS (" + window + " Yrs)";
  plot1(run.plots, stat.column(kRbar1), stat.column(kRbar2), run.nyr, run.ify, {},
        {"Years", "RBAR", title, rbarLegend, constantLegend});
  plot1(run.plots, st.work1, st.work2, run.nyr, run.ify, constantLine(st.work3, run.nyr, 0.85f),
        {"Years", "EPS", title, epsLegend, "  Constant Sample EPS"});
}

// The menu of additional spline stabilization; returns the accepted option.
int stabilizationMenu(Console& con) {
  for (;;) {
    con.say();
    con.say("Additional spline variance stabilization?");
    con.say(menuLine("No additional spline stabilization", "<0>"));
    con.say(menuLine("Age-dependent spline stabilization", " 1"));
    con.say(menuLine("Smoothing spline (percent N cutoff)", "<-9"));
    const std::string answer =
        con.askWithDefault(menuLine("Smoothing spline (fixed Yrs cutoff)", ">+9"), "0", 10);
    if (answer.front() == '/') throw FatalStop({}, ExitStatus::kUserStop);
    const std::optional<long long> value = answerToInt(answer);
    if (!value) continue;
    if (admissibleStabilization(*value)) return static_cast<int>(*value);
  }
}

// The texts and rules of one of the two acceptance loops.
struct LoopTexts {
  bool standardStage;  // stage 3: graphs only without constant, the log lines, the retry rule
  std::string_view detrendTitle;
  std::string_view compareTitle;
  std::string_view legendA, legendB;
  std::string_view again;  // the text after an answer that is neither yes nor no
};

// Additional spline stabilization of stbcrn column `col`, until the user
// accepts a result or chooses none.
void splineLoop(Run& run, int col, const LoopTexts& t) {
  EngineState::Impl& st = run.st;
  EngineSettings& s = run.s;
  Console& con = run.con;
  std::span<float> stb = run.r.stbcrn.column(col);
  std::span<float> copy(st.work1), scale(st.work2), out(st.work3);
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;
  const bool graphs = !t.standardStage || s.ntry == 0;
  for (;;) {
    if (s.stabopt != 0) {
      std::copy(stb.begin(), stb.end(), copy.begin());
      int wavelength = s.stabopt;
      if (s.stabopt == 1)
        stabit(con, copy, scale, out, run.r.depth);
      else
        stabit1(con, copy, scale, out, run.r.depth, wavelength);
      if (t.standardStage) {
        run.log.line("");
        run.log.line(" DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED");
      }
      if (graphs) {
        const std::string legend = s.stabopt == 1 ? std::string("Age-Dependent Spline")
                                                  : "Spline in Yrs:" + fmtI(wavelength, 5);
        plot1(run.plots, copy, scale, run.nyr, run.ify, constantLine(st.series, run.nyr, 0.0f),
              {"Years", "Indices", t.detrendTitle, "  Absolute Differences", legend});
      }
      shiftToMeanOne(out, after, run.cnt);
    }
    if (s.stabopt == 0) return;
    if (t.standardStage && s.ntry != 0) {
      // A retry keeps the stabilization the user accepted on the call without
      // constant (the loop ends only by acceptance, so a stabopt that is not 0
      // here was accepted), so that the stabilized standard chronology has the
      // same treatment on every call.
      std::copy(out.begin(), out.end(), stb.begin());
      return;
    }

    plot1(run.plots, stb, out, run.nyr, run.ify, constantLine(st.series, run.nyr, 1.0f),
          {"Years", "Indices", t.compareTitle, t.legendA, t.legendB});
    for (;;) {
      const char c = Console::first(con.ask("Happy with this spline stabilization? <Y>/N"));
      if (c == 'Y' || c == 'y' || c == ' ') {
        std::copy(out.begin(), out.end(), stb.begin());
        return;
      }
      if (c == 'N' || c == 'n') break;
      con.say();
      con.say(t.again);
    }
    s.stabopt = stabilizationMenu(con);
    if (t.standardStage) {
      const std::string stars(55, '*');
      run.log.line("");
      run.log.line(" " + stars);
      run.log.line("");
      run.log.line(" DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO: " + fmtI(s.stabopt, 5));
      run.log.line("");
      run.log.line(" " + stars);
    }
  }
}

}  // namespace

void stabilizeStandard(Run& run) {
  EngineResults& r = run.r;
  const bool raw = run.rawMean();
  const bool first = run.s.ntry == 0;
  if (first) {
    run.con.say();
    run.con.say(raw ? "Perform raw data indices running rbar calculations"
                    : "Perform standard indices running rbar calculations");
  }
  runRbar(run, raw ? "_Raw_RBAR.txt" : "_Std_RBAR.txt", !first);
  if (first)
    rbarGraphs(run,
               raw ? "Raw Data Indices Running Average Correlations"
                   : "Standard Indices Running Average Correlations",
               " Constant Sample RBAR");

  std::span<float> stb = r.stbcrn.column(0);
  std::span<const float> constant = r.rbarcrn.column(2);
  std::copy(constant.begin(), constant.end(), stb.begin());
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;
  shiftToMeanOne(r.stdcrn.column(0), after, run.cnt);
  shiftToMeanOne(stb, after, run.cnt);
  if (first)
    plot1(run.plots, r.stdcrn.column(0), stb, run.nyr, run.ify, {},
          {"Years", "Indices",
           raw ? "Original Vs. Running RBAR Stabilized Raw Data Indices"
               : "Original Vs. Running RBAR Stabilized Standard Indices",
           raw ? "Original RAW Chronology" : "Original STD Chronology",
           raw ? "Stable RAW Chronology" : "Stable STD Chronology"});

  splineLoop(run, 0,
             {true, "Spline Detrending of Running RBAR Stabilized Indices",
              raw ? "RBAR Only Vs. Detrended RBAR Stabilized Raw Data Indices"
                  : "RBAR Only Vs. Detrended RBAR Stabilized Standard Indices",
              raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized STD Crn",
              raw ? "DETR Stablized RAW Crn" : "DETR Stablized STD Crn",
              "Y or <RET> for Yes or N for No, okay?"});
}

void stabilizeSignalFree(Run& run) {
  EngineResults& r = run.r;
  const bool raw = run.rawMean();
  run.con.say();
  run.con.say("Perform signal free indices running rbar calculations");
  runRbar(run, "_Ssf_RBAR.txt", run.endNtry != 0);
  rbarGraphs(run, "Signal Free Indices Running Correlations", "Constant Sample RBAR");

  std::span<float> constant = r.rbarcrn.column(2);
  std::span<float> stb = r.stbcrn.column(1);
  floorAtZero(constant);
  std::copy(constant.begin(), constant.end(), stb.begin());
  // Back to the level of the last chronology of the iterations.
  const float shift = run.mC - meanOf(stb);
  for (float& v : stb) v += shift;
  floorAtZero(stb);
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;
  shiftToMeanOne(r.ssfcrn.column(0), after, run.cnt);
  shiftToMeanOne(stb, after, run.cnt);
  plot1(run.plots, r.ssfcrn.column(0), stb, run.nyr, run.ify, {},
        {"Years", "Indices", "Original vs. Running RBAR Stabilized Signal Free Indices",
         raw ? "Orig Mean-Adjust RAW" : "Orig Signal Free STD",
         raw ? "Stab Mean-Adjust RAW" : "Stab Signal Free STD"});

  splineLoop(run, 1,
             {false, "Spline Detrending of RBAR Stabilized Signal Free Indices",
              "RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices",
              raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized SSF Crn",
              raw ? "DETR Stablized RAW Crn" : "DETR Stablized SSF Crn",
              "Y or <RET> for Yes or N for no, okay?"});
}

}  // namespace sylvanex
