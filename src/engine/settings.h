// How one data set is standardized: every choice of the option dialogue as
// a typed value, the method's fixed switches, and the answers a run from
// settings gives where the dialogue asks while the engine runs.
//
// A value made with RunSettings{} holds the documented defaults, the choices
// of a run that answers every question with RETURN: residual indices of
// power-transformed data, radial growth differences left in, the
// age-dependent spline of each series from a stiffness of 50 years with its
// end allowed to rise, the Tukey biweight mean, a running RBAR window of 51
// years, age-dependent spline stabilization and a convergence criterion of
// 0.0001. The dialogue fills one such value; the engine reads it and never
// writes it (the model it finally used and the stabilization the user
// accepted come back in its results).
//
// Each field means one thing. The parameters of a curve fit model belong to
// that model and are read only when it is chosen: alpha by the super
// smoother (-5, per series or regional), adsstart by the age-dependent
// splines (8, -2), noincr by the series spline (8), lowessPercent and
// medianWindow by the regional lowess (-4) and running medians (-3).
// Settings that contradict each other are refused by the run's checks
// (engine/checks.h, settingsRefusal), naming both.
#pragma once

#include <string>
#include <vector>

#include "fit/fitcodes.h"
#include "stats/robust.h"

namespace sylvanex {

// The mean chronology: its code is what the user types (1 or 2).
enum class MeanMethod : int {
  kArithmetic = kArithmeticMean,  // non-robust arithmetic mean
  kBiweight = kBiweightMean,      // Tukey biweight mean
};

// The answers of a run from settings where the dialogue asks while the
// engine runs (SettingsDecisions gives them; the console asks the user).
struct EngineAnswers {
  // "Truncate Regional Curve?": 0 no; otherwise the biological age beyond
  // which the regional model is not fitted (the curve is first fitted whole,
  // then again with this age, as when the user answers T and types it).
  int truncation = 0;
  // "Plot lots of tree rings?": no.
  bool plotEveryTree = false;
  // "Final RCS chronology detrending?" (asked for the models -2 and 6 only):
  // 0 no; otherwise the wavelength of the spline taken out, in years from 10
  // up, or below -9 a percentage of the chronology's years; the result is
  // accepted.
  int finalDetrending = 0;
};

// The age offsets of a regional curve: the rings missing
// between the pith and the first measured ring of each series, in the order
// of the series, as a pith offset file gives them. Empty: no offsets, every
// series starts at the pith. `report` holds the lines the data set's log
// keeps of how they were read (the file, the count, the warnings), when
// they were read from a file (input/pithy.h).
struct AgeOffsets {
  std::vector<int> offsets;
  std::vector<std::string> report;
  bool empty() const { return offsets.empty(); }
};

struct RunSettings {
  // --- indices (asked for the first data set only) ---------------------------
  bool residuals = true;            // residuals from the curves; false: ratios
  bool powerTransform = true;       // adaptive power transformation (of residuals only)
  bool removeRadialGrowth = false;  // each series divided by its mean (asked on every pass)

  // --- curve fit --------------------------------------------------------------
  // The option code as typed (fit/fitcodes.h): the series codes of the curve
  // fit menu, or with rcs the regional codes of the RCS menu.
  int fitopt = kFitAgeDependentSpline;
  bool rcs = false;        // regional curve standardization
  int alpha = 7;           // -5: the super smoother's alpha 0..9 (0 most flexible)
  int adsstart = 50;       // 8, -2: starting stiffness in years of the age-dependent spline
  bool noincr = false;     // 8: the spline's end is forced not to rise
  int lowessPercent = 30;  // regional -4: the lowess window, percent of the curve's ages
  int medianWindow = 31;   // regional -3: the running median window in years (odd)
  AgeOffsets pith;         // regional: the age offsets of the series (none: empty)

  // --- chronology (asked for the first data set only) ------------------------
  MeanMethod meanopt = MeanMethod::kBiweight;
  int rbarwin = 51;  // running RBAR window in years (odd, at least 25); 0: no RBAR stage
  // Additional spline stabilization (in the RBAR stage): 0 none, 1
  // age-dependent spline, >= 10 a spline of that many years, <= -10 of that
  // percentage of the years. The user may choose another while looking at
  // the graphs; the one accepted comes back in the results.
  int stabopt = 1;
  float convtol = 0.0001f;  // convergence criterion of the signal-free iterations

  // --- the method's fixed switches (no question changes them) -----------------
  bool holdChangingFits = true;     // from iteration 5 a series whose fit changes model is held
  bool keepMean = true;             // signal-free series keep the mean of the measurements
  bool highPassDifferences = true;  // chronology differences high-passed before the test
  bool adjustMean = true;           // chronologies shifted to mean 1
  bool medianTest = true;           // medians of absolute differences (else means)
  bool skipLeadingYears = true;     // the leading years of low depth stay out of the test

  // --- answered from settings where the dialogue asks during the run --------
  EngineAnswers answers;

  int meanCode() const { return static_cast<int>(meanopt); }
};

}  // namespace sylvanex
