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
#include "engine/standardize.h"
#include "engine/workspace.h"

namespace sylvanex {

// Running RBAR tables of one chronology.
struct RbarTables {
  Matrix<float> crn;   // NYR x 3: the chronology, its running- and constant-RBAR versions
  Matrix<float> stat;  // NYR x 5: depth, RBAR1, NEFF1, RBAR2, NEFF2
};

// Stage 3: the standard chronology stabilized by running RBAR (and, as the
// user accepts it, a spline). Brings first.stdcrn column 0 to mean 1 over the
// years after the depth-1 run; returns the stabilized standard chronology
// and its RBAR tables. The running RBAR correlates the first pass's indices;
// its table goes to `files`. A retry (an attempt with a constant) asks
// nothing, shows nothing and leaves its line in the log to
// noteStandardStabilization.
struct StandardStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
};
StandardStabilization stabilizeStandard(FirstPass& first, const Alignment& a,
                                        const AttemptRules& rules, bool rawMean, int rbarwin,
                                        int& stabopt, Workspace& work, DiagnosticFiles& files,
                                        EngineIo& io);
// The log line of a spline stabilization of the standard chronology
// (`stabopt` not 0).
void noteStandardStabilization(int stabopt, TextOut& log);

// Stage 5: the signal-free chronology `ssf` (its final level) stabilized by
// running RBAR over `indices` and (as the user accepts it) a spline. Brings
// `ssf` to mean 1 after the depth-1 run; returns the stabilized chronology
// and the RBAR tables. `quiet`: no report of the running RBAR (a retry).
struct SignalFreeStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
};
SignalFreeStabilization stabilizeSignalFree(std::span<float> ssf, float levelOfLast,
                                            const SeriesColumns& indices, const FirstPass& first,
                                            const Alignment& a, bool quiet, bool rawMean,
                                            int rbarwin, int& stabopt, Workspace& work,
                                            DiagnosticFiles& files, EngineIo& io);

}  // namespace sylvanex
