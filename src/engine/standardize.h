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

#include "common/dataset.h"
#include "common/matrix.h"
#include "engine/attempt.h"
#include "engine/settings.h"
#include "engine/types.h"

namespace sylvanex {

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
// matrices are not read or changed) with the prepared measurements `m` and
// the settings (never written: the model in use and the stabilization the
// user accepted are kept in the state, from attempt to attempt, and come
// back in the results). Retries (m.attempt.number > 0) need the state of the
// attempt without constant. The results are written only when the outcome
// is kFinished (kDataSetUnusable: only results.why). A convergence statistic
// that is not a number (the indices of some year could not be formed: a
// curve of zero under a measurement of zero, for one) makes the data set
// unusable.
//
// Throws what the routines it calls throw: ComputeError when a computation
// cannot go on, and what the decisions throw (end of input at a question,
// "/" at a stabilization menu, for the console).
EngineOutcome standardize(EngineIo& io, const DataSet& data, const Measurements& m,
                          const RunSettings& settings, EngineState& state, EngineResults& results);

// Prepares the measurements of the data set for an attempt and returns them:
// series layout (see Measurements), attempt.constant() added to every value, kMissing
// below each series. The caller owns the matrix (the driver prepares them in
// DataSet::rw from the values as read, power transforms them and reports the
// constant); the engine only reads it.
using PrepareMeasurements = std::function<const Matrix<float>&(const Attempt&)>;

// The engine loop of one data set: attempt 0, then attempts 1, 2, ... up to
// kMaxRetries while an attempt ends with kRetryWithConstant. Returns
// kFinished, kRedoRegionalChoice or kDataSetUnusable.
EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, const RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineResults& results);
// The same with the caller's state (the tests look into it afterwards).
EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, const RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineState& state,
                                     EngineResults& results);

}  // namespace sylvanex
