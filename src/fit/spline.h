// Cubic smoothing splines of equally spaced values whose stiffness is given
// as a wavelength in positions (years): at that wavelength the spline passes
// exactly half of a sinusoid's amplitude (the "50 pct variance cutoff"). A
// straight line passes unchanged. The three routines share one banded
// Cholesky solver and differ only in how the wavelength of each row is given.
//
// The series is y (n = y.size() values); fit receives n values. A spline
// that cannot be solved says so in its result and leaves fit as it was:
//   n < kFewestForSpline (4)       not solved, no pivot row
//   matrix not positive definite   not solved, the row whose pivot failed
//   n > 9001                       throws ComputeError (kSeriesTooLongForSpline)
// The caller falls back to a curve that needs no solution and reports the
// matrix that is not positive definite.
//
// A wavelength below 2 (a percentage of a short series truncates to 0 or 1)
// is read as 2, the shortest period yearly values can carry, so the curve
// then follows the data closely. Taken as it stands, 0 has no smoothing
// parameter and 1 aliases to a period of infinity, whose spline is the
// straight line: the stiffest curve where the most flexible was asked for.
#pragma once

#include <span>
#include <vector>

#include "fit/fitreport.h"

namespace sylvanex {

// The fewest values a spline can be fitted to: two rows of second differences.
inline constexpr int kFewestForSpline = 4;
// The wavelength a requested 0 or 1 stands for (see above).
inline constexpr int kShortestSplineWavelength = 2;

// The work storage of the splines, owned by the caller so that the splines
// fitted for every series in every iteration reuse it; the forms without it
// allocate their own.
//
// It keeps the factored band matrix of the rows computed so far. A row of the
// factor depends only on its own smoothing parameter and the rows before it,
// and not on the values smoothed: a spline whose parameters begin like the
// kept rows' (the age-dependent spline of every series has start, start + 1,
// ...) reuses those rows and only solves for its values.
struct SplineWork {
  std::vector<double> lambda;           // the smoothing parameter of each kept row
  std::vector<double> diagonal, pivot;  // M(i, i), and L(i, i)^2 before its root
  std::vector<double> inverseDiagonal;  // 1 / L(i, i)
  std::vector<double> sub1, sub2;       // L(i, i - 1), L(i, i - 2)
  std::vector<double> gamma;            // the solution, one spline at a time
  // Smoothing parameter by wavelength, each computed the first time a row
  // asks for it (NaN until then).
  std::vector<double> lambdaByWavelength;
};

// Whether a spline was solved. When it was not, fit is left as it was.
struct SplineResult {
  bool solved = true;
  // Not solved with at least kFewestForSpline values: the first row (0-based)
  // whose pivot showed the matrix not positive definite; -1 otherwise.
  int pivotRow = -1;

  bool tooShort() const { return !solved && pivotRow < 0; }
  bool notPositiveDefinite() const { return !solved && pivotRow >= 0; }
};

// The smoothing parameter of a row whose 50 percent wavelength is
// `wavelength` (below 2: that of 2).
double splineLambda(int wavelength);

// One wavelength for every row.
SplineResult spline(std::span<const float> y, std::span<float> fit, int wavelength,
                    SplineWork& work);
SplineResult spline(std::span<const float> y, std::span<float> fit, int wavelength);

// One wavelength for every row, with two special values: 8 is replaced by 20,
// and 9 makes row i (1-based) use min(i + 8, n).
SplineResult spline1(std::span<const float> y, std::span<float> fit, int wavelength,
                     SplineWork& work);
SplineResult spline1(std::span<const float> y, std::span<float> fit, int wavelength);

// Age-dependent spline: row i (1-based) uses stiff[i-1]; stiff must hold at
// least n-2 values. Callers pass start, start+1, ... (see lsmake) so the
// curve stiffens by one year per ring.
SplineResult spline2(std::span<const float> y, std::span<float> fit, std::span<const int> stiff,
                     SplineWork& work);
SplineResult spline2(std::span<const float> y, std::span<float> fit, std::span<const int> stiff);

// Adds to `report` what the user is told of a spline: a matrix that is not
// positive definite (too few values are the caller's to avoid or explain).
inline void noteSpline(const SplineResult& r, FitReport& report) {
  if (r.notPositiveDefinite()) report.add(FitEvent::kSplineNotPositiveDefinite);
}

// Flattens a rising end of a fitted curve: walks back from the last value
// while each value exceeds its predecessor and sets the r rising positions to
// the value where the rise began. Returns r (0 when the curve does not rise
// at its end). A curve that rises over its whole length has no value where
// the rise began and is left unchanged (returns 0).
int flattenRisingEnd(std::span<float> curve);

}  // namespace sylvanex
