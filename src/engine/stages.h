// The stages of the signal-free engine and the state they share. Internal to
// src/engine: the driver sees only standardize.h.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "common/matrix.h"
#include "common/textfile.h"
#include "engine/standardize.h"
#include "fit/rcurve.h"
#include "plot/protocol.h"

namespace sylvanex {

// The iteration limit and the slots of the regional-curve history: the
// initial curve and one curve per iteration, iteration 100 included.
inline constexpr int kMaxIterations = 100;
inline constexpr int kHistorySlots = kMaxIterations + 1;
// Retries with a growing constant before the iterations give up.
inline constexpr int kMaxRetries = 10;
// The leading run of thinly replicated years is left out of the test only
// when at least this many years remain.
inline constexpr int kMinTestYears = 20;

// What survives between the calls of one data set (the call without added
// constant and its retries), and the work storage of every call.
struct EngineState::Impl {
  // Values of the call without added constant, used by its retries.
  bool firstCallDone = false;
  int fitoptEntry = 0;     // fit option at entry of that call
  float m0 = 0.0f;         // mean of its raw standard chronology
  std::vector<float> sd0;  // standard deviation of each series' first-pass indices
  std::vector<float> p0;   // its standard chronology after the mean adjustment
  Matrix<float> stdcrn0;   // its standard chronology as robsum gave it

  // Work storage: sized to the data set, reused by every call and iteration.
  std::vector<int> length;   // n(i)
  std::vector<int> offset;   // calendar row of each series' first value, off(i)
  std::vector<int> pith;     // age offset of each series (0 where none given)
  std::vector<float> msl;    // mean segment length per year
  std::vector<float> mta;    // mean approximate tree age per year
  std::vector<float> meanx;  // MEANX(i)
  Matrix<int> opt;           // fit option history: nser x (kMaxIterations + 2)
  Matrix<float> firstRaw, firstCurve, firstIndex;  // first pass, series layout
  Matrix<float> sfx;  // signal-free measurements, series layout (RCS mode)
  // Two generations, this iteration's and the preceding one's (indexed
  // alternately), so an ending that discards the last iteration can deliver
  // the kept one: F, the final indices (calendar rows), and the signal-free
  // series, curves and indices of individual mode (series layout).
  std::array<Matrix<float>, 2> finals;
  std::array<Matrix<float>, 2> lastRaw, lastCurve, lastIndex;
  Matrix<float> diffs;                      // D: NYR x kMaxIterations
  Matrix<float> rchist;                     // highest age x 2 * kHistorySlots: RC and fRC per slot
  RegionalCurve rc;                         // the last regional fit
  std::vector<float> series, curve, index;  // one series at a time (NYR)
  std::vector<float> prev;                  // P: the chronology of the preceding iteration
  std::vector<float> work1, work2, work3;   // per-year scratch (NYR)
  std::vector<int> stiff;                   // per-year spline stiffness (NYR)
  std::vector<int> scratchDepth;            // depths of robsum calls whose depth is not kept
};

// The four convergence statistics of one iteration, the columns of the log table.
struct IterationStats {
  float uwmn = 0.0f, uwmd = 0.0f, wtmn = 0.0f, wtmd = 0.0f;
};

// One call of standardize: the call's arguments and the values its stages
// hand on to each other.
struct Run {
  Run(Console& c, OutputFile& l, PlotContext& p, DataSet& d, EngineSettings& es,
      EngineState::Impl& state, EngineResults& results)
      : con(c), log(l), plots(p), data(d), s(es), st(state), r(results) {}

  Console& con;
  OutputFile& log;
  PlotContext& plots;
  DataSet& data;
  EngineSettings& s;
  EngineState::Impl& st;
  EngineResults& r;

  int nser = 0;
  int ify = 0;
  int nyr = 0;
  int maxAge = 0;    // highest biological age of any ring (RCS mode)
  std::string stem;  // names every diagnostic file
  int fitopt0 = 0;   // fit option at entry (the test statistic and the RAW texts)
  bool rbarStage = false;
  int truncation = 0;  // T of the regional fits
  int plotlots = 0;
  std::array<OutputFile, 3> stdFiles;  // data, curves, indices of the first pass

  // Leading-year counts of the standard chronology.
  int nlead1 = 0, nlead5 = 0, cnt = 0, ntest = 0;
  int firstser = -1;  // the series that alone makes the leading years

  // Iterations.
  int niter = 0;
  int endNtry = 0;                      // ntry at the end of the iterations
  float mC = 0.0f;                      // mean of the last chronology robsum gave
  int finalIndex = 0;                   // which of st.finals holds the delivered F
  int slots = 0;                        // used slots of the regional-curve history
  std::vector<IterationStats> history;  // statistics of iterations 1..niter

  bool rawMean() const { return fitopt0 == kFitRawMean; }
  bool ratios() const { return s.resid == 0; }
  int pithOf(int i) const { return st.pith[static_cast<std::size_t>(i)]; }
  int lengthOf(int i) const { return st.length[static_cast<std::size_t>(i)]; }
  int offsetOf(int i) const { return st.offset[static_cast<std::size_t>(i)]; }
  // Rows of the test span: the ntest rows after the leading nlead5 years.
  int testFirst() const { return nlead5 >= 1 ? nlead5 : 0; }
  int testCount() const { return nlead5 >= 1 ? ntest : nyr; }
};

// Stage 1 (alignment.cpp).
void prepareEntry(Run& run);                // sizes, offsets, the age check, the stem
void meanSegmentLength(Run& run);           // msl, mta and their graph
void openStandardFiles(Run& run);           // the three first-pass files (call without constant)
bool initialRegionalCurve(Run& run);        // false: the user asked for a different RCS detrending
void storeHistorySlot(Run& run, int slot);  // RC and fRC of the last fit into rchist
// The regional curve of `values` (column i from series i's first ring) with
// the call's option and truncation age; the option and parameters the fit
// reports are written back into the settings.
void fitRegional(Run& run, const Matrix<float>& values);
std::string diagnosticName(const Run& run, std::string_view pass, std::string_view kind);

// Stage 2 (firstpass.cpp).
void firstPass(Run& run);

// Stages 3 and 5 (stabilize.cpp).
void stabilizeStandard(Run& run);
void stabilizeSignalFree(Run& run);

// Stage 4 (iterate.cpp). False when the call returns for a retry.
bool iterate(Run& run);

// Stage 5 (finish.cpp).
void finish(Run& run);

// Small numeric helpers shared by the stages (standardize.cpp).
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

}  // namespace sylvanex
