#include "driver/runsequence.h"

#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "driver/consoledecisions.h"
#include "driver/dialogue.h"
#include "driver/listloop.h"
#include "driver/output.h"
#include "driver/summaryfigure.h"
#include "engine/run.h"
#include "engine/sink.h"
#include "engine/standardize.h"

namespace sylvanex {

namespace {

const std::string kStars50(50, '*');

void bothStars(Console& con, OutputFile& log, const std::string& consoleLine,
               const std::string& logLine) {
  for (const std::string* line : {&kStars50, &consoleLine, &kStars50}) {
    con.say(*line);
  }
  log.line(" " + kStars50);
  log.line(" " + logLine);
  log.line(" " + kStars50);
}

// Reads the data file again for a redo of the data set, through the checks
// of the first read. False when the data set is skipped.
bool rereadDataSet(DriverContext& context, OutputFile& log) {
  if (!readDataSet(context, log, ReadPass::kRedo)) return false;
  const DataSet& data = context.data;
  const std::string text = "Data set number " + fmtI(context.nset, 3) + " has been read in again: ";
  bothStars(context.con, log, text + data.dfile, toUpper(text) + data.dfile);
  return true;
}

// The engine loop of one data set (attempts with a growing constant while
// the engine asks for them). The engine reads the dialogue's settings and
// writes back the model it used and the stabilization chosen on the way.
EngineOutcome runEngine(DriverContext& context, TextOut& log, EngineResults& results) {
  RunOptions& o = context.options;
  DataSet& data = context.data;
  ConsoleDecisions decisions(context.con, context.plots, o.regionalRedo);
  FileSink files;
  EngineIo io{decisions, log, files, {}};
  const EngineOutcome outcome = standardizeWithRetries(
      io, data, o.settings,
      [&](const Attempt& attempt) -> const Matrix<float>& {
        // The measurements of each attempt in data.rw, from the values as
        // read (or scaled) in data.rw0.
        return prepareMeasurements(decisions, log, data.rw0, data.iyr, data.nser, o.settings,
                                   attempt, data.rw);
      },
      results);
  // A later choice of regional standardization shows the regional menu
  // after a request for a different regional detrending; a regional run
  // that went through clears it.
  if (outcome == EngineOutcome::kRedoRegionalChoice)
    o.regionalRedo = true;
  else if (o.settings.rcs)
    o.regionalRedo = false;
  return outcome;
}

}  // namespace

void runSequence(DriverContext& context, OutputFile& log) {
  Console& con = context.con;
  DataSet& data = context.data;
  RunOptions& o = context.options;
  RunSettings& settings = o.settings;
  DialoguePass pass;
  pass.firstDataSet = context.setsRun == 0;
  pass.firstPass = true;
  pass.nser = data.nser;
  pass.dfile = data.dfile;
  ++context.setsRun;

  ConsoleDecisions user(con, context.plots);
  BorrowedText logText(log);
  askIndexType(con, o, pass);
  logIndexType(logText, settings);
  pass.medianLength = segmentLengthStatistics(user, logText, data);

  bool retry = false;
  // Age offsets belong to the data set: none until the RCS dialogue reads them.
  o.pith = {};
  settings.pith = {};
  for (;;) {
    // The redo point.
    if (retry) {
      if (!rereadDataSet(context, log)) return;
      pass.nser = data.nser;
      // A file read again may hold another number of series: the offsets
      // read for the first read go with the series as far as they go.
      if (!o.pith.empty()) o.pith.offsets.resize(static_cast<std::size_t>(data.nser), 0);
    }
    askRadialGrowth(con, o, pass);
    removeRadialGrowth(user, logText, data.rw0, data.iyr, data.nser, settings.removeRadialGrowth);
    const DialogueOutcome dialogue = askCurveFitAndRest(con, log, o, pass);
    pass.firstPass = false;
    if (dialogue == DialogueOutcome::kStartOver) continue;

    // The option as chosen: it names the chronologies (0 gives Raw and Adj),
    // whatever the engine turns it into on the way.
    const int fitoptsave = settings.fitopt;
    EngineResults results;
    const EngineOutcome outcome = runEngine(context, logText, results);

    if (outcome == EngineOutcome::kDataSetUnusable) {
      // No chronology could be formed: like a data set that cannot be read,
      // it is skipped with the reason on the console and in its log, and
      // the run goes on with the next list line. Nothing of it is written
      // beyond the diagnostic files made on the way.
      skipDataSet(con, log, results.why);
      restoreCarriedDefaults(o);
      return;
    }
    bool redoDataSet = false;
    if (outcome == EngineOutcome::kRedoRegionalChoice) {
      // The user asked for a different regional detrending before anything
      // was computed: there is nothing to analyse or write, so the data set
      // is redone at once.
      redoDataSet = true;
    } else {
      restoreStandardChronology(results, data.nyr());
      writeSpectra(context, log, results, results.model);
      redoDataSet = askRedo(con);
    }
    if (redoDataSet) {
      bothStars(con, log, "Signal free curve fit option changed for data set: " + data.dfile,
                "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET: " + data.dfile);
      retry = true;
      o.sameWay = false;
      restoreCarriedDefaults(o);
      continue;
    }
    writeChronologies(context, results, fitoptsave);  // stdcrn was restored before the spectra
    writeSummaryFigure(context, results, fitoptsave);
    break;
  }
  log.close();
  askSameWay(con, o);
  restoreCarriedDefaults(o);
}

}  // namespace sylvanex
