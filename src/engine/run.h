// One data set from its measurements to its chronologies and files.
//
// runDataSet is the whole of it from a settings value alone: what a program
// (a test, the R package) calls. It writes the same files as the dialogue
// with the same choices, through the sink it is handed, and never prints,
// pauses or reads. The steps it is made of are the dialogue's run sequence
// (driver/runsequence.cpp) as well, which asks its questions between them:
//
//   the log's head (what the list loop writes when it reads the data set)
//   logIndexType               the index choice, in the log
//   segmentLengthStatistics    five numbers of the series lengths
//   removeRadialGrowth         each series divided by its mean, or not
//   logCurveFit, logChronologyChoices, logConvergence   the choices, in the log
//   standardizeWithRetries     the engine, attempt after attempt, each with the
//                              measurements of prepareMeasurements
//   writeSpectraFile           the spectra of the stabilized chronologies
//   writeChronologyTables      the chronology table, the Tucson file and the
//                              blocks of the four run-wide files
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/matrix.h"
#include "engine/decisions.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "engine/standardize.h"

namespace sylvanex {

// Version tag of the program: in the log file names and the termination messages.
inline constexpr const char* kVersionTag = "Sylvanex_Batch_MWRE";

// The run-wide chronology files, one block per data set: the standard, the
// signal-free and their stabilized chronologies.
inline constexpr const char* kRunWideNames[4] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt",
                                                 "SSFSTB_Crns.txt"};

// --- the steps ---------------------------------------------------------------

// The log lines of the index choice.
void logIndexType(TextOut& log, const RunSettings& settings);

// The five-number summary of the series lengths on the console and in the
// log; returns MED, the median length (option 9).
int segmentLengthStatistics(Decisions& user, TextOut& log, const DataSet& data);

// Removes the radial growth differences when `remove` is set: every series
// of `values` (series layout, the data set's years) divided by its mean. Says
// which on the console and in the log.
void removeRadialGrowth(Decisions& user, TextOut& log, Matrix<float>& values,
                        std::span<const SeriesYears> iyr, int nser, bool remove);

// The log lines of the curve fit option ("CURVE FIT OPTION AT THE BEGINNING:").
void logCurveFit(TextOut& log, const RunSettings& settings);
// The log lines of the mean, the running RBAR window and the stabilization.
void logChronologyChoices(TextOut& log, const RunSettings& settings);
// The log lines of the convergence test.
void logConvergence(TextOut& log);

// The measurements of an attempt in `out` (series layout): `values` plus the
// attempt's constant, power transformed for residuals when the settings ask
// for it, with the constant (and the mean power) on the console and in the
// log. Returns `out`.
const Matrix<float>& prepareMeasurements(Decisions& user, TextOut& log, const Matrix<float>& values,
                                         std::span<const SeriesYears> iyr, int nser,
                                         const RunSettings& settings, const Attempt& attempt,
                                         Matrix<float>& out);

// The reported standard chronology is always the one of the attempt without
// constant: both columns of stdcrn take those of stdcrn0.
void restoreStandardChronology(EngineResults& results, int nyr);

// The power spectra of the two stabilized chronologies, over the years of
// sample depth 5 or more.
struct Spectra {
  // M + 1 rows: column 0 the frequency, 1 the standard and 2 the signal-free
  // chronology's spectral estimate. Empty when fewer than 9 years have that
  // depth (the maximum lag would be below 3).
  Matrix<float> table;
  int lowFrequencies = 0;  // the first rows, not above 0.1 cycles per year
  int years = 0;           // the years of sample depth 5 or more
  bool computed() const { return table.rows() > 0; }
};
Spectra spectraOf(const EngineResults& results, int nyr);

// The spectra file (data.spectraname) and the two graphs of `spectra`.
// `fitopt` is the option after the engine run (it names the legends and the
// header). Spectra not computed: a message says so and nothing is written.
void writeSpectraFile(Decisions& user, TextOut& log, OutputSink& sink, const DataSet& data,
                      const Spectra& spectra, int fitopt);

// The running EPS of a chronology's RBAR table (EngineResults::rbarstat):
// NYR rows, column 0 from the running RBAR, column 1 from the
// constant-sample RBAR; NaN in the years without a valid window, as the
// RBAR table's -99.9 says.
Matrix<float> epsTable(const Matrix<float>& rbarstat);

// The chronology table (stem + "_crns_col.txt"), the Tucson chronology file
// (stem + "_crns_tuc.txt") and one block in each run-wide file (collections
// of the sink). `fitoptsave` is the option as chosen (0 names the
// chronologies Raw and Adj). The blocks carry the data set's title lines with
// each block's tag in columns 83-88 of lines 2 and 3.
void writeChronologyTables(OutputSink& sink, const DataSet& data, const EngineResults& results,
                           int fitoptsave);

// --- the run from settings -----------------------------------------------------

struct DataSetRunOptions {
  int number = 1;  // the data set's number in its run (in the log's head)
  // Called between the engine's attempts and iterations: a caller that wants
  // to stop the run (an interrupt) throws from it.
  std::function<void()> checkpoint;
  // The console lines of the run, when wanted.
  std::vector<std::string>* messages = nullptr;
};

struct DataSetRun {
  // kFinished, or kDataSetUnusable (results.why says why; only the log and
  // the diagnostic files made on the way are written).
  EngineOutcome outcome = EngineOutcome::kFinished;
  EngineResults results;  // stdcrn is the chronology of the attempt without constant
  Spectra spectra;        // of the stabilized chronologies
  int fitopt = 0;         // the option after the run (a regional fit may fall back)
  int stabopt = 0;        // the stabilization option in force at its end
};

// Checks a settings value for a run from settings: every option code one the
// dialogue accepts, the windows and the answers in their ranges, the age
// offsets one per series. Throws FatalStop (kDataError) naming the setting.
void checkSettings(const RunSettings& settings, const DataSet& data);

// One data set from `data` (as read: its series in rw0, its names in stem,
// logname and spectraname, filled from the file name when empty) and
// `settings` alone: the log, the diagnostic files, the tables and the
// run-wide blocks through `sink`; the results handed back. Asks nothing,
// shows nothing, prints nothing (the console lines go to options.messages
// when given). Fatal conditions throw FatalStop. Runs on the installed thread
// pool, if any.
DataSetRun runDataSet(const DataSet& data, const RunSettings& settings, OutputSink& sink,
                      const DataSetRunOptions& options = {});

}  // namespace sylvanex
