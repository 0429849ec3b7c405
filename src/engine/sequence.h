// The steps of one data set's run around the engine, in the order the entry
// (engine/run.h, runDataSet) takes them; the console's dialogue asks its
// questions between them:
//
//   logDataSetHead             the log's first lines: the data set, its number
//   logIndexType               the index choice, in the log
//   segmentLengthStatistics    five numbers of the series lengths
//   removeRadialGrowth         each series divided by its mean, or not
//   logCurveFit, logChronologyChoices, logConvergence   the choices, in the log
//   standardizeWithRetries     the engine, attempt after attempt, each with the
//                              measurements of prepareMeasurements
//   spectraOf, writeSpectraFile  the spectra of the stabilized chronologies
//   writeChronologyTables      the chronology table, the Tucson file and the
//                              blocks of the four run-wide files
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/filenames.h"
#include "common/matrix.h"
#include "engine/decisions.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "engine/types.h"

namespace sylvanex {

// Version tag of the program: in the log file names and the termination messages.
inline constexpr const char* kVersionTag = "Sylvanex_Batch_MWRE";

// The run-wide chronology files, one block per data set: the standard, the
// signal-free and their stabilized chronologies.
inline constexpr const char* kRunWideNames[4] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt",
                                                 "SSFSTB_Crns.txt"};

// --- the steps ---------------------------------------------------------------

// The console's lines that announce data set `number` (a line of stars, the
// data set and its file, a line of stars); the log has them too.
std::vector<std::string> dataSetHeader(int number, const std::string& dfile);
// The note on a data set whose output names are numbered (`names.number` >
// 1) because an earlier data set of the run had the same stem.
std::string numberedNamesNote(const std::string& dfile, const OutputNames& names);
// The log's first lines: its title, the data set's header and the note on
// numbered names.
void logDataSetHead(TextOut& log, int number, const std::string& dfile, const OutputNames& names);
// A line of stars, `text` and a line of stars, on the console and (the text
// as `logText`) in the log.
void framedLines(Decisions& user, TextOut& log, const std::string& text,
                 const std::string& logText);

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
const Matrix<float>& prepareMeasurements(const Matrix<float>& values, const DataSet& data,
                                         const RunSettings& settings, const Attempt& attempt,
                                         Matrix<float>& out, Decisions& user, TextOut& log);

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

}  // namespace sylvanex
