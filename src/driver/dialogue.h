// The option dialogue: the questions asked before the engine runs on a data
// set, their checks and defaults (the log's echo lines are the entry's,
// engine/sequence.h). Every question that offers "/" stops the run there
// (ExitStatus::kUserStop).
#pragma once

#include "common/console.h"
#include "driver/options.h"
#include "engine/decisions.h"
#include "input/pithy.h"

namespace sylvanex {

// Where a data set stands in the run when its curve fit is asked.
struct DialoguePass {
  int nser = 0;          // number of series of the data set
  int medianLength = 0;  // MED of the segment length statistics (option 9)
  std::string dfile;     // data file name (pith offset question)
};

// Index question (the first pass of the run's first data set only): sets
// settings.residuals and settings.powerTransform.
void askIndexType(Console& con, RunSettings& settings, bool firstPassOfTheRun);

// Radial growth question (every pass; its long form on the first pass of
// the run): sets settings.removeRadialGrowth.
void askRadialGrowth(Console& con, RunSettings& settings, bool firstPassOfTheRun);

// The curve fit menu (unless the previous data set asked for "same way")
// and its follow-ups, and the RCS dialogue with the pith offset file (into
// options.pith and settings.pith): kTheRest; the RCS menu after a different
// RCS detrending was asked for: kRunAtOnce (the echo, mean, RBAR,
// stabilization and convergence answers stay), or "x" there: kStartOver.
CurveFitNext askCurveFit(Console& con, RunOptions& options, RunSettings& settings,
                         const DialoguePass& pass);
// The mean, RBAR window and stabilization questions (first data set only).
void askChronology(Console& con, RunSettings& settings, bool firstDataSet);
// The convergence criterion: 0.0001, or the answer to the question of the
// first data set.
void askConvergence(Console& con, RunSettings& settings, bool firstDataSet);

// "Want to try a different curve fit option? y/<n>": true for yes.
bool askRedo(Console& con);
// "Detrend the next data set in the same way?": sets options.sameWay.
void askSameWay(Console& con, RunOptions& options);
// After a data set (and before a redo): the end question's answer comes
// back and the stabilization option returns to the age-dependent spline.
void restoreCarriedDefaults(const RunOptions& options, RunSettings& settings);

}  // namespace sylvanex
