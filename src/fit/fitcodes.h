// The curve fit option codes, one name each. Codes stay integers because
// they are what the user types; the code names only the ones it tests.
//
// Two tables share the integers: the series codes of the curve fit menu
// (carried out per series by `curvefits`, except 0, 9 and -2, which the
// driver and the engine interpret) and the regional codes of the RCS menu
// (carried out on the mean curve by `detrend2`). Some numbers mean one model
// in one table and another in the other (6 is the mean line in both, but 3
// is a straight line per series and a general exponential for the regional
// curve), so a code is always read with the table it came from.
#pragma once

namespace sylvanex {

// --- series codes (curve fit menu, `curvefits`) ------------------------------

// <= -10: spline whose wavelength is -code percent of the fitted length.
inline constexpr int kFitPercentSplineMax = -10;
// Friedman super smoother, bass value from the dialogue.
inline constexpr int kFitFriedman = -5;
// Regional curve: the regional menu chooses the model.
inline constexpr int kFitRegional = -2;
// No detrending: the mean of the raw data, then option 6 in the iterations.
inline constexpr int kFitRawAverage = 0;
// Negative exponential, else a straight line of any slope.
inline constexpr int kFitExpOrLine = 1;
// Negative exponential, else a falling straight line, else the mean.
inline constexpr int kFitExpOrFallingLine = 2;
// Straight line of any slope.
inline constexpr int kFitLine = 3;
// Falling straight line, else the mean.
inline constexpr int kFitFallingLine = 4;
// Horizontal line through the mean.
inline constexpr int kFitMean = 6;
// Age-dependent spline, stiffening one year per ring from its start.
inline constexpr int kFitAgeDependentSpline = 8;
// Spline of the median series length (the driver replaces 9 by that length).
inline constexpr int kFitMedianLengthSpline = 9;
// >= 10: spline with a wavelength of code years.
inline constexpr int kFitFixedSplineMin = 10;

// The code that option 9 stands for: a spline whose wavelength is the median
// series length in whole years, at least 10 years (a smaller code would name
// another model).
constexpr int medianLengthSplineOption(int medianLength) {
  return medianLength < kFitFixedSplineMin ? kFitFixedSplineMin : medianLength;
}
// The spline at 66 percent of the series length that holds a series whose
// fit keeps changing model in the signal-free iterations.
inline constexpr int kFitStabilizedSpline = -66;

// --- regional codes (RCS menu, `detrend2`) -----------------------------------

inline constexpr int kRegionalPercentSplineMax = -10;   // <= -10: spline, -code % of the ages
inline constexpr int kRegionalFriedman = -5;            // super smoother, bass = rparam
inline constexpr int kRegionalLowess = -4;              // lowess, fraction = iparam / 100
inline constexpr int kRegionalRunningMedian = -3;       // running medians, window = rparam
inline constexpr int kRegionalAgeDependentSpline = -2;  // age-dependent spline from its start
inline constexpr int kRegionalDifferences = -1;         // first differences rescaled
inline constexpr int kRegionalExpOrLine = 1;            // negative exponential, else any line
inline constexpr int kRegionalExpOrFallingLine = 2;     // negative exponential, else falling line
inline constexpr int kRegionalGeneralExp = 3;           // a*exp(-b*t) + d, any d (simplex)
inline constexpr int kRegionalLine = 4;                 // straight line, any slope
inline constexpr int kRegionalFallingLine = 5;          // straight line, negative slope, else mean
inline constexpr int kRegionalMean = 6;                 // horizontal line through the mean
inline constexpr int kRegionalHugershoff = 7;           // a*(t+p)^b*exp(-c*(t+p)) + d (simplex)
inline constexpr int kRegionalGeneralExpB1 = 8;         // a*(t+p)*exp(-c*(t+p)) + d (simplex)
inline constexpr int kRegionalFixedSplineMin = 10;      // >= 10: spline of code years

}  // namespace sylvanex
