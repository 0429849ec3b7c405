// The option dialogue: the questions asked before the engine runs on a data
// set, their checks and defaults, and the upper-case echo lines in the log.
// Every question that offers "/" stops the run there (ExitStatus::kUserStop).
#pragma once

#include "common/console.h"
#include "common/textfile.h"
#include "driver/options.h"
#include "input/pithy.h"

namespace sylvanex {

// Where a data set stands in the run when the dialogue is asked.
struct DialoguePass {
  bool firstDataSet = false;  // the first data set of the run (any of its passes)
  bool firstPass = false;     // its first pass (not a redo)
  int nser = 0;               // number of series of the data set
  int medianLength = 0;       // MED of the segment length statistics (option 9)
  std::string dfile;          // data file name (pith offset question)
};

// Index question (first data set only); its log lines are engine/run.h's.
void askIndexType(Console& con, RunOptions& options, const DialoguePass& pass);

// Radial growth question (every pass): sets settings.removeRadialGrowth.
void askRadialGrowth(Console& con, RunOptions& options, const DialoguePass& pass);

// What the rest of the dialogue asks for.
enum class DialogueOutcome {
  kRunEngine,        // every answer given: go on with the engine loop
  kRunEngineAtOnce,  // an RCS menu answer after a different RCS detrending: the
                     // echo, mean, RBAR, stabilization and convergence answers stay
  kStartOver,        // "x" at the RCS menu: back to the redo point
};

// The curve fit menu (unless the previous data set asked for "same way"), the
// RCS dialogue with the pith offset file (into settings.pith), the echo of
// the option, the mean, RBAR window, stabilization and convergence questions
// (the last four asked on the first data set only) and their log lines.
DialogueOutcome askCurveFitAndRest(Console& con, OutputFile& log, RunOptions& options,
                                   const DialoguePass& pass);

// "Want to try a different curve fit option? y/<n>": true for yes.
bool askRedo(Console& con);
// "Detrend the next data set in the same way?": sets options.sameWay.
void askSameWay(Console& con, RunOptions& options);
// After a data set (and before a redo): the end question's answer comes
// back and the stabilization option returns to the age-dependent spline.
void restoreCarriedDefaults(RunOptions& options);

}  // namespace sylvanex
