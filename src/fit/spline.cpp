#include "fit/spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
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

enum class LongMessage { kLowerCase, kCapitalised };

// The shared solver. Rows i = 0..n-3 belong to positions i, i+1, i+2; the
// band matrix M (bandwidth 2, symmetric, lower band built row by row from
// that row's lambda) is factored M = L L' by a banded Cholesky, M gamma = r is
// solved for the second differences r of y, and the correction D' gamma is
// taken off y. `lambdaOfRow(i)` gives the lambda of row i.
template <typename LambdaOfRow>
void splineCore(Console& con, std::span<const float> y, std::span<float> fit, LongMessage style,
                SplineWork& work, LambdaOfRow lambdaOfRow) {
  const int n = static_cast<int>(y.size());
  if (n < 4) {
    if (!fit.empty()) fit[0] = kSplineTooShort;
    return;
  }
  if (n > kMaxYears) {
    throw FatalStop(
        {"", " *** Series too long for spline subroutine ***",
         style == LongMessage::kLowerCase ? "  *** enlarge mxy parameter in subroutine ***"
                                          : "  *** Enlarge mxy parameter in subroutine ***",
         ""},
        ExitStatus::kFatalCondition);
  }
  const int rows = n - 2;

  // Factor columns: the reciprocal of the diagonal of L, the first and the
  // second subdiagonal, and the right-hand side that becomes z and then
  // gamma. Every element used is written before it is read.
  if (work.band.size() < 4 * static_cast<std::size_t>(rows))
    work.band.resize(4 * static_cast<std::size_t>(rows));
  double* const inverseDiagonal = work.band.data();
  double* const sub1 = inverseDiagonal + rows;
  double* const sub2 = sub1 + rows;
  double* const gamma = sub2 + rows;

  const double pivotScale = 16.0 * rows;
  for (int i = 0; i < rows; ++i) {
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
    if (diagonal + x / pivotScale <= diagonal) {
      con.say(">> SBR Spline: matrix not positive definite");
      fit[0] = kSplineNotPositiveDefinite;
      return;
    }
    inverseDiagonal[i] = 1.0 / std::sqrt(x);
    sub1[i] = l1;
    sub2[i] = l2;

    // Forward substitution z(i) = (r(i) - L(i, i-1) z(i-1) - L(i, i-2) z(i-2)) / L(i, i).
    double z = static_cast<double>(y[i]) - 2.0 * static_cast<double>(y[i + 1]) +
               static_cast<double>(y[i + 2]);
    if (i >= 1) z -= l1 * gamma[i - 1];
    if (i >= 2) z -= l2 * gamma[i - 2];
    gamma[i] = z * inverseDiagonal[i];
  }
  // Back substitution gamma(i) = (z(i) - L(i+1, i) gamma(i+1) - L(i+2, i) gamma(i+2)) / L(i, i).
  for (int i = rows - 1; i >= 0; --i) {
    double z = gamma[i];
    if (i + 1 < rows) z -= sub1[i + 1] * gamma[i + 1];
    if (i + 2 < rows) z -= sub2[i + 2] * gamma[i + 2];
    gamma[i] = z * inverseDiagonal[i];
  }

  // fit(j) = y(j) - d(j), d(j) = gamma(j-2) - 2 gamma(j-1) + gamma(j) with
  // gamma zero outside its rows.
  for (int j = 0; j < n; ++j) {
    double d = 0.0;
    if (j - 2 >= 0 && j - 2 < rows) d += gamma[j - 2];
    if (j - 1 >= 0 && j - 1 < rows) d -= 2.0 * gamma[j - 1];
    if (j < rows) d += gamma[j];
    fit[j] = y[j] - static_cast<float>(d);
  }
}

}  // namespace

float spline(Console& con, std::span<const float> y, std::span<float> fit, int wavelength,
             SplineWork& work) {
  const double lambda = rowLambda(wavelength);
  splineCore(con, y, fit, LongMessage::kLowerCase, work, [lambda](int) { return lambda; });
  return static_cast<float>(lambda);
}

float spline(Console& con, std::span<const float> y, std::span<float> fit, int wavelength) {
  SplineWork work;
  return spline(con, y, fit, wavelength, work);
}

void spline1(Console& con, std::span<const float> y, std::span<float> fit, int wavelength,
             SplineWork& work) {
  const int n = static_cast<int>(y.size());
  if (wavelength == 9) {
    // Row i (1-based) uses min(i + 8, n): a wavelength growing with the ring.
    splineCore(con, y, fit, LongMessage::kCapitalised, work,
               [n](int row) { return rowLambda(std::min(row + 1 + 8, n)); });
    return;
  }
  if (wavelength == 8) wavelength = 20;
  const double lambda = rowLambda(wavelength);
  splineCore(con, y, fit, LongMessage::kCapitalised, work, [lambda](int) { return lambda; });
}

void spline1(Console& con, std::span<const float> y, std::span<float> fit, int wavelength) {
  SplineWork work;
  spline1(con, y, fit, wavelength, work);
}

void spline2(Console& con, std::span<const float> y, std::span<float> fit,
             std::span<const int> stiff, SplineWork& work) {
  // Consecutive rows usually differ, so the cosine is taken per row; a
  // repeated stiffness reuses the last one.
  int lastStiffness = 0;
  double lastLambda = rowLambda(0);
  splineCore(con, y, fit, LongMessage::kCapitalised, work, [&](int row) {
    const int s = stiff[row];
    if (s != lastStiffness) {
      lastStiffness = s;
      lastLambda = rowLambda(s);
    }
    return lastLambda;
  });
}

void spline2(Console& con, std::span<const float> y, std::span<float> fit,
             std::span<const int> stiff) {
  SplineWork work;
  spline2(con, y, fit, stiff, work);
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
