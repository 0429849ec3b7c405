// The steps of a data set's run around the engine, in the order the entry
// (engine/run.cpp) takes them.
#include "engine/sequence.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/parallel.h"
#include "common/text.h"
#include "engine/fitoptions.h"
#include "fit/fitcodes.h"
#include "fit/moments.h"
#include "fit/stabilize.h"
#include "input/tucson.h"
#include "stats/powertrans.h"
#include "stats/rbar.h"
#include "stats/robust.h"
#include "stats/spectrum.h"

namespace sylvanex {

namespace {

// The frame of the data set head and of framedLines; every use puts one space before it, so it
// starts at column 2.
const std::string kStars50(50, '*');

// A text from column 2, padded to end at column 29: the labels of the
// segment length statistics.
std::string at30(std::string text) {
  text.insert(0, " ");
  padTo(text, 30);
  return text;
}

// A text from column 2 with the value in 8 columns from column 64.
std::string at63(std::string text, float value) {
  text.insert(0, " ");
  padTo(text, 63);
  return text + fmtF(value, 8, 3);
}

// Gives a log entry an empty line above it, as logChronologyChoices and logConvergence do between
// their blocks.
void blankThen(TextOut& log, const std::string& line) {
  log.line("");
  log.line(line);
}

}  // namespace

// Three lines: the star frame, the data set's number in three columns with its file name, and the
// frame again; logDataSetHead puts an empty line before each.
std::vector<std::string> dataSetHeader(int number, const std::string& dfile) {
  return {" " + kStars50, " Data set number " + fmtI(number, 3) + " being processed: " + dfile,
          " " + kStars50};
}

// Explains why names.stem differs from the stem of dfile, which dataFileStem gives, so a reader
// can find this data set's files.
std::string numberedNamesNote(const std::string& dfile, const OutputNames& names) {
  return "NOTE: the output files of this data set start with " + names.stem +
         ", as an earlier data set of this run has the stem " + dataFileStem(dfile) + ".";
}

void logDataSetHead(TextOut& log, int number, const std::string& dfile, const OutputNames& names) {
  log.line(" THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE");
  for (const std::string& line : dataSetHeader(number, dfile)) {
    log.line("");
    log.line(line);
  }
  // The note goes into the log only when the names carry a number above 1, and in upper case like
  // the rest of the log.
  if (names.number > 1) log.line(" " + toUpper(numberedNamesNote(dfile, names)));
}

void framedLines(Decisions& user, TextOut& log, const std::string& text,
                 const std::string& logText) {
  // The console gets the text with no leading space, while the log gets a leading space and the
  // caller's upper-case wording in logText.
  for (const std::string* line : {&kStars50, &text, &kStars50}) user.say(*line);
  log.line(" " + kStars50);
  log.line(" " + logText);
  log.line(" " + kStars50);
}

void logIndexType(TextOut& log, const RunSettings& settings) {
  // Ratio indices take one line with no power-transform note: prepareMeasurements transforms only
  // when residuals and powerTransform are both set.
  if (!settings.residuals) {
    log.line(" TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH");
    return;
  }
  log.line(" TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH");
  if (settings.powerTransform)
    log.line(" ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA");
}

// Takes the five-number summary (mfs) of the series lengths, truncated to whole years. The minimum
// and maximum columns count series of exactly that length, and the other three count series at
// least that long. For example, if the maximum is 150 and two series have 150 values, its count is
// 2. The median is returned, and runDataSet passes it to chooseCurveFit as the median length.
int segmentLengthStatistics(Decisions& user, TextOut& log, const DataSet& data) {
  std::vector<float> lengths(static_cast<std::size_t>(data.nser));
  for (int i = 0; i < data.nser; ++i)
    lengths[static_cast<std::size_t>(i)] = static_cast<float>(data.length(i));
  const FiveNumbers five = mfs(lengths);
  // The conversion truncates, so a summary value such as 100.5 is shown and compared as 100.
  const int stats[5] = {static_cast<int>(five.xmin), static_cast<int>(five.hlower),
                        static_cast<int>(five.median), static_cast<int>(five.hupper),
                        static_cast<int>(five.xmax)};
  int counts[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < data.nser; ++i) {
    const int n = data.length(i);
    if (n == stats[0]) ++counts[0];
    if (n >= stats[1]) ++counts[1];
    if (n >= stats[2]) ++counts[2];
    if (n >= stats[3]) ++counts[3];
    if (n == stats[4]) ++counts[4];
  }
  std::string numbers, countText;
  for (int k = 0; k < 5; ++k) {
    numbers += fmtI(stats[k], 6);
    countText += fmtI(counts[k], 6);
  }
  user.put();
  user.put(at30("Original Data Set") + "   MIN   25%   MED   75%   MAX");
  user.put(at30("Segment length statistics:") + numbers);
  user.put(at30("Series .ge. segment length:") + countText);
  log.line("");
  log.line(at30("ORIGINAL DATA SET") + "   MIN   25%   MED   75%   MAX");
  log.line(at30("SEGMENT LENGTH STATISTICS:") + numbers);
  log.line(at30("SERIES .GE. SEGMENT LENGTH:") + countText);
  return stats[2];
}

void removeRadialGrowth(Decisions& user, TextOut& log, Matrix<float>& values,
                        std::span<const SeriesYears> iyr, int nser, bool remove) {
  // "grwoth" (sic): the program's own spelling of these two messages, kept
  // as it is.
  if (!remove) {
    user.say("Radial grwoth differences have been left in the data.");
    log.line(" RADIAL GRWOTH DIFFERENCES HAVE BEEN LEFT IN THE DATA.");
    return;
  }
  // Each series is divided by xmean2 of its own count values. Rows past a series' count are left
  // as they are.
  for (int i = 0; i < nser; ++i) {
    const auto series =
        values.column(i).first(static_cast<std::size_t>(iyr[static_cast<std::size_t>(i)].count));
    const float m = xmean2(series);
    for (float& v : series) v /= m;
  }
  user.say("Radial grwoth differences have been removed from the data.");
  log.line(" RADIAL GRWOTH DIFFERENCES HAVE BEEN REMOVED FROM THE DATA.");
}

void logCurveFit(TextOut& log, const RunSettings& o) {
  log.line("");
  log.line(" CURVE FIT OPTION AT THE BEGINNING:");
  // An empty line from curveFitLogLine leaves the header standing alone.
  const std::string line = curveFitLogLine(o);
  if (!line.empty()) log.line(" " + line);
}

void logChronologyChoices(TextOut& log, const RunSettings& o) {
  blankThen(log, std::string(o.meanopt == MeanMethod::kArithmetic
                                 ? " NON-ROBUST ARITHMETIC MEAN CHRONOLOGY CALCULATED:"
                                 : " TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:") +
                     "  " + fmtI(o.meanCode(), 5));
  log.line(" RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION: " + fmtI(o.rbarwin, 5));
  // A stabopt of 1 selects the age-dependent spline; any other value is logged as the standard
  // spline's number.
  if (o.stabopt == 1) {
    log.line(" ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE");
  } else {
    log.line(" ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION - STANDARD SPLINE: " +
             fmtI(o.stabopt, 5));
  }
}

void logConvergence(TextOut& log) {
  blankThen(log, " TARVIK CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE");
  blankThen(log,
            " FOR SPLINE AND FRIEDMAN FLEXIBLE CURVE FITS A COUNT-WEIGHTED CONVERGENCE CRITERION "
            "IS USED.");
  log.line(" THIS SPEEDS CONVERGENCE AND REDUCES THE CHANCES OF EXCESSIVE SIGNAL FREE ITERATIONS.");
}

// Rebuilds out on every attempt of the engine, so a retry with a larger constant never adds it
// twice. It copies each series' count values plus the attempt's constant, then applies slpt1's
// adaptive power transformation only for residual indices with powerTransform on. The first
// attempt, the one without a constant, gets an empty line first and the "let us begin" message.
// Retries log only the constant. The returned reference is out itself, which the lambda in
// runDataSet hands to the engine.
const Matrix<float>& prepareMeasurements(const Matrix<float>& values, const DataSet& data,
                                         const RunSettings& settings, const Attempt& attempt,
                                         Matrix<float>& out, Decisions& user, TextOut& log) {
  const std::span<const SeriesYears> iyr = data.iyr;
  const int nser = data.nser;
  const float addconst = attempt.constant();
  const bool transform = settings.residuals && settings.powerTransform;
  // Rows past each series' count stay kMissing, whatever the source held there.
  out.assign(values.rows(), values.cols(), kMissing);
  for (int i = 0; i < nser; ++i) {
    const auto n = static_cast<std::size_t>(iyr[static_cast<std::size_t>(i)].count);
    const auto from = values.column(i);
    const auto to = out.column(i);
    for (std::size_t t = 0; t < n; ++t) to[t] = from[t] + addconst;
  }
  float meanPower = 0.0f;
  if (transform) {
    // The transformation note goes into the log only on the attempt without a constant, so retries
    // do not repeat it.
    if (!attempt.withConstant())
      log.line(" THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED");
    meanPower = slpt1(out, iyr, nser);
  }
  const std::string constant = "Constant added to all measurements to aid convergence: ";
  if (attempt.withConstant()) {
    user.put(at63(constant, addconst));
    log.line(at63(toUpper(constant), addconst));
  } else {
    user.put();
    user.put(at63(constant, addconst));
    log.line("");
    log.line(at63(toUpper(constant), addconst));
  }
  if (transform) log.line(at63("THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ", meanPower));
  if (!attempt.withConstant()) {
    user.put();
    user.say("Okay, let us begin:");
  }
  return out;
}

// Copies both columns of stdcrn0 over stdcrn for all nyr years. After this, stdcrn holds the
// chronology without a constant, as DataSetRun documents.
void restoreStandardChronology(EngineResults& results, int nyr) {
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < nyr; ++k) results.stdcrn(k, c) = results.stdcrn0(k, c);
}

// Keeps only years with a sample depth of 5 or more and packs them together, so a year below that
// depth is dropped from the series rather than left as a gap. The count goes into years for the
// message writeSpectraFile gives when no spectrum is computed.
Spectra spectraOf(const EngineResults& results, int nyr) {
  Spectra spectra;
  std::vector<float> series1, series2;
  for (int k = 0; k < nyr; ++k) {
    if (results.depth[static_cast<std::size_t>(k)] >= 5) {
      series1.push_back(results.stbcrn(k, 0));
      series2.push_back(results.stbcrn(k, 1));
    }
  }
  const int n = static_cast<int>(series1.size());
  spectra.years = n;
  const int maxlag = spectrumMaxLag(n);
  // The lag window needs at least 3 lags; a spectrum of fewer years would
  // be meaningless, so none is computed.
  if (maxlag < 3) return spectra;
  const int nfreq = maxlag + 1;
  // Column 0 frequency, columns 1 and 2 the two spectra. The two spectra are
  // independent: one thread each. Their frequencies are the same; the first
  // writes them into column 0.
  Matrix<float>& table = spectra.table;
  table.assign(nfreq, 3, 0.0f);
  // Each of the two calls writes its own power column, and only call 0 writes column 0, so no cell
  // is written by both threads.
  parallelFor(2, [&](int s, int) {
    std::vector<float>& x = s == 0 ? series1 : series2;
    std::vector<float> acv(static_cast<std::size_t>(maxlag));
    std::vector<float> freq(static_cast<std::size_t>(nfreq)),
        power(static_cast<std::size_t>(nfreq));
    SpectrumOutput out{0.0f, 0.0f, acv, freq, power};
    ftfreq(x, SpectrumControl{maxlag, 1.0f}, out);
    for (int j = 0; j < nfreq; ++j) {
      if (s == 0) table(j, 0) = freq[static_cast<std::size_t>(j)];
      table(j, s + 1) = power[static_cast<std::size_t>(j)];
    }
  });
  // A frequency of 0.1 cycles per year is a period of 10 years. The count of such rows is what the
  // >10Yr graph in writeSpectraFile is given as its length.
  for (int j = 0; j < nfreq; ++j)
    if (table(j, 0) <= 0.1f) ++spectra.lowFrequencies;
  return spectra;
}

void writeSpectraFile(Decisions& user, TextOut& log, OutputSink& sink, const DataSet& data,
                      const Spectra& spectra, int fitopt) {
  // Without spectra, no spectra file is made and neither graph is shown; only the reason is given.
  if (!spectra.computed()) {
    const std::string why = "Spectra not computed: only " + std::to_string(spectra.years) +
                            " years have a sample depth of 5 or more (9 are needed).";
    user.put();
    user.say(why);
    log.line(" " + toUpper(why));
    return;
  }
  const Matrix<float>& table = spectra.table;
  const int nfreq = table.rows();
  // Both graphs name the two chronologies alike: the whole spectrum and its
  // part of periods of 10 years and more.
  const bool raw = fitopt == kFitRawAverage;
  user.show(SpectraGraph{columnsOf(table), nfreq, raw ? "RAW Power Spectrum" : "STD Power Spectrum",
                         raw ? "ADJ Power Spectrum" : "SSF Power Spectrum"});
  user.show(SpectraGraph{columnsOf(table), spectra.lowFrequencies,
                         raw ? "RAW >10Yr Spectrum" : "STD >10Yr Spectrum",
                         raw ? "ADJ >10Yr Spectrum" : "SSF >10Yr Spectrum"});

  const std::unique_ptr<TextOut> file = sink.create(data.spectraname);
  file->line(raw ? " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN"
                 : " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
  for (int j = 0; j < nfreq; ++j)
    file->line(fmtF(table(j, 0), 9, 5) + fmtF(table(j, 1), 14, 5) + fmtF(table(j, 2), 16, 5));
  file->close();
}

// One row per row of rbarstat: each column holds eps from that window's rbar and depth, or NaN
// where rbar is kNoRbar.
Matrix<float> epsTable(const Matrix<float>& rbarstat) {
  Matrix<float> eps(rbarstat.rows(), 2, std::numeric_limits<float>::quiet_NaN());
  for (int k = 0; k < rbarstat.rows(); ++k) {
    const float n = rbarstat(k, kRbarDepth);
    const float r[2] = {rbarstat(k, kRbar1), rbarstat(k, kRbar2)};
    for (int c = 0; c < 2; ++c)
      if (r[c] != kNoRbar) eps(k, c) = sylvanex::eps(r[c], n);
  }
  return eps;
}

// Writes the column table and a Tucson-format file holding four chronology blocks. Each block also
// goes to its run-wide collection, so every data set of a run adds to the same collections.
void writeChronologyTables(OutputSink& sink, const DataSet& data, const EngineResults& results,
                           int fitoptsave) {
  const int nyr = data.nyr();
  const bool raw = fitoptsave == kFitRawAverage;

  const std::unique_ptr<TextOut> table = sink.create(data.stem + "_crns_col.txt");
  table->line(
      raw ? "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb"
          : "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb");
  for (int k = 0; k < nyr; ++k) {
    const int depth = results.depth[static_cast<std::size_t>(k)];
    // A year without series has an infinite standard error, shown as asterisks.
    const double root = std::sqrt(static_cast<double>(depth));
    // Column order follows the header: the two chronologies of column 0 (Crn), then of column 1
    // (Sig), then the standard errors Sig divided by the square root of the depth, then the two
    // stabilized chronologies.
    std::string line = fmtI(data.ify() + k, 6) + fmtI(depth, 6) + " ";
    for (float value :
         {results.stdcrn(k, 0), results.ssfcrn(k, 0), results.stdcrn(k, 1), results.ssfcrn(k, 1)})
      line += fmtF(value, 8, 3);
    line += fmtF(results.stdcrn(k, 1) / root, 8, 3);
    line += fmtF(results.ssfcrn(k, 1) / root, 8, 3);
    line += fmtF(results.stbcrn(k, 0), 8, 3);
    line += fmtF(results.stbcrn(k, 1), 8, 3);
    table->line(line);
  }
  table->close();

  const std::unique_ptr<TextOut> tucson = sink.create(data.stem + "_crns_tuc.txt");
  // The writer takes the first 6 characters of the name as the identifier.
  const std::string& id = data.dfile;
  struct Block {
    const char* tag;
    const char* rawTag;
    const Matrix<float>& values;
    int column;
  };
  const Block blocks[] = {{"stdcrn", "rawcrn", results.stdcrn, 0},
                          {"ssfcrn", "adjcrn", results.ssfcrn, 0},
                          {"stdstb", "rawstb", results.stbcrn, 0},
                          {"ssfstb", "adjstb", results.stbcrn, 1}};
  // A copy of the title, so the tags change only what is written. Each block overwrites the
  // previous block's tag in the same columns.
  std::array<std::string, 3> title = data.title;
  for (std::size_t b = 0; b < 4; ++b) {
    const std::string tag = raw ? blocks[b].rawTag : blocks[b].tag;
    TextOut& runWide = sink.collection(kRunWideNames[b]);
    // The tag goes into columns 83-88 of title lines 2 and 3.
    for (int line = 0; line < 3; ++line) {
      std::string& text = title[static_cast<std::size_t>(line)];
      text.resize(100, ' ');
      // Index 82 is column 83, and every tag has six characters, so the replacement never shifts
      // the rest of the line. The first title line is written untagged, only padded to 100
      // characters.
      if (line > 0) text.replace(82, 6, tag);
      tucson->line(text);
      runWide.line(text);
    }
    auto values = blocks[b].values.column(blocks[b].column).first(static_cast<std::size_t>(nyr));
    // The same values, depth and tag are written twice: to this data set's file and to the block's
    // run-wide collection, which is closed after each block.
    trrwWriteChronology(tucson->stream(), id, data.ify(), values, results.depth, tag);
    trrwWriteChronology(runWide.stream(), id, data.ify(), values, results.depth, tag);
    runWide.close();
  }
  tucson->close();
}

}  // namespace sylvanex
