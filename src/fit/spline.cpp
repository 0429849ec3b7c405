#include "fit/spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"

namespace sylvanex {

namespace {

// pi as the spline has always used it: one unit in the last place above the
// double nearest to pi.
constexpr double kSplinePi = 3.1415926535897936;
// The band of the penalty matrix: fourteen-digit decimals, not exactly 4/3
// and 1/3, as the curves have always been computed.
constexpr double kSplineDiagonalFactor = 1.33333333333333;
constexpr double kSplineOffDiagonalFactor = 0.33333333333333;

// Smoothing parameter of a row whose 50 percent wavelength is `wavelength`.
// Below 2 (see spline.h) the row takes the shortest wavelength, 2.
double rowLambda(int wavelength) {
  if (wavelength < kShortestSplineWavelength) wavelength = kShortestSplineWavelength;
  const double theta = 2.0 * kSplinePi / wavelength;
  const double c = std::cos(theta);
  return 6.0 * (c - 1.0) * (c - 1.0) / (c + 2.0);
}

// Wavelengths whose smoothing parameter is kept in the work storage: every
// stiffness the program passes (up to the longest series plus the starting
// stiffness) is far below this.
constexpr int kKeptWavelengths = 1 << 16;

// rowLambda(wavelength), computed once per wavelength and work storage.
double keptLambda(SplineWork& work, int wavelength) {
  if (wavelength < 0 || wavelength >= kKeptWavelengths) return rowLambda(wavelength);
  std::vector<double>& kept = work.lambdaByWavelength;
  const auto w = static_cast<std::size_t>(wavelength);
  if (w >= kept.size())
    kept.resize(std::max(w + 1, 2 * kept.size()), std::numeric_limits<double>::quiet_NaN());
  if (std::isnan(kept[w])) kept[w] = rowLambda(wavelength);
  return kept[w];
}

enum class LongMessage { kLowerCase, kCapitalised };

// The shared solver. Rows i = 0..n-3 belong to positions i, i+1, i+2; the
// band matrix M (bandwidth 2, symmetric, lower band built row by row from
// that row's lambda) is factored M = L L' by a banded Cholesky, M gamma = r is
// solved for the second differences r of y, and the correction D' gamma is
// taken off y. `lambdaOfRow(i)` gives the lambda of row i; it is asked for
// every row, so it should be cheap.
template <typename LambdaOfRow>
SplineResult splineCore(std::span<const float> y, std::span<float> fit, LongMessage style,
                        SplineWork& work, LambdaOfRow lambdaOfRow) {
  const int n = static_cast<int>(y.size());
  if (n < kFewestForSpline) return {false, -1};
  if (n > kMaxYears) {
    throw ComputeError(ComputeFailure::kSeriesTooLongForSpline,
                       style == LongMessage::kLowerCase ? "spline" : "spline1",
                       "more than " + std::to_string(kMaxYears) + " values (" + std::to_string(n) +
                           ") for a spline",
                       {static_cast<double>(n)});
  }
  const int rows = n - 2;
  const auto urows = static_cast<std::size_t>(rows);

  // The factor, row by row: rows kept from an earlier spline as long as their
  // parameters are this spline's, then the rows after them.
  std::size_t kept = 0;
  const std::size_t reusable = std::min(urows, work.lambda.size());
  while (kept < reusable && work.lambda[kept] == lambdaOfRow(static_cast<int>(kept))) ++kept;
  // A row that differs invalidates every kept row from it on.
  const std::size_t rowsAfter = kept < reusable ? urows : std::max(urows, work.lambda.size());
  if (rowsAfter != work.lambda.size())
    for (auto* v :
         {&work.lambda, &work.diagonal, &work.pivot, &work.inverseDiagonal, &work.sub1, &work.sub2})
      v->resize(rowsAfter);
  double* const inverseDiagonal = work.inverseDiagonal.data();
  double* const sub1 = work.sub1.data();
  double* const sub2 = work.sub2.data();
  for (std::size_t u = kept; u < urows; ++u) {
    const int i = static_cast<int>(u);
    const double lambda = lambdaOfRow(i);
    const double diagonal = 6.0 + lambda * kSplineDiagonalFactor;
    const double offDiagonal = -4.0 + lambda * kSplineOffDiagonalFactor;

    // L(i, i-2) = M(i, i-2) / L(i-2, i-2), M(i, i-2) = 1.
    double l2 = 0.0;
    if (i >= 2) l2 = 1.0 * inverseDiagonal[i - 2];
    // L(i, i-1) = (M(i, i-1) - L(i, i-2) L(i-1, i-2)) / L(i-1, i-1).
    double l1 = 0.0;
    if (i >= 1) {
      double x = offDiagonal;
      if (i >= 2) x -= l2 * sub1[i - 1];
      l1 = x * inverseDiagonal[i - 1];
    }
    const double x = diagonal - l2 * l2 - l1 * l1;
    work.lambda[u] = lambda;
    work.diagonal[u] = diagonal;
    work.pivot[u] = x;
    // A pivot that fails the test below leaves the rows after it unused.
    inverseDiagonal[i] = 1.0 / std::sqrt(x);
    sub1[i] = l1;
    sub2[i] = l2;
  }
  // The pivot test, which depends on the length of the series: the first row
  // whose pivot is not positive or too small to change its diagonal ends the
  // spline. A pivot far above zero changes the diagonal by many units in its
  // last place and needs no division to tell.
  const double pivotScale = 16.0 * rows;
  for (std::size_t u = 0; u < urows; ++u) {
    const double x = work.pivot[u], diagonal = work.diagonal[u];
    if (x > pivotScale * diagonal * 1.0e-10) continue;
    if (diagonal + x / pivotScale <= diagonal) return {false, static_cast<int>(u)};
  }

  // Forward substitution z(i) = (r(i) - L(i, i-1) z(i-1) - L(i, i-2) z(i-2)) / L(i, i),
  // r(i) the second difference of y at i.
  if (work.gamma.size() < urows) work.gamma.resize(urows);
  double* const gamma = work.gamma.data();
  for (int i = 0; i < rows; ++i) {
    double z = static_cast<double>(y[i]) - 2.0 * static_cast<double>(y[i + 1]) +
               static_cast<double>(y[i + 2]);
    if (i >= 1) z -= sub1[i] * gamma[i - 1];
    if (i >= 2) z -= sub2[i] * gamma[i - 2];
    gamma[i] = z * inverseDiagonal[i];
  }
  // fit(j) = y(j) - d(j), d(j) = gamma(j-2) - 2 gamma(j-1) + gamma(j) with
  // gamma zero outside its rows.
  auto fitAt = [&](int j) {
    double d = 0.0;
    if (j - 2 >= 0 && j - 2 < rows) d += gamma[j - 2];
    if (j - 1 >= 0 && j - 1 < rows) d -= 2.0 * gamma[j - 1];
    if (j < rows) d += gamma[j];
    fit[j] = y[j] - static_cast<float>(d);
  };
  // Back substitution gamma(i) = (z(i) - L(i+1, i) gamma(i+1) - L(i+2, i) gamma(i+2)) / L(i, i).
  // Once gamma(i) is final, so are the three values fit(i + 2) needs: it is
  // formed right away, while the substitution waits on its last product.
  for (int i = rows - 1; i >= 0; --i) {
    double z = gamma[i];
    if (i + 1 < rows) z -= sub1[i + 1] * gamma[i + 1];
    if (i + 2 < rows) z -= sub2[i + 2] * gamma[i + 2];
    gamma[i] = z * inverseDiagonal[i];
    fitAt(i + 2);
  }
  fitAt(1);
  fitAt(0);
  return {};
}

}  // namespace

double splineLambda(int wavelength) {
  return rowLambda(wavelength);
}

SplineResult spline(std::span<const float> y, std::span<float> fit, int wavelength,
                    SplineWork& work) {
  const double lambda = rowLambda(wavelength);
  return splineCore(y, fit, LongMessage::kLowerCase, work, [lambda](int) { return lambda; });
}

SplineResult spline(std::span<const float> y, std::span<float> fit, int wavelength) {
  SplineWork work;
  return spline(y, fit, wavelength, work);
}

SplineResult spline1(std::span<const float> y, std::span<float> fit, int wavelength,
                     SplineWork& work) {
  const int n = static_cast<int>(y.size());
  if (wavelength == 9) {
    // Row i (1-based) uses min(i + 8, n): a wavelength growing with the ring.
    return splineCore(y, fit, LongMessage::kCapitalised, work,
                      [n](int row) { return rowLambda(std::min(row + 1 + 8, n)); });
  }
  if (wavelength == 8) wavelength = 20;
  const double lambda = rowLambda(wavelength);
  return splineCore(y, fit, LongMessage::kCapitalised, work, [lambda](int) { return lambda; });
}

SplineResult spline1(std::span<const float> y, std::span<float> fit, int wavelength) {
  SplineWork work;
  return spline1(y, fit, wavelength, work);
}

SplineResult spline2(std::span<const float> y, std::span<float> fit, std::span<const int> stiff,
                     SplineWork& work) {
  // Consecutive rows usually differ in stiffness, but every series asks for
  // the same ones: the parameters are kept by wavelength.
  if (y.size() >= static_cast<std::size_t>(kFewestForSpline))
    for (std::size_t row = 0; row + 2 < y.size(); ++row) keptLambda(work, stiff[row]);
  const std::vector<double>& kept = work.lambdaByWavelength;
  return splineCore(y, fit, LongMessage::kCapitalised, work, [&](int row) {
    const int s = stiff[static_cast<std::size_t>(row)];
    return s >= 0 && s < kKeptWavelengths ? kept[static_cast<std::size_t>(s)] : rowLambda(s);
  });
}

SplineResult spline2(std::span<const float> y, std::span<float> fit, std::span<const int> stiff) {
  SplineWork work;
  return spline2(y, fit, stiff, work);
}

int flattenRisingEnd(std::span<float> curve) {
  const int n = static_cast<int>(curve.size());
  int k = n - 1;  // 0-based position of the walk
  while (k > 0 && curve[k] > curve[k - 1]) --k;
  // k == 0 with n > 1 means the curve rises over its whole length: there is
  // no value where the rise began, and the curve is left as it is.
  if (k <= 0) return 0;
  const int rising = n - 1 - k;
  const float level = curve[k];
  for (int j = k + 1; j < n; ++j) curve[j] = level;
  return rising;
}

}  // namespace sylvanex
