// The steps around the engine for one data set, shared by the dialogue's run
// sequence and the run from settings alone, and that run itself.
#include "engine/run.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/fatal.h"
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

void blankThen(TextOut& log, const std::string& line) {
  log.line("");
  log.line(line);
}

[[noreturn]] void badSetting(const std::string& what) {
  throw FatalStop({"", " Setting not usable: " + what + "."}, ExitStatus::kDataError);
}

// Two settings that cannot both hold: named both.
[[noreturn]] void contradiction(const std::string& first, const std::string& second) {
  badSetting(first + " contradicts " + second);
}

}  // namespace

void logIndexType(TextOut& log, const RunSettings& settings) {
  if (!settings.residuals) {
    log.line(" TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH");
    return;
  }
  log.line(" TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH");
  if (settings.powerTransform)
    log.line(" ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA");
}

int segmentLengthStatistics(Decisions& user, TextOut& log, const DataSet& data) {
  std::vector<float> lengths(static_cast<std::size_t>(data.nser));
  for (int i = 0; i < data.nser; ++i)
    lengths[static_cast<std::size_t>(i)] = static_cast<float>(data.length(i));
  const FiveNumbers five = mfs(lengths);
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
  const std::string line = curveFitLogLine(o);
  if (!line.empty()) log.line(" " + line);
}

void logChronologyChoices(TextOut& log, const RunSettings& o) {
  blankThen(log, std::string(o.meanopt == MeanMethod::kArithmetic
                                 ? " NON-ROBUST ARITHMETIC MEAN CHRONOLOGY CALCULATED:"
                                 : " TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:") +
                     "  " + fmtI(o.meanCode(), 5));
  log.line(" RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION: " + fmtI(o.rbarwin, 5));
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

const Matrix<float>& prepareMeasurements(Decisions& user, TextOut& log, const Matrix<float>& values,
                                         std::span<const SeriesYears> iyr, int nser,
                                         const RunSettings& settings, const Attempt& attempt,
                                         Matrix<float>& out) {
  const float addconst = attempt.constant();
  const bool transform = settings.residuals && settings.powerTransform;
  out.assign(values.rows(), values.cols(), kMissing);
  for (int i = 0; i < nser; ++i) {
    const auto n = static_cast<std::size_t>(iyr[static_cast<std::size_t>(i)].count);
    const auto from = values.column(i);
    const auto to = out.column(i);
    for (std::size_t t = 0; t < n; ++t) to[t] = from[t] + addconst;
  }
  float meanPower = 0.0f;
  if (transform) {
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

void restoreStandardChronology(EngineResults& results, int nyr) {
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < nyr; ++k) results.stdcrn(k, c) = results.stdcrn0(k, c);
}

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
  for (int j = 0; j < nfreq; ++j)
    if (table(j, 0) <= 0.1f) ++spectra.lowFrequencies;
  return spectra;
}

void writeSpectraFile(Decisions& user, TextOut& log, OutputSink& sink, const DataSet& data,
                      const Spectra& spectra, int fitopt) {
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
  const std::string id = fmtText(data.dfile, 6);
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
  std::array<std::string, 3> title = data.title;
  for (std::size_t b = 0; b < 4; ++b) {
    const std::string tag = raw ? blocks[b].rawTag : blocks[b].tag;
    TextOut& runWide = sink.collection(kRunWideNames[b]);
    // The tag goes into columns 83-88 of title lines 2 and 3.
    for (int line = 0; line < 3; ++line) {
      std::string& text = title[static_cast<std::size_t>(line)];
      text.resize(100, ' ');
      if (line > 0) text.replace(82, 6, tag);
      tucson->line(text);
      runWide.line(text);
    }
    auto values = blocks[b].values.column(blocks[b].column).first(static_cast<std::size_t>(nyr));
    trrwWriteChronology(tucson->stream(), id, data.ify(), values, results.depth, tag);
    trrwWriteChronology(runWide.stream(), id, data.ify(), values, results.depth, tag);
    runWide.close();
  }
  tucson->close();
}

void checkSettings(const RunSettings& s, const DataSet& data) {
  const int f = s.fitopt;
  if (s.rcs) {
    // The regional codes of the RCS menu.
    const bool regional = f == kRegionalFriedman || f == kRegionalLowess ||
                          f == kRegionalRunningMedian || f == kRegionalAgeDependentSpline ||
                          (f >= kRegionalExpOrLine && f <= kRegionalGeneralExpB1) ||
                          (f >= kRegionalFixedSplineMin && f <= kMaxYears) ||
                          (f <= kRegionalPercentSplineMax && f >= -100);
    if (!regional) badSetting("fitopt " + std::to_string(f) + " is not a regional curve option");
    if (f == kRegionalLowess && (s.lowessPercent < 1 || s.lowessPercent > 100))
      badSetting("lowessPercent (the lowess window) must lie between 1 and 100");
    if (f == kRegionalRunningMedian && (s.medianWindow < 3 || s.medianWindow % 2 == 0))
      badSetting("medianWindow (the running median window) must be odd and at least 3");
  } else {
    // The series codes of the curve fit menu (9 stands for the median length
    // and is replaced by it in the dialogue: give that length instead).
    const bool series = (f <= kFitPercentSplineMax && f >= -100) || f == kFitFriedman ||
                        f == kFitRawAverage || (f >= kFitExpOrLine && f <= kFitFallingLine) ||
                        f == kFitMean || f == kFitAgeDependentSpline ||
                        (f >= kFitFixedSplineMin && f <= kMaxYears);
    if (!series) badSetting("fitopt " + std::to_string(f) + " is not a curve fit option");
  }
  if (f == kFitFriedman && (s.alpha < 0 || s.alpha > 9))
    badSetting("alpha (the Friedman alpha) must lie between 0 and 9");
  if ((f == kFitAgeDependentSpline || f == kRegionalAgeDependentSpline) &&
      (s.adsstart < 1 || s.adsstart > kMaxYears))
    badSetting("adsstart (the spline stiffness) must be at least 1 year");
  if (s.rbarwin != 0 && (s.rbarwin < 25 || s.rbarwin % 2 == 0 || s.rbarwin > kMaxYears))
    badSetting("rbarwin (the running RBAR window) must be odd and at least 25 years, or 0");
  if (!admissibleStabilization(s.stabopt))
    badSetting("stabopt " + std::to_string(s.stabopt) + " is not a stabilization option");
  if (!(s.convtol > 0.0f) || !std::isfinite(s.convtol))
    badSetting("convtol (the convergence criterion) must be a positive number");
  if (!s.pith.empty() && s.pith.offsets.size() != static_cast<std::size_t>(data.nser))
    badSetting("pith must hold one age offset per series (" + std::to_string(data.nser) + ")");
  const int w = s.answers.finalDetrending;
  if (w != 0 && ((w >= -9 && w <= 9) || w < -100 || w > kMaxYears))
    badSetting("the final detrending wavelength must be at least 10 years or -10 to -100 percent");
  if (s.answers.truncation < 0) badSetting("the truncation age must not be negative");

  // Settings that contradict each other.
  if (!s.residuals && s.powerTransform)
    contradiction("powerTransform true (the transformation is for residuals)",
                  "residuals false (ratios)");
  if (!s.rcs && !s.pith.empty())
    contradiction("pith (age offsets, used by the regional curve)", "rcs false");
  if (!s.rcs && s.answers.truncation != 0)
    contradiction("the truncation age (of the regional curve)", "rcs false");
  if (w != 0 && s.rbarwin == 0)
    contradiction("the final detrending wavelength (in the RBAR stage)", "rbarwin 0");
  // The final detrending is asked for the models -2 and 6 only: a series
  // option keeps its model (0 becomes 6); a regional fit may fall back to 6.
  if (w != 0 && !s.rcs && f != kFitRawAverage && f != kFitMean)
    contradiction("the final detrending wavelength (of the models -2 and 6)",
                  "fitopt " + std::to_string(f));
}

DataSetRun runDataSet(const DataSet& dataIn, const RunSettings& settingsIn, OutputSink& sink,
                      const DataSetRunOptions& options) {
  DataSet data = dataIn;
  if (data.stem.empty() || data.logname.empty() || data.spectraname.empty()) {
    const OutputNames names = outputNames(data.dfile, kVersionTag);
    if (data.stem.empty()) data.stem = names.stem;
    if (data.logname.empty()) data.logname = names.log;
    if (data.spectraname.empty()) data.spectraname = names.spectra;
  }
  for (std::string& line : data.title) line.resize(100, ' ');
  checkSettings(settingsIn, data);
  const RunSettings& settings = settingsIn;
  SettingsDecisions decisions(settings.answers, options.messages);
  const std::unique_ptr<TextOut> log = sink.create(data.logname, FileMode::kRecord);

  // What the list loop of the dialogue writes when it reads the data set.
  log->line(" THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE");
  for (const std::string& line :
       {" " + kStars50,
        " Data set number " + fmtI(options.number, 3) + " being processed: " + data.dfile,
        " " + kStars50}) {
    log->line("");
    log->line(line);
  }
  log->line(" DATA TITLE: " + data.title[0]);
  std::string header = " ";
  padTo(header, 30);
  std::string total = " TOTAL SERIES READ IN:";
  padTo(total, 30);
  log->line("");
  log->line(header + "    NS   IFY   ILY   NYR");
  log->line(total + fmtI(data.nser, 6) + fmtI(data.ify(), 6) + fmtI(data.ily(), 6) +
            fmtI(data.nyr(), 6) + "  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS");

  // The run sequence with the choices of the settings.
  logIndexType(*log, settings);
  segmentLengthStatistics(decisions, *log, data);
  Matrix<float> values = data.rw0;
  removeRadialGrowth(decisions, *log, values, data.iyr, data.nser, settings.removeRadialGrowth);
  logCurveFit(*log, settings);
  logChronologyChoices(*log, settings);
  logConvergence(*log);

  DataSetRun run;
  EngineIo io{decisions, *log, sink, options.checkpoint};
  Matrix<float> measurements;
  run.outcome = standardizeWithRetries(
      io, data, settings,
      [&](const Attempt& attempt) -> const Matrix<float>& {
        return prepareMeasurements(decisions, *log, values, data.iyr, data.nser, settings, attempt,
                                   measurements);
      },
      run.results);
  run.fitopt = run.results.model;
  run.stabopt = run.results.stabilization;
  if (run.outcome == EngineOutcome::kDataSetUnusable) {
    const std::string& why = run.results.why;
    decisions.put();
    decisions.say("Data set skipped: " + why + ".");
    log->line(" DATA SET SKIPPED: " + toUpper(why) + ".");
    log->close();
    return run;
  }
  restoreStandardChronology(run.results, data.nyr());
  run.spectra = spectraOf(run.results, data.nyr());
  writeSpectraFile(decisions, *log, sink, data, run.spectra, run.results.model);
  writeChronologyTables(sink, data, run.results, settings.fitopt);
  log->close();
  return run;
}

}  // namespace sylvanex
