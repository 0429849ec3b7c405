// The R package's entry to the engine library: the readers and runDataSet,
// with their values converted to R vectors and back. Nothing here computes
// a number of the method; the R functions (R/sylvanex.R) check the
// arguments and build the data frames.
//
// Nothing is printed from C++: the readers' warnings and the engine's lines
// are returned, and the R side shows them with warning() and message().
// What the engine's entry refuses, and a computation that cannot go on,
// come back as values that the R side turns into an R error, so no R error
// unwinds through C++ frames. The only exception that leaves these functions
// is an interrupt (Ctrl-C), which Rcpp's wrapper hands to R.
#include <Rcpp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/computeerror.h"
#include "common/dataset.h"
#include "common/fatal.h"
#include "common/limits.h"
#include "common/parallel.h"
#include "common/text.h"
#include "engine/fitoptions.h"
#include "engine/input.h"
#include "engine/iterate.h"
#include "engine/run.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "fit/fitcodes.h"
#include "fit/spline.h"
#include "input/loaddat.h"
#include "input/pithy.h"
#include "input/readreport.h"
#include "stats/rbar.h"
#include "stats/robust.h"

namespace {

using namespace sylvanex;

// A stop's console lines as one message: the lines without their blank
// column, empty lines left out.
std::string stopMessage(const FatalStop& stop) {
  std::string text;
  for (const std::string& line : stop.lines()) {
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    if (!text.empty()) text += "\n";
    text += t;
  }
  return text.empty() ? std::string(stop.what()) : text;
}

// What the readers say, kept for the R side: the warnings (each one message)
// and the other console lines (shown when the user asks for them).
class KeptReport final : public ReadReport {
 public:
  using ReadReport::warning;
  void warning(const std::vector<std::string>& lines) override {
    std::string text;
    for (const std::string& line : lines) {
      if (!text.empty()) text += "\n";
      text += trim(line);
      logLines.push_back(line);
    }
    warnings.push_back(text);
  }
  void say(std::string_view line) override { messages.emplace_back(trimRight(line)); }
  void put(std::string_view line) override { messages.emplace_back(trimRight(line)); }
  void pause(std::string_view) override {}

  std::vector<std::string> warnings;
  std::vector<std::string> messages;
  std::vector<std::string> logLines;  // the warnings' lines as the data set's log keeps them
};

// The decisions of a run from R: the settings' answers; the engine's lines
// kept for the R side, its pauses (texts of the console's) dropped.
class RDecisions final : public SettingsDecisions {
 public:
  RDecisions(const EngineAnswers& answers, std::vector<std::string>* lines)
      : SettingsDecisions(answers, lines) {}
  void pause(std::string_view) override {}
};

// A data set's own files in a folder; the files that collect the blocks of
// every data set of a run of a list are not written.
class DataSetFiles final : public FileSink {
 public:
  using FileSink::FileSink;
  TextOut& collection(const std::string& name) override { return none_.collection(name); }

 private:
  NullSink none_;
};

// The series with gaps (values below zero or not a number), as the engine's
// check before the method finds them: the series (numbered from 1), the
// number of missing values and their years, for the R side to name.
Rcpp::List gapsList(const std::vector<SeriesGaps>& gaps) {
  Rcpp::IntegerVector series, count;
  Rcpp::CharacterVector years;
  for (const SeriesGaps& g : gaps) {
    series.push_back(g.series + 1);
    count.push_back(g.count);
    years.push_back(g.years);
  }
  return Rcpp::List::create(Rcpp::Named("series") = series, Rcpp::Named("count") = count,
                            Rcpp::Named("years") = years);
}

double toR(float value) {
  return value == kMissing ? NA_REAL : static_cast<double>(value);
}

// The first `columns` columns of a per-year matrix (NYR rows) as an R matrix.
Rcpp::NumericMatrix yearColumns(const Matrix<float>& m, int nyr, int columns) {
  Rcpp::NumericMatrix out(nyr, columns);
  for (int c = 0; c < columns; ++c)
    for (int k = 0; k < nyr; ++k) out(k, c) = c < m.cols() && k < m.rows() ? toR(m(k, c)) : NA_REAL;
  return out;
}

// A matrix in series layout (column i = series i from its first year) on the
// calendar years of the data set, NA outside each series.
Rcpp::NumericMatrix calendarColumns(const Matrix<float>& m, const DataSet& data) {
  Rcpp::NumericMatrix out(data.nyr(), data.nser);
  std::fill(out.begin(), out.end(), NA_REAL);
  for (int i = 0; i < data.nser && i < m.cols(); ++i) {
    const int offset = data.firstYear(i) - data.ify();
    for (int t = 0; t < data.length(i) && t < m.rows(); ++t) out(offset + t, i) = toR(m(t, i));
  }
  return out;
}

// The RBAR/EPS table of a chronology as the program writes it: year, sample
// depth, then RBAR, EPS and NEFF of the running and of the constant-sample
// RBAR; NA where no window had a valid RBAR.
Rcpp::NumericMatrix rbarTable(const Matrix<float>& stat, int ify, int nyr) {
  Rcpp::NumericMatrix out(nyr, 8);
  const Matrix<float> eps = epsTable(stat);
  for (int k = 0; k < nyr; ++k) {
    out(k, 0) = ify + k;
    out(k, 1) = std::trunc(stat(k, kRbarDepth));
    const int columns[2][2] = {{kRbar1, kNeff1}, {kRbar2, kNeff2}};
    for (int s = 0; s < 2; ++s) {
      const float r = stat(k, columns[s][0]);
      const bool none = r == kNoRbar;
      out(k, 2 + 3 * s) = none ? NA_REAL : r;
      out(k, 3 + 3 * s) = none ? NA_REAL : eps(k, s);
      out(k, 4 + 3 * s) = stat(k, columns[s][1]);
    }
  }
  Rcpp::colnames(out) =
      Rcpp::CharacterVector{"year", "NC", "RBAR1", "EPS1", "NEFF1", "RBAR2", "EPS2", "NEFF2"};
  return out;
}

RunSettings settingsFrom(const Rcpp::List& s) {
  RunSettings r;
  r.residuals = Rcpp::as<bool>(s["residuals"]);
  r.powerTransform = Rcpp::as<bool>(s["power_transform"]);
  r.removeRadialGrowth = Rcpp::as<bool>(s["radial"]);
  r.fitopt = Rcpp::as<int>(s["fitopt"]);
  r.rcs = Rcpp::as<bool>(s["rcs"]);
  r.alpha = Rcpp::as<int>(s["alpha"]);
  // The window of the regional lowess (percent of the ages) or running
  // medians (years), whichever the curve is.
  const int window = Rcpp::as<int>(s["window"]);
  if (r.rcs && r.fitopt == kRegionalLowess) r.lowessPercent = window;
  if (r.rcs && r.fitopt == kRegionalRunningMedian) r.medianWindow = window;
  r.adsstart = Rcpp::as<int>(s["stiffness"]);
  r.noincr = Rcpp::as<bool>(s["no_increase"]);
  if (!Rf_isNull(s["pith"])) r.pith.offsets = Rcpp::as<std::vector<int>>(s["pith"]);
  r.meanopt =
      Rcpp::as<int>(s["mean"]) == kArithmeticMean ? MeanMethod::kArithmetic : MeanMethod::kBiweight;
  r.rbarwin = Rcpp::as<int>(s["rbar_window"]);
  r.stabopt = Rcpp::as<int>(s["stabilize"]);
  r.convtol = Rcpp::as<float>(s["tolerance"]);
  r.answers.truncation = Rcpp::as<int>(s["truncate"]);
  r.answers.finalDetrending = Rcpp::as<int>(s["final_detrending"]);
  return r;
}

}  // namespace

// Reads a data file through the program's readers. Returns the series (ids,
// first years, values), the title lines, the warnings and console lines,
// and `error` (NULL when the file was read).
// [[Rcpp::export(.sx_read_file)]]
Rcpp::List sxReadFile(std::string path, std::string name, int format, double headerLines,
                      int columns, std::string sentinel) {
  KeptReport report;
  Rcpp::RObject error = R_NilValue;
  LoadResult result;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = Rcpp::wrap("cannot open file " + name);
  } else {
    ReadAnswers answers;
    answers.format = format;
    answers.headerLines = static_cast<long long>(headerLines);
    answers.columns = columns;
    answers.sentinel = sentinel;
    try {
      result = readDataFile(in, name, answers, report);
      if (result.readerr != 0) error = Rcpp::wrap(result.why);
    } catch (const FatalStop& stop) {
      error = Rcpp::wrap(stopMessage(stop));
    }
  }
  const std::size_t n = result.series.size();
  Rcpp::CharacterVector ids(n);
  Rcpp::IntegerVector first(n);
  Rcpp::List values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SeriesRecord& s = result.series[i];
    ids[i] = std::string(trim(s.id));
    first[i] = s.first;
    Rcpp::NumericVector v(s.values.size());
    for (std::size_t t = 0; t < s.values.size(); ++t) v[t] = s.values[t];
    values[i] = v;
  }
  Rcpp::CharacterVector title(3);
  if (result.hasTitle)
    for (std::size_t k = 0; k < 3; ++k) title[k] = std::string(trimRight(result.title[k]));
  // The gaps a data set of these series would be refused for, found by the
  // check the engine makes before the method.
  Rcpp::RObject gaps = R_NilValue;
  if (Rf_isNull(error) && n > 0) {
    const DataSetInput input = dataSetInput(result, {}, name);
    const std::vector<SeriesGaps> missing = missingValues(input.data);
    if (!missing.empty()) gaps = gapsList(missing);
  }
  return Rcpp::List::create(Rcpp::Named("ids") = ids, Rcpp::Named("first") = first,
                            Rcpp::Named("values") = values, Rcpp::Named("title") = title,
                            Rcpp::Named("has_title") = result.hasTitle,
                            Rcpp::Named("warnings") = Rcpp::wrap(report.warnings),
                            Rcpp::Named("log") = Rcpp::wrap(report.logLines),
                            Rcpp::Named("messages") = Rcpp::wrap(report.messages),
                            Rcpp::Named("error") = error, Rcpp::Named("gaps") = gaps);
}

// The pith offsets of a pith offset file, read as the program reads one (the
// first `format` of every line after `headerLines`), for a data set of
// `nser` series: the offsets and the lines the log keeps of the read, or
// `error`.
// [[Rcpp::export(.sx_read_pith)]]
Rcpp::List sxReadPith(std::string path, std::string format, double headerLines, int nser) {
  PithReadAnswers answers;
  answers.format = format;
  answers.headerLines = static_cast<long long>(headerLines);
  const PithRead read = readPithOffsets(path, answers, nser);
  if (!read.ok) {
    std::string why = read.errorText;
    if (read.errorLine > 0) why += " (line " + std::to_string(read.errorLine) + ")";
    return Rcpp::List::create(Rcpp::Named("error") = why);
  }
  std::vector<std::string> warnings;
  for (const std::string& line : read.shown)
    if (line.find("WARNING") != std::string::npos) warnings.emplace_back(trim(line));
  return Rcpp::List::create(Rcpp::Named("offsets") = Rcpp::wrap(read.offsets.pith),
                            Rcpp::Named("report") = Rcpp::wrap(read.offsets.report),
                            Rcpp::Named("warnings") = Rcpp::wrap(warnings));
}

namespace {

// R's interrupt as the run's checkpoint: asked on R's own thread only (the
// engine calls it there, between attempts and inside its long loops), and
// at most every 50 ms, as asking costs more than a loop's unit of work.
Checkpoint interruptCheckpoint() {
  const std::thread::id rThread = std::this_thread::get_id();
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  return [rThread, last] {
    if (std::this_thread::get_id() != rThread) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - *last < std::chrono::milliseconds(50)) return;
    *last = now;
    Rcpp::checkUserInterrupt();
  };
}

// The values of a run for the R side: the chronologies, the series, the
// tables and what the engine did (the model of every series, the iteration
// history, the regional curve by age, the constant and the retries).
Rcpp::List runValues(const DataSetRun& run, int fitopt) {
  const DataSet& data = run.data;
  const EngineResults& r = run.results;
  const RunSettings& settings = run.settings;
  const int nyr = data.nyr();
  const bool rbar = settings.rbarwin != 0;
  Rcpp::List out;
  out["ify"] = data.ify();
  out["depth"] = Rcpp::IntegerVector(r.depth.begin(), r.depth.begin() + nyr);
  out["stdcrn"] = yearColumns(r.stdcrn, nyr, 2);
  out["ssfcrn"] = yearColumns(r.ssfcrn, nyr, 2);
  out["stbcrn"] = yearColumns(r.stbcrn, nyr, 2);
  out["ssf_indices"] = calendarColumns(r.ssfIndices, data);
  out["ssf_curves"] = calendarColumns(r.ssfCurves, data);
  out["std_indices"] = calendarColumns(r.stdIndices, data);
  out["std_curves"] = calendarColumns(r.stdCurves, data);
  out["rbar_std"] =
      rbar ? Rcpp::RObject(rbarTable(r.stdRbarstat, data.ify(), nyr)) : Rcpp::RObject(R_NilValue);
  out["rbar_ssf"] =
      rbar ? Rcpp::RObject(rbarTable(r.rbarstat, data.ify(), nyr)) : Rcpp::RObject(R_NilValue);

  // The model of each series' curve in the delivered iteration, in words.
  Rcpp::IntegerVector models(r.seriesModels.begin(), r.seriesModels.end());
  Rcpp::CharacterVector words(models.size());
  for (R_xlen_t i = 0; i < models.size(); ++i) words[i] = modelInWords(settings, models[i]);
  out["series_models"] = models;
  out["series_words"] = words;
  out["model"] = r.model;
  out["model_words"] = modelInWords(settings, r.model);
  out["chosen_words"] = modelInWords(settings, fitopt);
  out["fitopt"] = fitopt;

  // The convergence statistics of every iteration and the one tested.
  const int niter = r.niter;
  Rcpp::NumericMatrix history(niter, 5);
  for (int j = 1; j <= niter; ++j) {
    const IterationStats& h = r.history[static_cast<std::size_t>(j)];
    history(j - 1, 0) = h.uwmn;
    history(j - 1, 1) = h.uwmd;
    history(j - 1, 2) = h.wtmn;
    history(j - 1, 3) = h.wtmd;
    history(j - 1, 4) = testStatistic(j, fitopt, settings.medianTest, h);
  }
  out["history"] = history;
  out["iterations"] = niter;
  out["converged"] = r.converged;
  out["constant"] = static_cast<double>(r.constant);
  out["retries"] = r.attempt;
  out["stabilization"] = r.stabilization;

  // The regional curve by biological age: its mean and fit, initial and of
  // every iteration kept (ages without a value are NA).
  if (settings.rcs && r.rchist.rows() > 0) {
    const int ages = r.rchist.rows();
    const int columns = std::min(r.rchist.cols(), 2 * r.rchistSlots);
    Rcpp::NumericMatrix curve(ages, columns);
    for (int c = 0; c < columns; ++c)
      for (int a = 0; a < ages; ++a) curve(a, c) = toR(r.rchist(a, c));
    out["regional"] = curve;
  }

  // What the summary figure shows: the signal-free chronology's 30-year
  // smoothing spline (half the amplitude of a 30-year cycle passes).
  std::vector<float> smooth(static_cast<std::size_t>(nyr));
  const std::span<const float> chronology = r.ssfcrn.column(0).first(static_cast<std::size_t>(nyr));
  const bool solved = nyr >= kFewestForSpline && spline1(chronology, smooth, 30).solved;
  out["smooth"] = solved ? Rcpp::RObject(Rcpp::wrap(smooth)) : Rcpp::RObject(R_NilValue);
  return out;
}

}  // namespace

// Standardizes the series (ids, first years, values, NA inside a series
// for a gap) with the settings list made by sx_standardize, through the
// engine's one entry, as the console runs a data set named `name` (its
// file: the files and the log are named after it) with the title lines and
// the reader's warnings (`log`) of its read. With `folder` the data set's
// files are written there (the run-wide files of a list are not). Returns
// the results, or `gaps` (the series with gaps, which the entry refuses),
// `error` (a refusal that stops a run: settings it refuses, the limits; or a
// computation that cannot go on) or `unusable` (a data set the entry skips:
// no chronology can be formed).
// [[Rcpp::export(.sx_standardize)]]
Rcpp::List sxStandardize(Rcpp::CharacterVector ids, Rcpp::IntegerVector first, Rcpp::List values,
                         std::string name, Rcpp::CharacterVector title,
                         Rcpp::CharacterVector readerLog, Rcpp::List settingsList, int threads,
                         std::string folder) {
  const Checkpoint checkpoint = interruptCheckpoint();
  LoadResult read;
  read.series.resize(static_cast<std::size_t>(ids.size()));
  std::vector<float> widths;
  for (R_xlen_t i = 0; i < ids.size(); ++i) {
    checkpoint();
    SeriesRecord& s = read.series[static_cast<std::size_t>(i)];
    s.id = Rcpp::as<std::string>(ids[i]);
    s.first = first[i];
    const Rcpp::NumericVector v = values[i];
    s.values.assign(v.begin(), v.end());
    for (const float w : s.values)
      if (w >= 0.0f) widths.push_back(w);
  }
  // The median width, for the R side's check of the unit.
  double medianWidth = NA_REAL;
  if (!widths.empty()) {
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    medianWidth = *middle;
  }
  std::vector<float>().swap(widths);
  if (title.size() == 3) {
    read.hasTitle = true;
    for (int k = 0; k < 3; ++k)
      read.title[static_cast<std::size_t>(k)] = Rcpp::as<std::string>(title[k]);
  }
  const DataSetInput input =
      dataSetInput(std::move(read), Rcpp::as<std::vector<std::string>>(readerLog), name);
  RunSettings settings = settingsFrom(settingsList);
  if (!Rf_isNull(settingsList["pith_report"]))
    settings.pith.report = Rcpp::as<std::vector<std::string>>(settingsList["pith_report"]);
  if (!settings.rcs && settings.fitopt == kFitMedianLengthSpline) {
    // As the dialogue does, from the median of the segment lengths.
    std::vector<float> lengths(input.data.seglen);
    settings.fitopt = medianLengthSplineOption(static_cast<int>(mfs(lengths).median));
  }
  std::vector<std::string> messages;
  DataSetRun run;
  int poolSize = 1;
  try {
    ThreadPool pool(threads > 0 ? std::min(threads, kMaxThreads) : threadsFromEnvironment());
    poolSize = pool.size();
    RDecisions decisions(settings.answers, &messages);
    NullSink none;
    DataSetFiles files(folder);
    RunContext context;
    context.pool = &pool;
    context.checkpoint = checkpoint;
    run = runDataSet(
        input, settings, decisions,
        folder.empty() ? static_cast<OutputSink&>(none) : static_cast<OutputSink&>(files), context);
    if (!folder.empty()) files.closeCollections();
  } catch (const ComputeError& error) {
    return Rcpp::List::create(Rcpp::Named("error") = std::string(error.what()),
                              Rcpp::Named("messages") = Rcpp::wrap(messages));
  } catch (const FatalStop& stop) {
    // A file that cannot be written.
    return Rcpp::List::create(Rcpp::Named("error") = stopMessage(stop),
                              Rcpp::Named("messages") = Rcpp::wrap(messages));
  }
  if (run.outcome == DataSetOutcome::kRefused) {
    if (run.refusal.kind == RefusalKind::kMissingValues)
      return Rcpp::List::create(Rcpp::Named("gaps") = gapsList(run.refusal.gaps),
                                Rcpp::Named("messages") = Rcpp::wrap(messages));
    return Rcpp::List::create(Rcpp::Named("error") = run.refusal.text(),
                              Rcpp::Named("messages") = Rcpp::wrap(messages));
  }
  if (run.outcome == DataSetOutcome::kSkipped) {
    return Rcpp::List::create(Rcpp::Named("unusable") = run.refusal.text(),
                              Rcpp::Named("messages") = Rcpp::wrap(messages));
  }
  Rcpp::List out = runValues(run, settings.fitopt);
  out["messages"] = Rcpp::wrap(messages);
  out["threads"] = poolSize;
  out["median_width"] = medianWidth;
  return out;
}

// The names an R user gives the curve fit options (sx_standardize's `curve`),
// from the engine's one table of option names: the series options, or with
// `regional` those of the regional curve, each with its code.
// [[Rcpp::export(.sx_curve_names)]]
Rcpp::IntegerVector sxCurveNames(bool regional) {
  std::vector<int> codes;
  std::vector<std::string> names;
  for (const FitOptionName& option : regional ? regionalFitOptions() : seriesFitOptions()) {
    if (option.rName.empty()) continue;
    codes.push_back(option.code);
    names.emplace_back(option.rName);
  }
  Rcpp::IntegerVector out(codes.begin(), codes.end());
  out.names() = Rcpp::wrap(names);
  return out;
}
