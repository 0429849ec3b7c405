// The series curve-fit dispatcher: fits one growth curve to one series by its
// option code, applies the fallbacks between models, and rewrites the code
// with the model finally used.
#pragma once

#include <span>
#include <vector>

#include "fit/fitcodes.h"
#include "fit/fitreport.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {

// y and fit hold n values each; the model is fitted to the first m = nfit
// values (1 <= nfit <= n). Which count each model uses: the exponential and
// the lines fit m values and write n; fixed and percentage splines fit and
// write m; the age-dependent spline works on all n; the super smoother works
// on m and, when m < n, smooths a copy padded flat at its last value over n.
// `option` is rewritten on fallback (1 -> 3, 2 -> 4 or 6, 4 -> 6). Codes not
// in the table (0, 5, 7, 9, -1..-4, -6..-9) leave fit untouched.
// A series too short for its model (see fewestValues) gets the horizontal
// line through its mean, and the option becomes 6; so does a spline that
// reports a matrix that is not positive definite. The report holds what the
// user is to be told (a spline's matrix, an exponential with too few values
// or too many iterations before its line).
// alpha: bass value of the super smoother (code -5). start: first stiffness
// of the age-dependent spline (code 8). noincrease (code 8): a rising end of
// the curve is flattened and the spline refitted to that curve.
FitReport curvefits(std::span<const float> y, std::span<float> fit, int nfit, int& option,
                    float alpha, int start, bool noincrease);

// The work storage of curvefits and of the models it calls, owned by the
// caller so that the fits of every series in every iteration reuse their
// allocations. Each call rewrites what it uses.
struct CurveFitWork {
  std::vector<float> abscissa;    // super smoother: 1, 2, ..., n
  std::vector<float> weights;     // super smoother: unit weights
  std::vector<float> padded;      // super smoother: the series continued flat to n
  std::vector<int> stiffness;     // age-dependent spline: start, start + 1, ...
  std::vector<float> firstCurve;  // age-dependent spline before its rising end is flattened
  SplineWork spline;
  SupsmuWork supsmu;
};
FitReport curvefits(std::span<const float> y, std::span<float> fit, int nfit, int& option,
                    float alpha, int start, bool noincrease, CurveFitWork& work);

// The fewest values the model of a series code can be fitted to:
// kFewestForSpline (4) for the splines (codes <= -10, 8, >= 10),
// kFewestForLine (2) for the straight lines that codes 1 to 4 end with, 1 for
// every other code.
int fewestValues(int option);

// Wavelength in positions of a percentage spline code (<= -10) on m values:
// the truncation of (-code/100)*m in single precision.
int percentWavelength(int option, int m);

}  // namespace sylvanex
