// The signal-free engine: one data set from prepared measurements to the
// standard, signal-free and variance-stabilized chronologies.
//
// Stages, each in its own file so a reader can follow a data set through them:
//   1 alignment.cpp   mean segment length and tree age, the file stem, the
//                     initial regional curve and its dialogue (RCS mode)
//   2 firstpass.cpp   first-pass ("standard") indices, standard chronology,
//                     leading-year counts, the series diagnostic files
//   3 stabilize.cpp   running RBAR and spline stabilization of the standard
//                     chronology
//   4 iterate.cpp     the signal-free iterations until convergence
//   5 finish.cpp      final level of the chronologies, RBAR and stabilization
//                     of the signal-free chronology (stabilize.cpp), the
//                     final RCS detrending, the iteration-history graphs
#pragma once

#include <memory>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"
#include "common/matrix.h"
#include "common/textfile.h"
#include "fit/curvefits.h"
#include "plot/protocol.h"

namespace sylvanex {

// Fit option codes the engine tests by value.
inline constexpr int kFitRawMean = 0;             // raw data average, then option 6
inline constexpr int kFitNegExpOrLine = 1;        // negative exponential, fallbacks
inline constexpr int kFitStabilizedSpline = -66;  // spline at 66 % of the length

// Inputs from the dialogue and the driver's fixed switches; some are in/out.
struct EngineSettings {
  int fitopt = 8;        // in/out: 0 becomes 6; the regional fit may rewrite it
  float rparam = 0.0f;   // in/out: real parameter of the fit option
  int iparam = 0;        // in/out: integer parameter of the regional option
  int meanopt = 2;       // 1 arithmetic mean, 2 Tukey biweight
  char fitswitch = 'n';  // 'n': fit-option stabilization from iteration 5 on
  char keepmean = 'y';   // 'y': signal-free series keep the mean of the measurements
  char hpdiff = 'y';     // 'y': chronology differences are high-passed before the test
  char adjmean = 'y';    // 'y': chronologies are shifted to mean 1
  char medtest = 'y';    // 'y': medians of absolute differences, 'n': means
  char skiplead = 'y';   // 'y': leading low-depth years stay out of the test
  float convtol = 0.0001f;
  int rbarwin = 0;            // running RBAR window in years; 0: no RBAR stage
  int stabopt = 0;            // in/out: 0 none, 1 age-dependent, <= -10 / >= 10 spline
  int rcs = 0;                // not 0: regional curve standardization
  int redo = 0;               // in/out: 1 when the user asked for a different RCS detrending
  int resid = 0;              // 0 ratios, not 0 residuals
  int ptrans = 0;             // not 0: the data were power transformed (file names only)
  float addconst = 0.0f;      // the constant the driver added (0.1 * ntry)
  int adsstart = 0;           // starting stiffness (years) of the age-dependent spline
  int noincr = 0;             // 1: the age-dependent spline must not rise at its end
  std::vector<int> pith;      // age offset per series (rings missing to the pith)
  int pithok = 0;             // not 0: age offsets are used
  std::vector<float> floorv;  // lower bound of each series' curve (driver: 0.02)
  int ntry = 0;               // in/out: 0 first call; 1..10 the driver retries with a
                              // constant added; 0 or 11 after the call: finished
};

// What the driver reads after a normal end (ntry 0 or 11). Row k is year IFY + k.
struct EngineResults {
  Matrix<float> stdcrn;    // NYR x 2: standard chronology, its per-year scale
  Matrix<float> stdcrn0;   // NYR x 2: as robsum gave it on the call without constant
  Matrix<float> ssfcrn;    // NYR x 2: signal-free chronology, its per-year scale
  Matrix<float> stbcrn;    // NYR x 2: stabilized standard and signal-free (rbarwin > 0)
  std::vector<int> depth;  // NYR sample depths
  Matrix<float> rbarcrn;   // NYR x 3: chronology, running-RBAR and constant-RBAR versions
  Matrix<float> rbarstat;  // NYR x 5: depth, RBAR1, NEFF1, RBAR2, NEFF2
  Matrix<float> itcrn;     // NYR x 101: columns 0 (standard) .. niter hold the chronology
                           // of each iteration (rescaled after a retry)
  int niter = 0;           // iterations kept
};

// Everything that must survive from the call without added constant to its
// retries, and the engine's work storage (sized to the data set, reused by
// every call). The driver owns one per data set and starts a fresh one for a
// redo or the next data set.
class EngineState {
 public:
  EngineState();
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  struct Impl;  // engine/stages.h: for the engine's stages and their tests
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One call processes one data set (see the stage list above). Early returns:
// settings.redo = 1 (the user asked for a different RCS detrending: nothing
// else is computed), or settings.ntry 1..10 (the iterations stopped
// decreasing: the driver adds 0.1 * ntry to the measurements and calls again
// with the same state). ntry 0 or 11 on return: the results are final.
//
// `log` is the data set's open log file. data.rw must hold the prepared
// measurements in series layout; the engine shifts rw and rwork to calendar
// rows and leaves them so.
//
// Throws FatalStop: pith offsets that put a ring beyond biological age 9001
// or below age 1 (kDataError), a convergence statistic that is not a number
// (kFatalCondition), "/" at a stabilization menu (kUserStop); and whatever
// the routines it calls throw (end of input at a question, for one).
void standardize(Console& con, OutputFile& log, PlotContext& plots, DataSet& data,
                 EngineSettings& settings, EngineState& state, EngineResults& results);

}  // namespace sylvanex
