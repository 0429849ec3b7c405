// The engine's work storage, the loop over series that spreads the series
// over the threads, and the per-series diagnostic files of a pass.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "common/matrix.h"
#include "common/seriescolumns.h"
#include "engine/decisions.h"
#include "engine/sink.h"
#include "fit/curvefits.h"
#include "fit/fitreport.h"
#include "fit/spline.h"
#include "stats/rbar.h"
#include "stats/robust.h"

namespace sylvanex {

struct Alignment;

// Scratch of one thread in the loops over series: one series, its curve and
// indices at a time, and the work storage of its curve fit.
struct SeriesScratch {
  std::vector<float> series, curve, index;  // one series (at most NYR values)
  std::vector<float> residuals;             // scratch of calind
  CurveFitWork fits;
};

// The engine's work storage: scratch only, sized to the data set, reused by
// every attempt and iteration and owned by the caller of the stages; what a
// stage hands to the next is in its return value. The calendar-aligned
// matrices hold row k = year IFY + k, kMissing outside a series; the matrices
// in series layout (column i from the series' first year) have as many rows
// as the longest series. The cells outside the series are set to kMissing
// once, when a matrix is sized (shapeForSeries): every stage writes only the
// cells of a series' own years.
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
  Matrix<float> sfx;  // signal-free measurements, series layout (RCS mode)
  // Per-year scratch (NYR values), each named by what it holds:
  // the scale and depth of robsum calls that keep only the mean;
  std::vector<float> scale;
  std::vector<int> depth;
  // an iteration's change of the chronology, its high-pass spline and the
  // absolute changes over the test span (iterate.cpp);
  std::vector<float> differences, smoothedDifferences, absoluteDifferences;
  // a chronology under spline stabilization, the spline's scale and the
  // stabilized result (stabilize.cpp), and the final detrending's spline
  // and detrended chronology (finish.cpp);
  std::vector<float> stabilizing, stabilizingScale, stabilized;
  std::vector<float> detrendingSpline, detrended;
  // the curves of a graph being drawn (more values than NYR for a graph
  // against the iterations) and the constant line drawn beside them.
  std::vector<float> graphFirst, graphSecond, graphLine;
  SplineWork spline;                     // the high-pass of the chronology differences
  std::vector<SeriesScratch> perThread;  // the loops over series, one per thread
  // The loops over series: what the fit of each series reports, and the
  // error of a series whose fit failed, told in series order after the loop.
  std::vector<FitReport> seriesReports;
  std::vector<std::exception_ptr> seriesErrors;
  RbarWork rbar;     // the running RBAR of both chronologies
  RowOrders orders;  // the rows' orders in the robust means of the indices
};

// Sizes the workspace for the data set of `a` (keeps what is large enough).
void prepareWorkspace(const Alignment& a, Workspace& work);

// Gives a matrix of the workspace the shape rows x cols with every cell
// kMissing, unless it has that shape already: then it is left as it is (its
// cells outside the series are still kMissing, see Workspace).
void shapeForSeries(Matrix<float>& m, int rows, int cols);
// The same for the calendar-aligned matrices: the series of `a` in their years.
void shapeForSeries(SeriesColumns& m, const Alignment& a);

// Calls body(i, scratch, report) for every series i of `ids`, spread over
// the threads of the installed pool, each call with the scratch of its
// thread and the report of its series. A call may write only what belongs
// to its series. Afterwards the reports are told in series order, as from a
// loop, and the exception of the first series that threw one is thrown
// after the reports of the series before it (a ComputeError naming that
// series).
void forEachSeries(std::span<const std::string> ids, Decisions& user, Workspace& work,
                   const std::function<void(int, SeriesScratch&, FitReport&)>& body);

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
// block(kind, i, out) appends the text of series i of file `kind` to `out`.
// The blocks are formatted a few series per task (side by side where there
// are threads) and written in order, so every file is the same as from a
// loop.
void writeSeriesBlocks(SeriesFiles& files, int kinds, int nser,
                       const std::function<void(int kind, int i, std::string& out)>& block);

}  // namespace sylvanex
