#include "driver/runsequence.h"

#include "common/fatal.h"
#include "driver/consoledecisions.h"
#include "driver/dialogue.h"
#include "driver/failures.h"
#include "driver/runwide.h"
#include "driver/summaryfigure.h"
#include "engine/run.h"

namespace sylvanex {

void runSequence(DriverContext& context, const DataSetInput& input) {
  RunOptions& options = context.options;
  // Age offsets belong to the data set: none until its RCS dialogue reads them.
  options.pith = {};
  options.settings.pith = {};

  ConsoleDecisions decisions(context);
  RunWideSink files(context.runFiles);
  RunContext run{context.nset, context.pool, {}};
  const DataSetRun result = runDataSet(input, options.settings, decisions, files, run);
  // The choices of the data set's dialogue are the defaults of the next.
  options.settings = result.settings;
  if (result.outcome == DataSetOutcome::kRefused) throw consoleStop(result.refusal);
  if (result.outcome == DataSetOutcome::kSkipped) {
    context.runLog.skipped(result.refusal.lines.empty() ? std::string() : result.refusal.lines[0]);
  } else {
    writeSummaryFigure(context, result);
    context.runLog.finished();
    askSameWay(context.con, options);
  }
  restoreCarriedDefaults(options, options.settings);
}

}  // namespace sylvanex
