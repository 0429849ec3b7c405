// Stages 3 and 5 of the engine: running RBAR stabilization of the standard
// and of the signal-free chronology, and the additional spline stabilization
// the user chooses and accepts while looking at the graphs.
#pragma once

#include <span>
#include <vector>

#include "common/matrix.h"
#include "common/seriescolumns.h"
#include "engine/alignment.h"
#include "engine/attempt.h"
#include "engine/firstpass.h"
#include "engine/sink.h"
#include "engine/types.h"
#include "engine/workspace.h"

namespace sylvanex {

// Running RBAR tables of one chronology.
struct RbarTables {
  Matrix<float> crn;   // NYR x 3: the chronology, its running- and constant-RBAR versions
  Matrix<float> stat;  // NYR x 5: depth, RBAR1, NEFF1, RBAR2, NEFF2
};

// How a chronology is stabilized.
struct StabilizationRules {
  // A retry (an attempt with a constant): the standard chronology's
  // stabilization asks nothing and shows nothing; the signal-free one's
  // running RBAR is not reported.
  bool retry = false;
  bool rawMean = false;  // the raw data average names the graphs' chronologies
  int rbarwin = 51;      // the running RBAR window
  int option = 1;        // the spline stabilization offered first (stabopt)
};

// Stage 3: the standard chronology stabilized by running RBAR (and, as the
// user accepts it, a spline). Brings first.stdcrn column 0 to mean 1 over the
// years after the depth-1 run; returns the stabilized standard chronology,
// its RBAR tables and the spline stabilization accepted. The running RBAR
// correlates the first pass's indices; its table goes to the diagnostic
// files. A retry asks nothing, shows nothing and leaves its line in the log
// to noteStandardStabilization.
struct StandardStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
  int option = 1;  // the spline stabilization accepted
};
StandardStabilization stabilizeStandard(FirstPass& first, const Alignment& a,
                                        const StabilizationRules& rules, EngineTools& tools);
// The log line of a spline stabilization of the standard chronology
// (`stabopt` not 0).
void noteStandardStabilization(int stabopt, TextOut& log);

// Stage 5: the signal-free chronology `ssf` (its final level) stabilized by
// running RBAR over the indices the iterations hand on and (as the user
// accepts it) a spline, then brought back to the level of the iterations'
// last chronology. Brings `ssf` to mean 1 after the depth-1 run; returns the
// stabilized chronology, the RBAR tables and the spline stabilization
// accepted.
struct SignalFreeStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
  int option = 1;  // the spline stabilization accepted
};
struct IterationResult;
SignalFreeStabilization stabilizeSignalFree(std::span<float> ssf, const IterationResult& it,
                                            const FirstPass& first, const Alignment& a,
                                            const StabilizationRules& rules, EngineTools& tools);

}  // namespace sylvanex
