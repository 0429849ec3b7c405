/*
 * Fits the model family y = A*exp(C*t + B*ln t) + E at the shifted age t = age + D by a downhill
 * simplex. gamoeba builds the starting simplex, amoeba moves it, ametry tries one moved worst
 * vertex, and gamoff scores any vertex as a sum of squares. The model code fixes some parameters:
 * kModelGeneralExp leaves B = D = 0 with three free parameters, kModelGeneralExpB1 fixes B = 1
 * with four, and other codes use all five. hughdi and gexp are closed-form log-linear fits that
 * need no search.
 */
#include "fit/simplex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"

namespace sylvanex {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// The five parameters of the model family from a vertex of model `model`.
struct Family {
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
};

// A vertex lists only the free parameters, in order: (A, C, E) for kModelGeneralExp, (A, C, D, E)
// for kModelGeneralExpB1, and (A, B, C, D, E) otherwise.
Family unpack(std::span<const float> p, int model) {
  Family f;
  switch (model) {
    case kModelGeneralExp:
      f = {p[0], 0.0, p[1], 0.0, p[2]};
      break;
    case kModelGeneralExpB1:
      f = {p[0], 1.0, p[1], p[2], p[3]};
      break;
    default:
      f = {p[0], p[1], p[2], p[3], p[4]};
      break;
  }
  return f;
}

// Exponent C*t + B*ln t; with B = 0 the logarithm is left out (t^0 = 1 also
// at t = 0).
double exponent(const Family& f, double t) {
  // Testing b avoids 0 * ln 0, which would be NaN at t = 0.
  return f.b == 0.0 ? f.c * t : f.c * t + f.b * std::log(t);
}

// Fixed vertices 2..ndim+1 of the starting simplex, by model (absolute points).
constexpr float kVertexTable[3][kSimplexParams][kSimplexParams] = {
    {{1, 0, 0}, {0, -0.01f, 0}, {0, 0, 0.1f}},
    {{1, 0, 0, 0}, {0, -0.01f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.1f}},
    {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, -0.01f, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0.1f}},
};

// psum[j] sums coordinate j over all ndim + 1 vertices, so ametry can get the centroid of the
// other vertices without a rescan.
void sumCoordinates(const Simplex& s, int ndim, SimplexPoint& psum) {
  for (int j = 0; j < ndim; ++j) {
    float sum = 0.0f;
    for (int i = 0; i <= ndim; ++i) sum += s.p[at(i)][at(j)];
    psum[at(j)] = sum;
  }
}

}  // namespace

int simplexDimension(int model) {
  switch (model) {
    case kModelGeneralExp:
      return 3;
    case kModelGeneralExpB1:
      return 4;
    default:
      return 5;
  }
}

float gamoff(std::span<const float> params, int model, std::span<const float> x,
             std::span<const float> y, int nemax) {
  const int ne = static_cast<int>(y.size());
  if (nemax < ne) {
    throw ComputeError(
        ComputeFailure::kSimplexTooManyPoints, "gamoff",
        std::to_string(ne) + " points, more than the " + std::to_string(nemax) + " it takes",
        {static_cast<double>(ne), static_cast<double>(nemax)});
  }
  const Family f = unpack(params, model);
  double sum = 0.0;
  for (int i = 0; i < ne; ++i) {
    const double t = static_cast<double>(x[at(i)]) + f.d;
    if (t < 0.0) {
      throw ComputeError(ComputeFailure::kSimplexNegativeAge, "gamoff",
                         "the shifted age " + std::to_string(t) + " of age " +
                             std::to_string(x[at(i)]) + " is below zero",
                         {t, static_cast<double>(x[at(i)])});
    }
    // Residuals are summed in double and rounded to float only once, at the return.
    const double r = f.a * std::exp(exponent(f, t)) + f.e - y[at(i)];
    sum += r * r;
  }
  return static_cast<float>(sum);
}

float ametry(Simplex& s, SimplexPoint& psum, int ndim, int ihi, float fac, int model,
             std::span<const float> x, std::span<const float> y, int nemax) {
  // This gives ptry = (1 - fac)*c + fac*p_hi, where c = (psum - p_hi)/ndim is the centroid of the
  // other vertices. fac = -1 reflects the worst vertex through c, 0.5 takes the midpoint of c and
  // the worst vertex, and 2 doubles the step of a reflection just accepted.
  const float fac1 = (1.0f - fac) / static_cast<float>(ndim);
  const float fac2 = fac1 - fac;
  SimplexPoint ptry{};
  for (int j = 0; j < ndim; ++j) ptry[at(j)] = psum[at(j)] * fac1 - s.p[at(ihi)][at(j)] * fac2;
  // The offset D may not become negative, so that t = x + D stays >= 1.
  if (model != kModelGeneralExp && !(ptry[at(ndim - 2)] > 0.0f)) ptry[at(ndim - 2)] = 0.0f;
  const float ytry = gamoff(std::span<const float>(ptry).first(at(ndim)), model, x, y, nemax);
  // Only an improving trial replaces the worst vertex, and psum is updated by the difference
  // rather than recomputed.
  if (ytry < s.values[at(ihi)]) {
    s.values[at(ihi)] = ytry;
    for (int j = 0; j < ndim; ++j) {
      psum[at(j)] += ptry[at(j)] - s.p[at(ihi)][at(j)];
      s.p[at(ihi)][at(j)] = ptry[at(j)];
    }
  }
  // The trial value is returned even when rejected, so amoeba can choose the next move.
  return ytry;
}

SimplexSearch amoeba(Simplex& s, int ndim, float ftol, int model, std::span<const float> x,
                     std::span<const float> y, int nemax) {
  const int vertices = ndim + 1;
  int iter = 0;
  SimplexPoint psum{};
  sumCoordinates(s, ndim, psum);
  auto& v = s.values;
  for (;;) {
    int ilo = 0;
    int ihi = 0;
    int inhi = 1;
    // The first two vertices seed ihi and inhi; on a tie vertex 1 counts as the worst.
    if (!(v[0] > v[1])) {
      ihi = 1;
      inhi = 0;
    }
    for (int i = 0; i < vertices; ++i) {
      if (v[at(i)] <= v[at(ilo)]) ilo = i;
      if (v[at(i)] > v[at(ihi)]) {
        inhi = ihi;
        ihi = i;
      } else if (v[at(i)] > v[at(inhi)] && i != ihi) {
        inhi = i;
      }
    }
    // No guard term in the denominator: when the best and worst values are
    // both 0 this is 0/0, which never passes the test.
    const float rtol =
        2.0f * std::fabs(v[at(ihi)] - v[at(ilo)]) / (std::fabs(v[at(ihi)]) + std::fabs(v[at(ilo)]));
    if (rtol < ftol) {
      // The best vertex moves to index 0, where gamoeba reads the result.
      std::swap(v[0], v[at(ilo)]);
      std::swap(s.p[0], s.p[at(ilo)]);
      return {iter, false};
    }
    // iter approximates evaluations: each cycle adds 2, a plain reflection gives one back, and a
    // shrink adds ndim.
    if (iter >= kSimplexMaxEvaluations) return {iter, true};
    iter += 2;
    float ytry = ametry(s, psum, ndim, ihi, -1.0f, model, x, y, nemax);
    // A reflection better than the best tries an extension. One no better than the second-worst
    // tries a contraction. Anything in between is kept as it stands.
    if (ytry <= v[at(ilo)]) {
      ametry(s, psum, ndim, ihi, 2.0f, model, x, y, nemax);
    } else if (ytry >= v[at(inhi)]) {
      const float ysave = v[at(ihi)];
      ytry = ametry(s, psum, ndim, ihi, 0.5f, model, x, y, nemax);
      // ysave is the worst value after the reflection. If the contraction does not beat it, every
      // vertex is moved halfway toward the best one and rescored.
      if (ytry >= ysave) {
        for (int i = 0; i < vertices; ++i) {
          if (i == ilo) continue;
          for (int j = 0; j < ndim; ++j)
            s.p[at(i)][at(j)] = 0.5f * (s.p[at(i)][at(j)] + s.p[at(ilo)][at(j)]);
          v[at(i)] = gamoff(std::span<const float>(s.p[at(i)]).first(at(ndim)), model, x, y, nemax);
        }
        iter += ndim;
        sumCoordinates(s, ndim, psum);
      }
    } else {
      --iter;
    }
  }
}

SimplexFit gamoeba(int model, const SimplexPoint& start, std::span<const float> y,
                   std::span<float> fit) {
  const int ndim = simplexDimension(model);
  // Abscissa 1, 2, ...
  std::vector<float> abscissa(y.size());
  for (std::size_t i = 0; i < abscissa.size(); ++i) abscissa[i] = static_cast<float>(i + 1);
  const std::span<const float> x(abscissa);

  SimplexFit result;
  Simplex& s = result.simplex;
  s.p[0] = start;
  // Coordinates past ndim are zeroed so the returned params carry only the model's own parameters.
  for (int j = ndim; j < kSimplexParams; ++j) s.p[0][at(j)] = 0.0f;
  // The other vertices are absolute points from row model - 1 of the table, not offsets from
  // start.
  for (int i = 1; i <= ndim; ++i)
    for (int j = 0; j < ndim; ++j) s.p[at(i)][at(j)] = kVertexTable[model - 1][i - 1][j];
  for (int i = 0; i <= ndim; ++i)
    s.values[at(i)] =
        gamoff(std::span<const float>(s.p[at(i)]).first(at(ndim)), model, x, y, kMaxYears);

  // nemax is kMaxYears, so gamoff throws if y is longer than that.
  const SimplexSearch search = amoeba(s, ndim, kSimplexTolerance, model, x, y, kMaxYears);
  result.iter = search.iter;
  result.limitReached = search.limitReached;
  result.ybest = s.values[0];
  result.params = s.p[0];

  const Family f = unpack(result.params, model);
  const float a = static_cast<float>(f.a), b = static_cast<float>(f.b);
  const float c = static_cast<float>(f.c), d = static_cast<float>(f.d);
  const float e = static_cast<float>(f.e);
  // The curve is evaluated in float at t = i + 1 + D over all of fit, which may extend past y.
  for (std::size_t i = 0; i < fit.size(); ++i) {
    const float t = static_cast<float>(i + 1) + d;
    const float power = b == 0.0f ? c * t : c * t + b * std::log(t);
    fit[i] = a * std::exp(power) + e;
  }
  return result;
}

HughdiResult hughdi(std::span<const float> x, std::span<const float> y, int nfit,
                    std::span<float> fit, float missing) {
  double n = 0, sx = 0, slx = 0, sly = 0, sxx = 0, slxlx = 0, sxlx = 0, sxly = 0, slxly = 0;
  for (int i = 0; i < nfit; ++i) {
    const float yi = y[at(i)];
    const float xi = x[at(i)];
    // Logarithms need positive values, so missing, zero and negative y and nonpositive x are
    // skipped.
    if (yi == missing || !(yi > 0.0f) || !(xi > 0.0f)) continue;
    const double xd = xi;
    const double lx = std::log(xd);
    const double ly = std::log(static_cast<double>(yi));
    n += 1.0;
    sx += xd;
    slx += lx;
    sly += ly;
    sxx += xd * xd;
    slxlx += lx * lx;
    sxlx += xd * lx;
    sxly += xd * ly;
    slxly += lx * ly;
  }
  // Normal equations of ln y = alpha + beta ln x + gamma x, solved by Cramer's rule.
  auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                 double a32, double a33) {
    return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) +
           a13 * (a21 * a32 - a22 * a31);
  };
  // With fewer than three usable points, or with all usable x alike, det is 0 and the coefficients
  // are not finite.
  const double det = det3(n, slx, sx, slx, slxlx, sxlx, sx, sxlx, sxx);
  const double alpha = det3(sly, slx, sx, slxly, slxlx, sxlx, sxly, sxlx, sxx) / det;
  const double beta = det3(n, sly, sx, slx, slxly, sxlx, sx, sxly, sxx) / det;
  const double gamma = det3(n, slx, sly, slx, slxlx, slxly, sx, sxlx, sxly) / det;

  HughdiResult r;
  r.a = static_cast<float>(std::exp(alpha));
  r.b = static_cast<float>(beta);
  r.gamma = static_cast<float>(gamma);

  // s1 sums the fitted values and s2 the residuals, over every non-missing y in fit's range,
  // including the values the regression skipped. For example, y summing to 12 against fitted
  // values summing to 10 gives k = 2/10 + 1 = 1.2.
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < fit.size(); ++i) {
    const double xd = x[i];
    fit[i] = static_cast<float>(std::exp(alpha) * std::pow(xd, beta) * std::exp(gamma * xd));
    if (y[i] != missing) {
      s1 += fit[i];
      s2 += y[i] - fit[i];
    }
  }
  // Level correction: k = sum y / sum f over the positions with data.
  const float k = static_cast<float>(s2 / s1 + 1.0);
  if (k != 0.0f) {
    r.a *= k;
    for (float& f : fit) f *= k;
  }
  return r;
}

// Fits y = a*t*exp(-c*t) by a straight line of ln(y/t) on t. For example, y = 2 at t = 1 and 2
// gives ww = ln 2 and 0, a slope of -ln 2 and alpha = ln 4. That makes a = 4 and c = ln 2, and the
// fit reproduces 2 and 2.
GexpResult gexp(std::span<const float> y, int nfit, std::span<float> fit, float missing) {
  if (nfit < 1) {
    throw ComputeError(ComputeFailure::kNoValuesForExponential, "gexp", "no values to fit");
  }
  // Only positive, non-missing values enter the regression. Positions keep their true t = i + 1,
  // so gaps do not shift the abscissa.
  auto usable = [&](int i) { return y[at(i)] > 0.0f && y[at(i)] != missing; };
  // ww = ln y(t) - ln t at the true positions t of the usable values.
  auto ww = [&](int i) {
    return std::log(static_cast<double>(y[at(i)])) - std::log(static_cast<double>(i + 1));
  };
  int k = 0;
  double sumx = 0.0, sumw = 0.0;
  for (int i = 0; i < nfit; ++i) {
    if (!usable(i)) continue;
    ++k;
    sumx += i + 1;
    sumw += ww(i);
  }
  if (k == 0) {
    throw ComputeError(ComputeFailure::kNoUsableValuesForExponential, "gexp",
                       "no positive value to fit");
  }
  const double xbar = sumx / k, wbar = sumw / k;
  double sxx = 0.0, sxw = 0.0;
  for (int i = 0; i < nfit; ++i) {
    if (!usable(i)) continue;
    const double dx = (i + 1) - xbar;
    sxx += dx * dx;
    sxw += dx * (ww(i) - wbar);
  }
  // A single usable value has no spread in t: the line is then flat (s = 0)
  // through it rather than 0/0.
  const double slope = sxx > 0.0 ? sxw / sxx : 0.0;
  const double alpha = wbar - slope * xbar;
  GexpResult r;
  r.a = static_cast<float>(std::exp(alpha));
  r.c = static_cast<float>(-slope);
  // The curve is written over all of fit, beyond nfit too, with the fitted exponent rather than
  // its float-rounded c.
  for (std::size_t i = 0; i < fit.size(); ++i) {
    const double t = static_cast<double>(i + 1);
    fit[i] = static_cast<float>(t * std::exp(alpha) * std::exp(slope * t));
  }
  return r;
}

}  // namespace sylvanex
