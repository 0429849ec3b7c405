// Direct least-squares fits of three regional growth models by the downhill
// simplex method of Nelder and Mead, and the log-linear regressions that give
// their starting values.
//
// Model family: f(x) = A*exp(C*t + B*ln t) + E with t = x + D, where x is the
// position 1, 2, ... along the curve. C is the signed rate (C < 0 for a
// falling curve). Parameter vectors by model number:
//   1  (A, C, E)        B = 0, D = 0: the general negative exponential
//   2  (A, C, D, E)     B = 1: the general exponential with b = 1
//   3  (A, B, C, D, E)  Hugershoff
#pragma once

#include <array>
#include <span>

namespace sylvanex {

inline constexpr int kModelGeneralExp = 1;
inline constexpr int kModelGeneralExpB1 = 2;
inline constexpr int kModelHugershoff = 3;

// Largest simplex: five parameters, six vertices.
inline constexpr int kSimplexParams = 5;
inline constexpr int kSimplexVertices = kSimplexParams + 1;
// Relative spread of the vertex values at which the search stops.
inline constexpr float kSimplexTolerance = 1.0e-5f;
// Function evaluations after which the search gives up.
inline constexpr int kSimplexMaxEvaluations = 2000;

using SimplexPoint = std::array<float, kSimplexParams>;

// Number of parameters of a model (3, 4 or 5).
int simplexDimension(int model);

// The simplex: row v is vertex v (the first ndim coordinates are used) with
// its function value values[v].
struct Simplex {
  std::array<SimplexPoint, kSimplexVertices> p{};
  std::array<float, kSimplexVertices> values{};
};

struct SimplexFit {
  SimplexPoint params{};      // vertex 1 after the search: the model's parameters in order
  float ybest = 0.0f;         // sum of squares at vertex 1
  int iter = 0;               // evaluation count of the search
  bool limitReached = false;  // the search gave up at the evaluation limit
  Simplex simplex;            // the final simplex
};

// Sum of squared residuals of the model with parameters `params` over the
// ne = y.size() points (x[i], y[i]), accumulated in double precision. More
// points than nemax, or t = x + D < 0, throw ComputeError
// (kSimplexTooManyPoints, kSimplexNegativeAge).
float gamoff(std::span<const float> params, int model, std::span<const float> x,
             std::span<const float> y, int nemax);

// Trial point of the simplex: the vertex ihi reflected through the centroid
// of the others by factor fac (psum holds the coordinate sums of all
// vertices). For models 2 and 3 a non-positive offset D is set to 0. The
// trial replaces vertex ihi when it is better. Returns its value.
float ametry(Simplex& s, SimplexPoint& psum, int ndim, int ihi, float fac, int model,
             std::span<const float> x, std::span<const float> y, int nemax);

// How a search ended: its evaluation count, and whether it gave up at the
// limit (the caller tells the user) rather than meeting the tolerance.
struct SimplexSearch {
  int iter = 0;
  bool limitReached = false;
};

// Downhill simplex search until the relative spread of the vertex values is
// below ftol (the best vertex is then moved to row 0) or 2000 evaluations
// have been made (the simplex is then returned as it stands).
SimplexSearch amoeba(Simplex& s, int ndim, float ftol, int model, std::span<const float> x,
                     std::span<const float> y, int nemax);

// Fits `model` to y (nfit = y.size() values at positions 1..nfit) from the
// starting point `start` (vertex 1; the other vertices are fixed points of a
// table) and writes the fitted curve at positions 1..nout into fit (nout =
// fit.size(), also beyond nfit).
SimplexFit gamoeba(int model, const SimplexPoint& start, std::span<const float> y,
                   std::span<float> fit);

// The fewest values hughdi can be fitted to: its regression has three
// coefficients (with fewer values its normal equations are singular).
inline constexpr int kFewestForHughdi = 3;

// Starting values of the Hugershoff curve: ln y = alpha + beta*ln x + gamma*x
// by least squares over i < nfit with y[i] != missing, y[i] > 0 and x[i] > 0;
// then the curve a*x^beta*exp(gamma*x) at nout = fit.size() positions (x and
// y hold at least nout values), level-corrected by sum y / sum f over the
// positions with y != missing.
struct HughdiResult {
  float a = 0.0f;      // exp(alpha), times the level correction
  float b = 0.0f;      // beta
  float gamma = 0.0f;  // signed rate, negative for a falling curve
};
HughdiResult hughdi(std::span<const float> x, std::span<const float> y, int nfit,
                    std::span<float> fit, float missing);

// Starting values of the general exponential with b = 1: the least-squares
// line ln(y/t) = alpha + s*t over the positions t = 1..nfit with y > 0 and
// y != missing; the curve t*a*exp(s*t) at t = 1..nout (nout = fit.size()).
// nfit < 1, or no usable value, throws ComputeError (kNoValuesForExponential,
// kNoUsableValuesForExponential).
struct GexpResult {
  float a = 0.0f;  // exp(alpha)
  float c = 0.0f;  // -s, positive for a falling curve
};
GexpResult gexp(std::span<const float> y, int nfit, std::span<float> fit, float missing);

}  // namespace sylvanex
