// What the driver writes from the engine's results: the spectra file and its
// graphs after every engine loop, and, once a data set is finished, its
// chronology table, its Tucson chronology file and one block in each of the
// four run-wide files.
#pragma once

#include "common/textfile.h"
#include "driver/context.h"
#include "engine/run.h"
#include "engine/standardize.h"

namespace sylvanex {

// (restoreStandardChronology, engine/run.h: the reported standard chronology
// is always the one of the run without an added constant.)

// Spectra of the two stabilized chronologies over the years of sample depth 5
// or more: the spectra file (stem up to a blank or "." + "_spectra.txt") and
// the two graphs. `fitopt` is the option after the engine run (it names the
// legends and the header). Fewer than 9 such years give no spectrum (the
// maximum lag would be below 3): a message says so and nothing is written.
void writeSpectra(DriverContext& context, OutputFile& log, const EngineResults& results,
                  int fitopt);

// The chronology table (stem + "_crns_col.txt"), the Tucson chronology file
// (stem + "_crns_tuc.txt") and the four run-wide blocks. `fitoptsave` is the
// option as chosen (0 names the chronologies Raw and Adj).
void writeChronologies(DriverContext& context, const EngineResults& results, int fitoptsave);

}  // namespace sylvanex
