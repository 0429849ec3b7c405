// One data set from what was read to its chronologies, files and values:
// the one entry every caller uses. The console calls it with the decisions
// of its dialogue (driver/consoledecisions.h), the R package, the tests and
// any program with SettingsDecisions; they differ only in who answers and
// where the files go.
//
//   DataSetRun runDataSet(const DataSetInput& input, const RunSettings& settings,
//                         Decisions& decisions, OutputSink& files, RunContext& context);
//
// It checks what was read and the settings (engine/checks.h) before the
// method, writes the log from its first line (the data set's head, the
// reader's warnings, the age offsets read), asks the decisions for the
// choices of each pass, runs the engine (standardizeWithRetries), writes the
// spectra, the chronology tables and the run-wide blocks, and hands every
// result back as a value. It keeps nothing between calls and touches no
// process-wide state: the threads and the checkpoint come with the context.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/parallel.h"
#include "engine/checks.h"
#include "engine/decisions.h"
#include "engine/input.h"
#include "engine/sequence.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "engine/types.h"

namespace sylvanex {

// What travels with one run besides its data and settings.
struct RunContext {
  int number = 1;              // the data set's number in its run (the log's head)
  ThreadPool* pool = nullptr;  // the threads of the run; none: this thread alone
  // Called on the caller's thread before every attempt and iteration of the
  // engine and inside its long loops (loopCheckpoint): a caller that wants
  // to stop the run (an interrupt) throws from it.
  Checkpoint checkpoint;
};

enum class DataSetOutcome {
  kFinished,  // the chronologies are final; every file is written
  kSkipped,   // refused in a way that skips it (refusal.kind, why): only its log and
              // the diagnostic files made on the way are written
  kRefused,   // refused in a way that stops a run (refusal): nothing more is done
};

struct DataSetRun {
  DataSetOutcome outcome = DataSetOutcome::kFinished;
  Refusal refusal;  // kSkipped, kRefused
  // The data set of the last pass (a pass again reads it again: its names,
  // series and years, without the measurements the input holds) and the
  // settings it ran with: the choices of the decisions, as the log echoes
  // them (the model finally used and the stabilization accepted are in the
  // results).
  DataSet data;
  RunSettings settings;
  EngineResults results;  // stdcrn is the chronology of the attempt without constant
  Spectra spectra;        // of the stabilized chronologies
};

// The one entry: see above. Throws what the decisions throw (the console's
// end of input, "/" at a question) and ComputeError when a computation cannot
// go on (words for the caller to word).
DataSetRun runDataSet(const DataSetInput& input, const RunSettings& settings, Decisions& decisions,
                      OutputSink& files, RunContext& context);

}  // namespace sylvanex
