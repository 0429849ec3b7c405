// Regional curve fitting for Regional Curve Standardization: the series are
// aligned on biological age (ring number from the pith), averaged age by age
// into the mean curve, and the chosen regional model is fitted to that mean
// curve (`rcurve`); `detrend2` is the regional model dispatcher.
#pragma once

#include <span>
#include <vector>

#include "common/limits.h"
#include "common/matrix.h"
#include "fit/fitcodes.h"
#include "fit/fitreport.h"

namespace sylvanex {

struct SplineWork;

// The coefficients of the regional model finally fitted (RegionalOption::
// option says which model); a coefficient the model does not have stays 0.
//   1, 2, 3   a*exp(-rate*t) + level
//   4, 5      slope*t + level          (5 on a rising curve, and 6: level = the mean)
//   7         a*(t+shift)^power*exp(-rate*(t+shift)) + level
//   8         the same with power 1
// The smoothers and splines have no coefficients.
struct RegionalCoefficients {
  float a = 0.0f;      // multiplier of the exponential term
  float rate = 0.0f;   // decay rate of the exponential term (positive: falling)
  float power = 0.0f;  // exponent of (t + shift) in the Hugershoff curve (7); 1 in 8
  float slope = 0.0f;  // slope of a straight line (4, 5)
  float level = 0.0f;  // asymptote d, intercept of a line, or the mean (6)
  float shift = 0.0f;  // age shift p of the curves 7 and 8
};

// The model choice with its parameters; detrend2 rewrites it with the model
// finally used (1 -> 4, 2 -> 5, 3 -> 4, 5 -> 6) and the parameters it derived
// (-4: rparam = iparam / 100; -3: iparam = the odd window actually used).
struct RegionalOption {
  int option = kRegionalAgeDependentSpline;
  float rparam = 0.0f;  // bass value (-5), window length (-3); fraction (-4, out)
  int iparam = 0;       // percentage (-4); window length (-3, out)
  int start = 10;       // starting stiffness in years of the age-dependent spline (-2)
};

struct RegionalSettings {
  RegionalOption model;
  // Ages beyond this one (counted from the first age of the curve) are not
  // used to fit the model; the fitted curve continues flat beyond it.
  // 0 (or a negative value) uses every age; a value beyond the number of
  // ages is read as that number.
  int truncation = 0;
  // When set, the curves start at the smallest age offset (omin > 0).
  bool useOffsets = false;
  // Value of the curves at ages without a mean (the engine passes kMissing).
  float fill = kMissing;
};

// The regional curve by biological age: element a - 1 belongs to age a, for
// a = 1..nlast. The engine keeps one RegionalCurve and passes it to every
// call, so its vectors keep their storage between the signal-free iterations.
struct RegionalCurve {
  std::vector<float> mean;    // R: mean of the aligned series at each age (fill where no series)
  std::vector<float> fitted;  // F: the fitted regional model at each age
  int nlast = 0;              // highest age reached by any series (= mean.size())
  int omin = 0;               // smallest age offset used (0 without offsets)
  RegionalCoefficients coef;
  RegionalOption model;  // option and parameters as finally used
};

// values: the series, column i holding series i from its own first value
// (rows 0..lengths[i]-1; other cells are not read). lengths[i]: number of
// values of series i. offsets[i] >= 0: rings missing between the pith and
// the first measured ring, so row j (0-based) of series i has age
// offsets[i] + j + 1. The engine keeps offsets[i] + lengths[i] <= kMaxYears.
// Ages from omin + 1 to nlast that no series reaches have the fill value in
// `mean`; the model is fitted across them (see rcurve.cpp). Returns what the
// user is to be told of the fit (detrend2).
FitReport rcurve(const Matrix<float>& values, std::span<const int> lengths,
                 std::span<const int> offsets, const RegionalSettings& settings,
                 RegionalCurve& out);

// Fits the regional model `opt` to the first nfit values of y and writes the
// curve into fit (nout = fit.size() positions; y holds at least nout values).
// The parametric models (1..8) write all nout positions; the smoothers and
// splines write nfit. coef is cleared first. Code -1 rewrites y with the
// rescaled first differences and lowers nfit by 1. A curve of fewer ages
// than its model needs, and a spline that cannot be solved, get the
// horizontal line through the mean of the nfit ages on all nout positions,
// and the code becomes 6. Codes not in the table (0, 9, -6..-9) throw
// ComputeError (kNoRegionalModel). The report holds what the user is to be
// told: a spline's matrix that is not positive definite, an exponential with
// too few values or too many iterations, a simplex search that reached its
// limit, running medians that refused their input or did not settle.
FitReport detrend2(std::span<float> y, std::span<float> fit, int& nfit, RegionalOption& opt,
                   RegionalCoefficients& coef);
// The same with the caller's work storage for the splines (codes <= -10,
// >= 10, -2 and -1), as curvefits takes its own.
FitReport detrend2(std::span<float> y, std::span<float> fit, int& nfit, RegionalOption& opt,
                   RegionalCoefficients& coef, SplineWork& work);

}  // namespace sylvanex
