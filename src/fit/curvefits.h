// The series curve-fit dispatcher: fits one growth curve to one series by its
// option code, applies the fallbacks between models, and rewrites the code
// with the model finally used.
#pragma once

#include <span>

namespace sylvanex {

class Console;

// Series option codes the code tests (the user types them as integers).
// <= -10: spline whose wavelength is -code percent of the fitted length.
inline constexpr int kFitPercentSplineMax = -10;
// Friedman super smoother.
inline constexpr int kFitFriedman = -5;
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
// Age-dependent spline, stiffening one year per ring from `start`.
inline constexpr int kFitAgeDependentSpline = 8;
// >= 10: spline with a wavelength of code years.
inline constexpr int kFitFixedSplineMin = 10;

// y and fit hold n values each; the model is fitted to the first m = nfit
// values (1 <= nfit <= n). Which count each model uses: the exponential and
// the lines fit m values and write n; fixed and percentage splines fit and
// write m; the age-dependent spline works on all n; the super smoother works
// on m and, when m < n, smooths a copy padded flat at its last value over n.
// `option` is rewritten on fallback (1 -> 3, 2 -> 4 or 6, 4 -> 6). Codes not
// in the table (0, 5, 7, 9, -1..-4, -6..-9) leave fit untouched.
// alpha: bass value of the super smoother (code -5). start: first stiffness
// of the age-dependent spline (code 8). noincrease = 1 (code 8): a rising
// end of the curve is flattened and the spline refitted to that curve.
// Work storage is kept between calls and grows to the longest series seen.
void curvefits(Console& con, std::span<const float> y, std::span<float> fit, int nfit, int& option,
               float alpha, int start, int noincrease);

// Wavelength in positions of a percentage spline code (<= -10) on m values:
// the truncation of (-code/100)*m in single precision.
int percentWavelength(int option, int m);

}  // namespace sylvanex
