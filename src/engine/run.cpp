// The one entry of a data set's run: the checks before the method, the log,
// the choices of every pass, the engine, the spectra and the tables.
#include "engine/run.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/fixedfmt.h"
#include "common/text.h"
#include "engine/standardize.h"

namespace sylvanex {

namespace {

// The data set's numbers on the console and in the log: its series, first
// and last year and its years, under their header from column 30.
void readSummary(Decisions& user, TextOut& log, const DataSet& data) {
  std::string header = " ";
  padTo(header, 30);
  header += "    NS   IFY   ILY   NYR";
  const std::string numbers =
      fmtI(data.nser, 6) + fmtI(data.ify(), 6) + fmtI(data.ily(), 6) + fmtI(data.nyr(), 6);
  std::string console = " Total series read in:";
  padTo(console, 30);
  std::string logLine = " TOTAL SERIES READ IN:";
  padTo(logLine, 30);
  user.put();
  user.put(header);
  user.put(console + numbers);
  log.line("");
  log.line(header);
  log.line(logLine + numbers + "  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS");
}

// The data set's names, series and years, without its measurements.
DataSet withoutMeasurements(const DataSet& data) {
  DataSet d;
  d.nser = data.nser;
  d.ids = data.ids;
  d.iyr = data.iyr;
  d.title = data.title;
  d.seglen = data.seglen;
  d.dfile = data.dfile;
  d.logname = data.logname;
  d.stem = data.stem;
  d.spectraname = data.spectraname;
  return d;
}

// A refusal that skips the data set, said on the console and in its log,
// which is then complete.
void skip(DataSetRun& run, RefusalKind kind, const std::string& why, Decisions& user,
          TextOut& log) {
  user.put();
  user.say("Data set skipped: " + why + ".");
  log.line(" DATA SET SKIPPED: " + toUpper(why) + ".");
  log.close();
  run.outcome = DataSetOutcome::kSkipped;
  run.refusal = {kind, {why}, {}};
}

// A refusal that stops a run: the log keeps what it holds.
void refuse(DataSetRun& run, Refusal refusal, TextOut& log) {
  log.close();
  run.outcome = DataSetOutcome::kRefused;
  run.refusal = std::move(refusal);
}

// Values below zero mark gaps, which this program cannot fill (a value that
// is not a number is no measurement either): each series with any is named
// with the years of its gaps, and the data set is refused.
bool missingValueTest(const DataSet& data, DataSetRun& run, Decisions& user, TextOut& log) {
  user.say("Regardless of the warning, test for missing data flags:");
  std::vector<SeriesGaps> gaps = missingValues(data);
  long long total = 0;
  for (const SeriesGaps& g : gaps) {
    user.say("Series " + data.ids[static_cast<std::size_t>(g.series)] + " has" + fmtI(g.count, 4) +
             " missing (negative) values in " + g.years);
    total += g.count;
  }
  if (total > 0) {
    refuse(run,
           {RefusalKind::kMissingValues,
            {"Missing (negative) values encountered: " + fmtI(total, 9),
             "Run the data set through Morvek to fill the gaps and save the data."},
            std::move(gaps)},
           log);
    return false;
  }
  user.say("No missing data flags (negative numbers) encountered. Proceed!");
  return true;
}

// The checks of what a read gave, after its warnings go into the log: the
// read itself, the limits, the series, the missing values (then the data
// set's numbers), the years no series covers. False when the data set is
// refused (`run` says how).
bool checkRead(const DataSetInput& input, DataSetRun& run, Decisions& user, TextOut& log) {
  const DataSet& data = input.data;
  for (const std::string& line : input.warnings) log.line(" " + line);
  if (!input.readFailure.empty()) {
    skip(run, RefusalKind::kReadFailed, input.readFailure, user, log);
    return false;
  }
  if (!input.beyondLimits.empty()) {
    refuse(run, {RefusalKind::kBeyondLimits, limitLines(data.dfile, input.beyondLimits), {}}, log);
    return false;
  }
  if (data.nser == 0) {
    skip(run, RefusalKind::kSeriesMissing, "data set " + data.dfile + " holds no series", user,
         log);
    return false;
  }
  for (int i = 0; i < data.nser; ++i) {
    if (data.length(i) > 0) continue;
    skip(run, RefusalKind::kSeriesMissing,
         "series " + std::string(trimRight(data.ids[static_cast<std::size_t>(i)])) + " of " +
             data.dfile + " has no values",
         user, log);
    return false;
  }
  if (!missingValueTest(data, run, user, log)) return false;
  readSummary(user, log, data);
  // A mean chronology needs at least one series in every year of its span;
  // a set whose series leave a gap between them cannot be averaged across it.
  if (const std::string gap = uncoveredYears(data); !gap.empty()) {
    skip(run, RefusalKind::kUncoveredYears, "no series covers the years " + gap, user, log);
    return false;
  }
  return true;
}

}  // namespace

DataSetRun runDataSet(const DataSetInput& input, const RunSettings& settings, Decisions& decisions,
                      OutputSink& files, RunContext& context) {
  // The run's threads, for the loops started on this thread while it runs.
  std::optional<UseThreadPool> threads;
  if (context.pool != nullptr) threads.emplace(*context.pool);
  // The caller's checkpoint also inside the long loops (series, rows, windows).
  const UseLoopCheckpoint stops(context.checkpoint);
  DataSetRun run;
  run.settings = settings;
  // A data set's files are named after its file: one built without it (not
  // made by dataSetInput) is refused before any file is made.
  if (trim(input.data.dfile).empty() || input.names.stem.empty() || input.names.log.empty()) {
    run.outcome = DataSetOutcome::kRefused;
    run.refusal = {RefusalKind::kUnnamed,
                   {"The data set has no file name: its files cannot be named after it."},
                   {}};
    return run;
  }
  // Settings that cannot be run are refused before any file is made.
  if (input.readFailure.empty() && input.beyondLimits.empty()) {
    if (std::optional<Refusal> refused = settingsRefusal(settings, input.data)) {
      run.outcome = DataSetOutcome::kRefused;
      run.refusal = std::move(*refused);
      return run;
    }
  }

  const std::unique_ptr<TextOut> log = files.create(input.data.logname, FileMode::kRecord);
  logDataSetHead(*log, context.number, input.data.dfile, input.names);
  log->line(" DATA TITLE: " + input.data.title[0]);
  if (!checkRead(input, run, decisions, *log)) return run;

  RunSettings& chosen = run.settings;
  decisions.chooseIndices(chosen);
  logIndexType(*log, chosen);
  const int medianLength = segmentLengthStatistics(decisions, *log, input.data);

  // The data set of the pass: as read, or as read again for another pass.
  DataSetInput readAgain;
  const DataSetInput* current = &input;
  // The measurements as read, or scaled by the removal of radial growth
  // differences (a start over of the dialogue scales them again): the
  // scaled values are a copy, made when they are first scaled.
  Matrix<float> scaled;
  const Matrix<float>* values = &input.data.rw0;
  for (;;) {
    const DataSet& data = current->data;
    decisions.chooseRadialGrowth(chosen);
    if (chosen.removeRadialGrowth && values != &scaled) {
      scaled = *values;
      values = &scaled;
    }
    removeRadialGrowth(decisions, *log, scaled, data.iyr, data.nser, chosen.removeRadialGrowth);
    const CurveFitNext next =
        decisions.chooseCurveFit(chosen, DataSetFacts{data.dfile, data.nser, medianLength});
    if (next == CurveFitNext::kStartOver) continue;
    if (next == CurveFitNext::kTheRest) {
      // How the age offsets were read, where the dialogue read them.
      if (chosen.rcs)
        for (const std::string& line : chosen.pith.report) log->line(line);
      logCurveFit(*log, chosen);
      decisions.chooseChronology(chosen);
      logChronologyChoices(*log, chosen);
      decisions.chooseConvergence(chosen);
      logConvergence(*log);
    }
    if (std::optional<Refusal> refused = settingsRefusal(chosen, data)) {
      refuse(run, std::move(*refused), *log);
      return run;
    }

    EngineIo io{decisions, *log, files, context.checkpoint};
    Matrix<float> measurements;
    EngineResults results;
    const EngineOutcome outcome = standardizeWithRetries(
        io, data, chosen,
        [&](const Attempt& attempt) -> const Matrix<float>& {
          return prepareMeasurements(*values, data, chosen, attempt, measurements, decisions, *log);
        },
        results);
    if (outcome == EngineOutcome::kDataSetUnusable) {
      // No chronology could be formed: nothing of the data set is written
      // beyond the diagnostic files made on the way.
      skip(run, RefusalKind::kUnusable, results.why, decisions, *log);
      return run;
    }
    if (outcome == EngineOutcome::kFinished) {
      restoreStandardChronology(results, data.nyr());
      run.spectra = spectraOf(results, data.nyr());
      writeSpectraFile(decisions, *log, files, data, run.spectra, results.model);
    }
    // A request for a different regional detrending came before anything
    // was computed: there is nothing to look at, so another pass follows at
    // once.
    if (outcome == EngineOutcome::kRedoRegionalChoice || decisions.tryAnotherCurveFit()) {
      framedLines(decisions, *log,
                  "Signal free curve fit option changed for data set: " + data.dfile,
                  "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET: " + data.dfile);
      DataSetInput again = decisions.anotherPass(chosen, *current, *log);
      readAgain = std::move(again);
      current = &readAgain;
      if (!checkRead(readAgain, run, decisions, *log)) return run;
      const std::string text =
          "Data set number " + fmtI(context.number, 3) + " has been read in again: ";
      framedLines(decisions, *log, text + readAgain.data.dfile,
                  toUpper(text) + readAgain.data.dfile);
      values = &readAgain.data.rw0;
      continue;
    }

    writeChronologyTables(files, data, results, chosen.fitopt);
    log->close();
    run.data = withoutMeasurements(data);
    run.results = std::move(results);
    return run;
  }
}

}  // namespace sylvanex
