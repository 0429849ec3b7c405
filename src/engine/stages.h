// The stages of the signal-free engine, with what each takes and hands on.
// Internal to src/engine: the driver sees only standardize.h.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dataset.h"
#include "common/matrix.h"
#include "common/seriescolumns.h"
#include "common/textfile.h"
#include "engine/decisions.h"
#include "engine/graph.h"
#include "engine/sink.h"
#include "engine/standardize.h"
#include "fit/curvefits.h"
#include "fit/fitreport.h"
#include "fit/rcurve.h"
#include "fit/spline.h"
#include "stats/rbar.h"
#include "stats/robust.h"

namespace sylvanex {

// The iteration limit and the slots of the regional-curve history: the
// initial curve and one curve per iteration, iteration 100 included.
inline constexpr int kMaxIterations = 100;
inline constexpr int kHistorySlots = kMaxIterations + 1;
// The leading run of thinly replicated years is left out of the test only
// when at least this many years remain.
inline constexpr int kMinTestYears = 20;
// Years of at most this sample depth form the leading run that the test
// leaves out and that the iterations freeze after their first.
inline constexpr int kThinDepth = 5;

// What the attempt without constant hands to its retries.
struct FirstAttempt {
  bool recorded = false;
  int fitopt = 0;          // the fit option as chosen (0: the raw data average in every attempt)
  float m0 = 0.0f;         // mean of its raw standard chronology
  std::vector<float> sd0;  // standard deviation of each series' first-pass indices
  std::vector<float> p0;   // its standard chronology after the mean adjustment
  Matrix<float> stdcrn0;   // its standard chronology as robsum gave it
};

// Scratch of one thread in the loops over series: one series, its curve and
// indices at a time, and the work storage of its curve fit.
struct SeriesScratch {
  std::vector<float> series, curve, index;  // one series (at most NYR values)
  std::vector<float> residuals;             // scratch of calind
  CurveFitWork fits;
};

// The engine's work storage: sized to the data set, reused by every attempt
// and iteration, and owned by the caller of the stages. The calendar-aligned
// matrices live here (row k = year IFY + k, kMissing outside a series); the
// matrices in series layout (column i from the series' first year) have as
// many rows as the longest series. The cells outside the series are set to
// kMissing once, when a matrix is sized (shapeForSeries): every stage writes
// only the cells of a series' own years.
struct Workspace {
  // The indices of every series, calendar aligned (each series in its own
  // years only): the first pass forms its standard chronology from them,
  // every iteration its own.
  SeriesColumns indices;
  // Two generations, this iteration's and the preceding one's (indexed
  // alternately), so an ending that discards the last iteration can deliver
  // the kept one: F, the final indices (calendar aligned), and the
  // signal-free series, curves and indices of individual mode (series layout).
  std::array<SeriesColumns, 2> finals;
  std::array<Matrix<float>, 2> lastRaw, lastCurve, lastIndex;
  Matrix<float> sfx;                       // signal-free measurements, series layout (RCS mode)
  std::vector<float> line;                 // a constant line drawn beside a graph (NYR)
  std::vector<float> work1, work2, work3;  // per-year scratch (NYR)
  std::vector<int> stiff;                  // per-year spline stiffness (NYR)
  std::vector<int> depth;                  // depths of robsum calls whose depth is not kept
  SplineWork spline;                       // the high-pass of the chronology differences
  std::vector<SeriesScratch> perThread;    // the loops over series, one per thread
  // The loops over series: what the fit of each series reports, and the
  // error of a series whose fit failed, told in series order after the loop.
  std::vector<FitReport> seriesReports;
  std::vector<std::exception_ptr> seriesErrors;
  RbarWork rbar;     // the running RBAR of both chronologies
  RowOrders orders;  // the rows' orders in the robust means of the indices
};

struct EngineState::Impl {
  FirstAttempt first;
  Workspace work;
};

// --- stage 1: alignment (alignment.cpp) -----------------------------------------

// The data set's shape as the engine sees it, and the mean segment length and
// mean approximate tree age of every year.
struct Alignment {
  explicit Alignment(const DataSet& d) : data(d) {}

  const DataSet& data;  // identifiers, years, titles, file name (never changed)
  int nser = 0;
  int ify = 0;  // the earliest first year: row 0 of every per-year array
  int nyr = 0;
  std::vector<int> length;        // n(i)
  std::vector<int> offset;        // calendar row of each series' first value
  std::vector<int> pith;          // age offset of each series (0 where none is used)
  std::vector<RowSpan> calendar;  // calendar rows of each series (offset, length)
  int longest = 0;                // the longest series: rows of the series-layout matrices
  std::vector<float> msl;         // mean segment length per year
  std::vector<float> mta;         // mean approximate tree age per year
  std::string stem;               // names every diagnostic file
  bool ratios = true;             // ratio indices (else residuals)
  bool ptrans = false;            // power-transformed data (residual file names)

  int lengthOf(int i) const { return length[static_cast<std::size_t>(i)]; }
  int offsetOf(int i) const { return offset[static_cast<std::size_t>(i)]; }
  int pithOf(int i) const { return pith[static_cast<std::size_t>(i)]; }
};

// Checks the ages, fills every per-series and per-year value above and draws
// the mean segment length graph (attempt without constant, unless the run
// follows a regional redo). Uses work.indices as scratch and sizes the
// workspace for the data set.
Alignment alignment(const DataSet& data, const Measurements& m, const RunSettings& settings,
                    Workspace& work, EngineIo& io);

// Sizes the workspace for the data set of `a` (keeps what is large enough).
void prepareWorkspace(const Alignment& a, Workspace& work);

// Gives a matrix of the workspace the shape rows x cols with every cell
// kMissing, unless it has that shape already: then it is left as it is (its
// cells outside the series are still kMissing, see Workspace).
void shapeForSeries(Matrix<float>& m, int rows, int cols);
// The same for the calendar-aligned matrices: the series of `a` in their years.
void shapeForSeries(SeriesColumns& m, const Alignment& a);

// Calls body(i, scratch, report) for every series i = 0..nser-1, spread over
// the threads of the installed pool, each call with the scratch of its
// thread and the report of its series. A call may write only what belongs
// to its series. Afterwards the reports are told on `con` in series order,
// as from a loop, and the exception of the first series that threw one is
// thrown after the reports of the series before it.
void forEachSeries(int nser, Decisions& user, Workspace& work,
                   const std::function<void(int, SeriesScratch&, FitReport&)>& body);

// Tells the user what a fit reports (its notes in order; a note that waits
// for RETURN pauses).
void reportFit(Decisions& user, const FitReport& report);

// The three per-series diagnostic files of one pass (data, curves, indices),
// each started with the data file's first title line.
struct SeriesFiles {
  std::array<std::unique_ptr<TextOut>, 3> files;
  bool hasIndices = true;
  void close();
};
// The standard (first pass) or the signal-free files; withIndices false
// leaves the index file out.
enum class SeriesPass { kStandard, kSignalFree };
void openSeriesFiles(SeriesFiles& f, const Alignment& a, DiagnosticFiles& files, SeriesPass pass,
                     bool withIndices);

// Writes the series blocks of the first `kinds` files of a pass:
// block(kind, i, out) writes series i of file `kind` to `out`. Where there
// are threads, the blocks are formatted a few series per task and written
// in order, so every file is the same as from a loop.
void writeSeriesBlocks(SeriesFiles& files, int kinds, int nser,
                       const std::function<void(int kind, int i, std::ostream& out)>& block);

// The initial regional curve and the choices made with it (RCS mode).
struct RegionalStart {
  RegionalCurve curve;    // the fit of the measurements
  int truncation = 0;     // T: ages beyond it do not enter any regional fit of the attempt
  bool plotlots = false;  // draw the regional curve and every series in every iteration
};

// The fit of `values` (column i from series i's first ring) with the current
// model and truncation age; the model and parameters the fit reports are
// written back into the settings.
void fitRegional(Decisions& user, const Alignment& a, const Matrix<float>& values, int truncation,
                 RunSettings& settings, RegionalCurve& out);

// Fits, draws and discusses the initial regional curve. No value when the
// user asks for a different regional detrending.
std::optional<RegionalStart> initialRegionalCurve(const Alignment& a, const Measurements& m,
                                                  RunSettings& settings, EngineIo& io);

// --- stage 2: first pass (firstpass.cpp) ----------------------------------------

// The leading years of low sample depth of the standard chronology.
struct LeadingYears {
  int nlead1 = 0;     // leading years of depth exactly 1
  int nlead5 = 0;     // leading years of depth at most 5 (nlead1 when too few years remain)
  int cnt = 0;        // years from nlead1 on: the span of the mean adjustments
  int ntest = 0;      // years of the convergence test, from nlead5 on
  int firstser = -1;  // the series that alone makes the depth-1 years (nlead1 >= 1)

  // First row after the depth-1 run.
  int after() const { return nlead1 >= 1 ? nlead1 : 0; }
  // Rows of the test span: the ntest rows after the leading nlead5 years.
  int testFirst() const { return nlead5 >= 1 ? nlead5 : 0; }
  int testCount(int nyr) const { return nlead5 >= 1 ? ntest : nyr; }
};
// Counts them from the sample depth of every year (NYR = depth.size()).
LeadingYears leadingYears(std::span<const int> depth);

struct FirstPass {
  Matrix<float> stdcrn;          // NYR x 2: the standard chronology (mean adjusted), its scale
  std::vector<int> depth;        // sample depth per year
  std::vector<float> rbarInput;  // the chronology stage 3 stabilizes (shifted by m0 only)
  std::vector<float> start;      // the chronology the iterations start from
  LeadingYears lead;
  std::vector<float> meanx;  // the level each signal-free series is rescaled to
  std::vector<int> option;   // the fit option of each series
  // Every series in series layout (column i from its first year, kMissing
  // below it): its standard indices (the running RBAR of the standard
  // chronology correlates them), and for the final graphs its measurements
  // and curve less the attempt's constant (without constant: as fitted).
  Matrix<float> indices, raw, curves;
};

// Every series detrended once in the ordinary way: its curve (own fit above
// the floor, or the regional curve at its ages), its indices, the standard
// chronology and its mean adjustments. The attempt without constant writes
// the series files and records what its retries reuse into `first`.
FirstPass firstPass(const Alignment& a, const Measurements& m, const RegionalStart* regional,
                    const RunSettings& settings, FirstAttempt& first, SeriesFiles* files,
                    Workspace& work, EngineIo& io);

// --- stages 3 and 5: stabilization (stabilize.cpp) ------------------------------

// Running RBAR tables of one chronology.
struct RbarTables {
  Matrix<float> crn;   // NYR x 3: the chronology, its running- and constant-RBAR versions
  Matrix<float> stat;  // NYR x 5: depth, RBAR1, NEFF1, RBAR2, NEFF2
};

// Stage 3: the standard chronology stabilized by running RBAR (and, as the
// user accepts it, a spline). Brings first.stdcrn column 0 to mean 1 over the
// years after the depth-1 run; returns the stabilized standard chronology
// and its RBAR tables.
// The running RBAR correlates the first pass's indices; its table goes to
// `files`. A retry (an attempt with a constant) asks nothing, draws nothing
// and leaves its line in the log to noteStandardStabilization.
struct StandardStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
};
StandardStabilization stabilizeStandard(FirstPass& first, const Alignment& a,
                                        const Attempt& attempt, bool rawMean, int rbarwin,
                                        int& stabopt, Workspace& work, DiagnosticFiles& files,
                                        EngineIo& io);
// The log line of a spline stabilization of the standard chronology
// (`stabopt` not 0).
void noteStandardStabilization(int stabopt, TextOut& log);

// Stage 5: the signal-free chronology `ssf` (its final level) stabilized by
// running RBAR over `indices` and (as the user accepts it) a spline. Brings
// `ssf` to mean 1 after the depth-1 run; returns the stabilized chronology
// and the RBAR tables.
struct SignalFreeStabilization {
  std::vector<float> stabilized;
  RbarTables rbar;
};
SignalFreeStabilization stabilizeSignalFree(std::span<float> ssf, float levelOfLast,
                                            const SeriesColumns& indices, const FirstPass& first,
                                            const Alignment& a, bool quiet, bool rawMean,
                                            int rbarwin, int& stabopt, Workspace& work,
                                            DiagnosticFiles& files, EngineIo& io);

// --- stage 4: the signal-free iterations (iterate.cpp) --------------------------

enum class IterationEnd {
  kConverged,          // the test statistic reached the threshold
  kIterationLimit,     // the iteration limit without reaching it
  kRetryWithConstant,  // the statistic rose: the attempt is to be repeated with a larger constant
  kRetriesExhausted,   // the statistic rose on the last retry: the preceding iteration is kept
  kNotANumber,         // the statistic of the last iteration is not a number: no chronology
};

// The four convergence statistics of one iteration, the columns of the log table.
struct IterationStats {
  float uwmn = 0.0f, uwmd = 0.0f, wtmn = 0.0f, wtmd = 0.0f;
};

// The statistic that decides after iteration `iteration`: the unweighted
// mean for the first; then the unweighted statistics for the stiff models
// (-2, 0, 1, 2, 6, judged by the option at entry) and the count-weighted ones
// for the flexible fits, medians or means as `medians` says.
float testStatistic(int iteration, int fitoptAtEntry, bool medians, const IterationStats& s);

// What follows an iteration whose test statistic is `statistic` (`previous`
// that of the iteration before): the threshold is met, the iteration limit
// is reached, or, from iteration 7 on, the statistic rose.
enum class IterationStep { kNext, kConverged, kIterationLimit, kNotMonotonic };
IterationStep nextStep(int iteration, float statistic, float previous, float convtol);

// Fit-option hold of individual mode (`hold`): from iteration 5 on, a
// series whose fit reported another model than in the iteration before
// (`previous`), or the mean line, is fitted again with the spline at 66
// percent of its length (option 1) or the mean line (every other option).
// No value when the series keeps the model it reported.
std::optional<int> heldOption(bool hold, int iteration, int fitopt, int previous, int reported);

// The mark of a convergence statistic in the log table: '*' when it is below
// the smallest value so far (which it then becomes), else a blank.
char markSmallest(float value, float& smallest);

struct IterationResult {
  IterationEnd end = IterationEnd::kConverged;
  int niter = 0;         // iterations kept
  Matrix<float> ssfcrn;  // NYR x 2: chronology of the kept iteration's indices, its scale
  Matrix<float> itcrn;   // NYR rows: the standard chronology (column 0) and the chronology
                         // of every iteration computed (at most kHistorySlots columns)
  Matrix<float> diffs;   // NYR rows: chronology differences of every iteration computed
  std::vector<IterationStats> history;  // statistics of iterations 1..niter (index 0 unused)
  float levelOfLast = 0.0f;             // mean of the kept iteration's chronology as robsum gave it
  // The indices the running RBAR of the signal-free chronology correlates:
  // the last iteration's as calind gave them, or after a discarded iteration
  // the kept one's final indices.
  SeriesColumns indices;
  // The kept iteration of every series (series layout), as the signal-free
  // files hold it: the signal-free series and curve less the constant, the
  // final indices.
  Matrix<float> ssfData, ssfCurves, ssfIndices;
  // RCS: the regional-curve history (see EngineResults); its used slots are
  // the initial curve's and those of iterations 1..niter (historySlots()).
  Matrix<float> rchist;
  int historySlots() const { return niter + 1; }
};

// The signal-free iterations after the first pass: refit every series (or
// the regional curve) to the measurements with the chronology taken out,
// until the chronology stops changing. In every ending but a retry, the
// final signal-free chronology is formed from the kept iteration, its
// diagnostic files, history file and graphs are written and the closing
// message is shown.
// Every output describes the kept iteration: after a discarded one (a retry
// or exhausted retries), the signal-free files, the regional-curve history
// and the graphs hold the iteration before it. The statistic is chosen by
// the option the attempt started with (fitoptAtEntry); fitopt 0 becomes 6;
// regional fits write the model they used into settings. A statistic that is
// not a number ends the iterations at once (kNotANumber): nothing is
// written and no graph drawn.
IterationResult iterate(const Alignment& a, const FirstPass& first, const Measurements& m,
                        std::optional<RegionalStart>& regional, RunSettings& settings,
                        int fitoptAtEntry, const FirstAttempt& memory, Workspace& work,
                        DiagnosticFiles& files, EngineIo& io);

// --- stage 5: finish (finish.cpp) ------------------------------------------------

// Wavelength of the splines that smooth the chronology of every iteration in
// the last graph: 10 years below 101 years of chronology, 30 below 501, 50
// below 2001, else 100.
int historySplineWavelength(int nyr);

// Both chronologies at a common level, the signal-free chronology stabilized
// (stage 5 of stabilize.cpp), the optional final detrending of a regional
// chronology, the final scale of the stabilized chronologies, the iteration
// history graphs; returns what the driver reads.
EngineResults finish(const Alignment& a, FirstPass& first, StandardStabilization& standard,
                     IterationResult& it, const Attempt& attempt, RunSettings& settings,
                     const FirstAttempt& memory, Workspace& work, DiagnosticFiles& files,
                     EngineIo& io);

// --- small numeric helpers shared by the stages (standardize.cpp) ---------------

float meanOf(std::span<const float> x);
struct MeanSd {
  float mean = 0.0f;
  float sd = 0.0f;
};
MeanSd meanSdOf(std::span<const float> x);
// x = (x - from.mean) / from.sd * toSd + toMean. A spread that is 0 or not a
// number cannot be rescaled: the values are then only moved to toMean.
void rescale(std::span<float> x, MeanSd from, float toSd, float toMean);
void floorAtZero(std::span<float> x);
// A fitted series curve raised to kCurveFloor where it falls below it.
void floorCurve(std::span<float> curve);
// The regional curve at the ages of series i: its fitted values from the
// series' pith offset on, one per ring.
std::span<const float> curveAtSeriesAges(const RegionalCurve& rc, const Alignment& a, int i);
// Moves x so that its mean over rows first..first + count - 1 is 1; values
// below 0 become 0.
void shiftToMeanOne(std::span<float> x, int first, int count);
// Rows first..first + count - 1 of x.
std::span<float> rows(std::span<float> x, int first, int count);
std::span<const float> rows(std::span<const float> x, int first, int count);
// A line of n copies of value, in the per-year scratch `buffer`.
std::span<const float> constantLine(std::vector<float>& buffer, int n, float value);
// Fixed-width legend of the running RBAR graphs: the window right-aligned in 2
// positions below 100, else 3.
std::string windowText(int rbarwin);
// The graph of series a (blue) and b (red), and the optional c (black),
// against n years from firstYear.
YearSeriesGraph yearsGraph(std::span<const float> a, std::span<const float> b, int n, int firstYear,
                           std::span<const float> c, GraphLabels texts);

}  // namespace sylvanex
