// Stage 4 of the engine: the signal-free iterations after the first pass.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/matrix.h"
#include "common/seriescolumns.h"
#include "engine/alignment.h"
#include "engine/attempt.h"
#include "engine/firstpass.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "engine/types.h"
#include "engine/workspace.h"

namespace sylvanex {

// The iteration limit and the slots of the regional-curve history: the
// initial curve and one curve per iteration, iteration 100 included.
inline constexpr int kMaxIterations = 100;
inline constexpr int kHistorySlots = kMaxIterations + 1;

enum class IterationEnd {
  kConverged,          // the test statistic reached the threshold
  kIterationLimit,     // the iteration limit without reaching it
  kRetryWithConstant,  // the statistic rose: the attempt is to be repeated with a larger constant
  kRetriesExhausted,   // the statistic rose on the last retry: the preceding iteration is kept
  kNotANumber,         // the statistic of the last iteration is not a number: no chronology
};

// How the iterations of an attempt run: the curve fits, the method's
// switches of the settings, the option the attempt started with (it chooses
// the test statistic), what the attempt's rules say of its iterations, and
// what the attempt without constant handed on.
struct IterationRules {
  // The curve of each series in individual mode (the raw data average is
  // detrended by each series' mean line), and the regional model in RCS mode.
  SeriesFit fit;
  RegionalSettings regionalFit;
  int meanCode = kBiweightMean;
  int fitoptAtEntry = 0;
  float convtol = 0.0001f;
  bool medians = true;           // the test takes medians of the absolute differences
  bool highPass = true;          // the differences are high-passed before the test
  bool skipLeadingYears = true;  // the thin leading years stay out of the test
  bool keepMean = true;          // signal-free series keep the level of the measurements
  bool adjustMean = true;        // the chronology is shifted to mean 1 (and its thin years frozen)
  bool holdChangingFits = true;  // from iteration 5 a series whose fit changes model is held
  bool firstSpread = false;      // ratio indices get the spread they had without constant
  bool mayRetry = true;          // a rising statistic asks for a retry with a larger constant
  // From the attempt without constant: the standard chronology after its
  // mean adjustment (the history's column 0), and the spread of each
  // series' first-pass indices (firstSpread).
  std::span<const float> standardWithoutConstant;
  std::span<const float> spreadWithoutConstant;
};
// The rules of the iterations of an attempt that starts with `option`.
IterationRules iterationRules(const RunSettings& settings, int option, const AttemptRules& attempt,
                              const FirstAttempt& memory);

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
  // The model in use when the iterations ended: the option the attempt
  // started with (the raw data average as 6), or the simpler model a
  // regional fit fell back to.
  int model = 0;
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
  // The model each series' curve had in the kept iteration.
  std::vector<int> seriesModels;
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
// message is shown. Every output describes the kept iteration: after a
// discarded one (a retry or exhausted retries), the signal-free files, the
// regional-curve history and the graphs hold the iteration before it.
// A statistic that is not a number ends the iterations at once
// (kNotANumber): nothing is written and no graph shown.
IterationResult iterate(const Alignment& a, const Measurements& m, const FirstPass& first,
                        const IterationRules& rules, std::optional<RegionalStart>& regional,
                        EngineTools& tools);

}  // namespace sylvanex
