// The types the engine's stages share: what an attempt works on, what every
// stage works with (the tools), how an attempt ends and what it hands back.
// The stages include this header, not the orchestrator's (standardize.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/matrix.h"
#include "engine/attempt.h"
#include "engine/decisions.h"
#include "engine/settings.h"
#include "engine/sink.h"

namespace sylvanex {

struct Workspace;
class DiagnosticFiles;

// Lower bound of every series' curve in individual mode: a curve that comes
// near or below zero would turn its ratios into spikes.
inline constexpr float kCurveFloor = 0.02f;

// A caller's chance to stop a long run: called before every attempt and
// every iteration; it throws to stop the run.
using Checkpoint = std::function<void()>;

// The measurements of one attempt in series layout: column i holds series i
// from its first year (row 0) on; at least as many rows as the longest
// series, nser columns.
struct Measurements {
  const Matrix<float>& values;
  Attempt attempt;
};

// What the engine asks, tells and shows through, the data set's log, where
// its diagnostic files go, and the caller's checkpoint.
struct EngineIo {
  Decisions& decisions;
  TextOut& log;
  OutputSink& sink;
  Checkpoint checkpoint = {};
};

// What every stage of an attempt works with besides its own inputs: the
// engine's work storage, the data set's diagnostic files, the user (the
// questions, messages and graphs), the log and the caller's checkpoint.
struct EngineTools {
  Workspace& work;
  DiagnosticFiles& files;
  Decisions& user;
  TextOut& log;
  const Checkpoint& checkpoint;
  void check() const {
    if (checkpoint) checkpoint();
  }
};

// The curve fit of one series as curvefits takes it: the option in use and
// the parameters of its model.
struct SeriesFit {
  int option = kFitAgeDependentSpline;
  float alpha = 7.0f;  // -5: the super smoother's alpha (its bass value)
  int stiffness = 50;  // 8: starting stiffness of the age-dependent spline
  bool noIncrease = false;
};
// The series fit of `option` with the parameters of the settings.
SeriesFit seriesFitOf(const RunSettings& settings, int option);

// One year's convergence statistics of the signal-free iterations, the
// columns of the log's table.
struct IterationStats {
  float uwmn = 0.0f, uwmd = 0.0f, wtmn = 0.0f, wtmd = 0.0f;
};

// What a finished attempt hands back. Row k of the per-year matrices is
// year IFY + k.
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
  // The four convergence statistics of iterations 1..niter (index 0 unused).
  std::vector<IterationStats> history;
  // RCS mode: the mean and fitted regional curve by biological age (row a - 1
  // is age a) of the initial fit (columns 0, 1) and of every iteration kept
  // (columns 2k, 2k + 1), as the "_RCScurves.txt" file holds them.
  Matrix<float> rchist;
  int rchistSlots = 0;
  // The delivered iteration of every series, as the "_SSF_" files hold it:
  // column i holds series i from its first year (row 0), kMissing below it;
  // the signal-free measurements and the curve less the constant, the indices.
  Matrix<float> ssfData, ssfCurves, ssfIndices;
  // The first pass (standard) of the delivered attempt in the same layout:
  // every series' curve (less the attempt's constant) and its indices.
  Matrix<float> stdCurves, stdIndices;
  // The model the curve of each series had in the delivered iteration (the
  // option its fit reported; the regional model for all in RCS mode).
  std::vector<int> seriesModels;
  // The model in use at the end: the option as chosen, or the simpler model
  // a regional fit fell back to; the raw data average (0) has become 6.
  int model = 0;
  // The spline stabilization accepted (settings.stabopt unless the user
  // chose another while looking at the graphs).
  int stabilization = 0;
  int attempt = 0;         // the delivered attempt: 0, or the retries with a constant
  float constant = 0.0f;   // added to the measurements of the delivered attempt
  bool converged = false;  // its iterations met the convergence criterion
  // The wavelength in years of the spline the final detrending took out of
  // stbcrn column 1 (the stabilized signal-free chronology); 0: none.
  int finalDetrendingYears = 0;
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

}  // namespace sylvanex
