// What the driver holds for the whole run.
#pragma once

#include <string>

#include "common/console.h"
#include "common/filenames.h"
#include "common/parallel.h"
#include "driver/options.h"
#include "driver/runlog.h"
#include "driver/runwide.h"
#include "engine/sequence.h"
#include "plot/protocol.h"

namespace sylvanex {

// (kVersionTag, engine/sequence.h: the version tag printed in the banner and the
// termination messages and built into the log file names.)

struct DriverContext {
  Console& con;
  RunWideFiles& runFiles;
  PlotContext& plots;
  ThreadPool* pool;            // the threads of every data set's run (none: one thread)
  RunOptions options;          // the dialogue's answers, carried between data sets
  int nset = 0;                // number of the current data set (list lines from 1)
  int setsRun = 0;             // data sets that have reached the option dialogue
  OutputNameBook outputNames;  // output names handed out so far in this run
  std::string listPlace;       // "line N of <list file>" of the current data set, for messages
  RunLog& runLog;              // what became of every list line
};

}  // namespace sylvanex
