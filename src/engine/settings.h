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
// 0.0001. The dialogue fills one such value and the engine reads it directly.
#pragma once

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
  // "Final RCS chronology detrending?" (asked for regional options -2 and 6
  // only): 0 no; otherwise the wavelength of the spline taken out, in years
  // from 10 up, or below -9 a percentage of the chronology's years; the
  // result is accepted.
  int finalDetrending = 0;
};

struct RunSettings {
  // --- indices (asked for the first data set only) ---------------------------
  bool residuals = true;            // residuals from the curves; false: ratios
  bool powerTransform = true;       // adaptive power transformation (with residuals only)
  bool removeRadialGrowth = false;  // each series divided by its mean (asked on every pass)

  // --- curve fit --------------------------------------------------------------
  // The option code as typed (fit/fitcodes.h): the series codes of the curve
  // fit menu, or with rcs the regional codes of the RCS menu. The engine
  // writes back the model it finally used (0 becomes 6 before the
  // iterations; a regional fit may fall back to a simpler model).
  int fitopt = kFitAgeDependentSpline;
  int alpha = 7;          // Friedman alpha 0..9 of option -5 (named in the log)
  float rparam = 7.0f;    // bass value of the super smoother; regional parameter
  int iparam = 0;         // integer parameter of the regional option (window, alpha)
  int adsstart = 50;      // starting stiffness in years of the age-dependent spline
  bool noincr = false;    // the age-dependent spline's end is forced not to rise
  bool rcs = false;       // regional curve standardization
  std::vector<int> pith;  // age offset of each series (rings missing to the pith)
  bool pithok = false;    // the age offsets are used (they came from a file)

  // --- chronology (asked for the first data set only) ------------------------
  MeanMethod meanopt = MeanMethod::kBiweight;
  int rbarwin = 51;  // running RBAR window in years (odd, at least 25); 0: no RBAR stage
  // Additional spline stabilization: 0 none, 1 age-dependent spline, >= 10 a
  // spline of that many years, <= -10 of that percentage of the years. The
  // engine writes back the option the user chose while looking at the graphs.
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
