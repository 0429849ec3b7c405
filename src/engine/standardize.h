// The signal-free engine: one data set from its measurements to the standard,
// signal-free and variance-stabilized chronologies.
//
// `standardize` is one attempt, a sequence of stages each in its own file:
//   alignment.cpp   the data set's years and ages, mean segment length and
//                   tree age; in RCS mode the initial regional curve and its
//                   dialogue (the user may ask for a different regional
//                   detrending: the attempt ends there)
//   firstpass.cpp   first-pass ("standard") indices, the standard chronology
//                   and its leading years of low sample depth
//   stabilize.cpp   running RBAR and spline stabilization of a chronology
//   iterate.cpp     the signal-free iterations, until the chronology stops
//                   changing, the iteration limit, or a rising statistic
//                   that asks for a retry with a constant added
//   finish.cpp      both chronologies brought to a common level, the
//                   signal-free chronology stabilized, the optional final
//                   detrending, the results handed back
// `standardizeWithRetries` is the engine loop of one data set: an attempt
// without constant, then retries with a growing constant while the
// iterations ask for them. The driver and the engine tests both use it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/matrix.h"
#include "common/textfile.h"
#include "engine/attempt.h"
#include "engine/decisions.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "fit/fitcodes.h"
#include "stats/robust.h"

namespace sylvanex {

// Lower bound of every series' curve in individual mode: a curve that comes
// near or below zero would turn its ratios into spikes.
inline constexpr float kCurveFloor = 0.02f;

// What the driver reads after a finished run. Row k is year IFY + k.
struct EngineResults {
  Matrix<float> stdcrn;       // NYR x 2: standard chronology, its per-year scale
  Matrix<float> stdcrn0;      // NYR x 2: as robsum gave it in the attempt without constant
  Matrix<float> ssfcrn;       // NYR x 2: signal-free chronology, its per-year scale
  Matrix<float> stbcrn;       // NYR x 2: stabilized standard and signal-free (rbarwin > 0)
  std::vector<int> depth;     // NYR sample depths
  Matrix<float> rbarstat;     // NYR x 5: depth, RBAR1, NEFF1, RBAR2, NEFF2 (signal-free)
  Matrix<float> stdRbarstat;  // NYR x 5: the same of the standard chronology (rbarwin > 0)
  Matrix<float> itcrn;        // NYR x (up to 101): columns 0 (standard) .. niter hold the
                              // chronology of each iteration (rescaled after a retry)
  int niter = 0;              // iterations kept
  // RCS mode: the mean and fitted regional curve by biological age (row a - 1
  // is age a) of the initial fit (columns 0, 1) and of every iteration kept
  // (columns 2k, 2k + 1), as the "_RCScurves.txt" file holds them.
  Matrix<float> rchist;
  int rchistSlots = 0;
  // The delivered iteration of every series, as the "_SSF_" files hold it:
  // column i holds series i from its first year (row 0), kMissing below it;
  // the signal-free measurements and the curve less the constant, the indices.
  Matrix<float> ssfData, ssfCurves, ssfIndices;
  float constant = 0.0f;   // added to the measurements of the delivered attempt
  bool converged = false;  // its iterations met the convergence criterion
  // kDataSetUnusable: why no chronology could be formed (the only field set).
  std::string why;
};

// How an attempt ended.
enum class EngineOutcome {
  kFinished,            // the results are final
  kRetryWithConstant,   // the iterations stopped decreasing: try again with a larger constant
  kRedoRegionalChoice,  // the user asked for a different regional detrending; nothing computed
  kDataSetUnusable,     // no chronology can be formed from this data set and option (results.why)
};

// The measurements of one attempt in series layout: column i holds series i
// from its first year (row 0) on; at least as many rows as the longest
// series, nser columns.
struct Measurements {
  const Matrix<float>& values;
  Attempt attempt;
};

// What the engine asks, tells and shows through, the data set's log, and
// where its diagnostic files go.
struct EngineIo {
  Decisions& decisions;
  TextOut& log;
  OutputSink& sink;
};

// What the attempt without constant hands to its retries, and the engine's
// work storage (sized to the data set, reused by every attempt). One per data
// set; a redo of the data set starts a fresh one.
class EngineState {
 public:
  EngineState();
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  struct Impl;  // engine/state.h: for the engine's stages and their tests
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One attempt on the data set `data` (ids, years, titles, file name; its
// matrices are not read or changed) with the prepared measurements `m`.
// Retries (m.attempt.number > 0) need the state of the attempt without
// constant. The results are written only when the outcome is kFinished
// (kDataSetUnusable: only results.why). A convergence statistic that is not
// a number (the indices of some year could not be formed: a curve of zero
// under a measurement of zero, for one) makes the data set unusable.
//
// Throws FatalStop: pith offsets that put a ring beyond biological age 9001
// or below age 1 (kDataError), "/" at a stabilization menu (kUserStop); and
// whatever the routines it calls throw (end of input at a question, for one).
EngineOutcome standardize(EngineIo& io, const DataSet& data, const Measurements& m,
                          RunSettings& settings, EngineState& state, EngineResults& results);

// Prepares the measurements of the data set for an attempt and returns them:
// series layout (see Measurements), attempt.constant() added to every value, kMissing
// below each series. The caller owns the matrix (the driver prepares them in
// DataSet::rw from the values as read, power transforms them and reports the
// constant); the engine only reads it.
using PrepareMeasurements = std::function<const Matrix<float>&(const Attempt&)>;

// The engine loop of one data set: attempt 0, then attempts 1, 2, ... up to
// kMaxRetries while an attempt ends with kRetryWithConstant. Returns
// kFinished, kRedoRegionalChoice or kDataSetUnusable.
EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineResults& results);
// The same with the caller's state (the tests look into it afterwards).
EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineState& state,
                                     EngineResults& results);

}  // namespace sylvanex
