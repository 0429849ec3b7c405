/*
 * Adapts the driver's context to the engine's writers: console decisions and a borrowed log for
 * spectra, and the run-wide sink for chronologies.
 */
#include "driver/output.h"

#include "driver/consoledecisions.h"
#include "engine/sink.h"

namespace sylvanex {

void writeSpectra(DriverContext& context, OutputFile& log, const EngineResults& results,
                  int fitopt) {
  ConsoleDecisions user(context.con, context.plots);
  BorrowedText logText(log);
  FileSink files;
  writeSpectraFile(user, logText, files, context.data, spectraOf(results, context.data.nyr()),
                   fitopt);
}

void writeChronologies(DriverContext& context, const EngineResults& results, int fitoptsave) {
  // Blocks with a run-wide name go into the files kept for the whole run, and every other file is
  // written as FileSink writes it.
  RunWideSink sink(context.runFiles);
  writeChronologyTables(sink, context.data, results, fitoptsave);
}

}  // namespace sylvanex
