#include "fit/simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/limits.h"

namespace sylvanex {
namespace {

// f(x) = A*(x + D)^B*exp(C*(x + D)) + E at x = 1..n.
std::vector<float> family(int n, double a, double b, double c, double d, double e) {
  std::vector<float> y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = i + 1 + d;
    y[static_cast<std::size_t>(i)] = static_cast<float>(a * std::pow(t, b) * std::exp(c * t) + e);
  }
  return y;
}

void expectWithin(float actual, double expected, double relative, const char* what) {
  EXPECT_NEAR(actual, expected, relative * std::fabs(expected)) << what;
}

// Noise-free data drive the sum of squares toward 0, where the relative
// spread of the vertex values stays large: those searches end at the
// evaluation limit (and say so) holding the exact parameters.
TEST(SimplexFitBack, GeneralNegativeExponentialFromTheZeroVertex) {
  // Model 1 as the regional fitter starts it: from the all-zero vertex.
  const std::vector<float> y = family(150, 3.0, 0.0, -0.02, 0.0, 0.5);
  std::vector<float> fit(160);
  const SimplexFit r = gamoeba(kModelGeneralExp, SimplexPoint{}, y, fit);
  expectWithin(r.params[0], 3.0, 0.01, "A");
  expectWithin(r.params[1], -0.02, 0.01, "C");
  expectWithin(r.params[2], 0.5, 0.01, "E");
  EXPECT_LT(r.ybest, 1e-4f);
  // The curve is written at every position, also beyond the fitted ones.
  const std::vector<float> expected = family(160, 3.0, 0.0, -0.02, 0.0, 0.5);
  for (std::size_t i = 0; i < fit.size(); ++i) EXPECT_NEAR(fit[i], expected[i], 0.01f) << i;
}

TEST(SimplexFitBack, GeneralExponentialWithBOneFromGexp) {
  // a*(x + p)*exp(-c*(x + p)) + d; started as the regional fitter does, from
  // gexp's a and its positive rate c as C.
  const std::vector<float> y = family(200, 0.5, 1.0, -0.04, 2.0, 0.3);
  std::vector<float> fit(200);
  const GexpResult g = gexp(y, 200, fit, 0.0f);
  const SimplexFit r = gamoeba(kModelGeneralExpB1, SimplexPoint{g.a, g.c, 0, 0}, y, fit);
  expectWithin(r.params[0], 0.5, 0.01, "A");
  expectWithin(r.params[1], -0.04, 0.01, "C");
  expectWithin(r.params[2], 2.0, 0.01, "D");
  expectWithin(r.params[3], 0.3, 0.01, "E");
  EXPECT_LT(r.ybest, 1e-4f);
}

TEST(SimplexFitBack, HugershoffFromHughdi) {
  const std::vector<float> y = family(250, 1.5, 0.7, -0.03, 0.0, 0.0);
  std::vector<float> x(250), fit(250);
  for (int i = 0; i < 250; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  const HughdiResult h = hughdi(x, y, 250, fit, 0.0f);
  const SimplexFit r = gamoeba(kModelHugershoff, SimplexPoint{h.a, h.b, h.gamma, 0, 0}, y, fit);
  expectWithin(r.params[0], 1.5, 0.01, "A");
  expectWithin(r.params[1], 0.7, 0.01, "B");
  expectWithin(r.params[2], -0.03, 0.01, "C");
  EXPECT_NEAR(r.params[3], 0.0f, 0.01f) << "D";
  EXPECT_NEAR(r.params[4], 0.0f, 0.01f) << "E";
  EXPECT_LT(r.ybest, 1e-4f);
}

TEST(SimplexFitBack, NoisyDataConvergeByTolerance) {
  // Small irregular noise: each model converges by the relative tolerance
  // well within the evaluation limit, near the generating parameters.
  struct Case {
    int model;
    double a, b, c, d, e;
  };
  const Case cases[] = {{kModelGeneralExp, 3.0, 0.0, -0.02, 0.0, 0.5},
                        {kModelGeneralExpB1, 0.5, 1.0, -0.04, 2.0, 0.3},
                        {kModelHugershoff, 1.5, 0.7, -0.03, 0.0, 0.0}};
  for (const Case& c : cases) {
    std::vector<float> y = family(150, c.a, c.b, c.c, c.d, c.e);
    for (std::size_t i = 0; i < y.size(); ++i) {
      const float t = static_cast<float>(i);
      y[i] += 0.01f * std::sin(2.1f * t) * std::cos(0.7f * t * t);
    }
    std::vector<float> x(150), fit(150);
    for (int i = 0; i < 150; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    SimplexPoint start{};
    if (c.model == kModelGeneralExpB1) {
      const GexpResult g = gexp(y, 150, fit, 0.0f);
      start = {g.a, g.c, 0, 0};
    } else if (c.model == kModelHugershoff) {
      const HughdiResult h = hughdi(x, y, 150, fit, 0.0f);
      start = {h.a, h.b, h.gamma, 0, 0};
    }
    const SimplexFit r = gamoeba(c.model, start, y, fit);
    EXPECT_LT(r.iter, kSimplexMaxEvaluations) << c.model;
    EXPECT_FALSE(r.limitReached) << c.model;
    // It stopped at a relative spread of the vertex values below 1e-5.
    const auto values = std::span<const float>(r.simplex.values)
                            .first(static_cast<std::size_t>(simplexDimension(c.model) + 1));
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    EXPECT_LT(2.0 * (*hi - *lo) / (static_cast<double>(*hi) + *lo), 1.0e-5) << c.model;
    expectWithin(r.params[0], c.a, 0.01, "A");
    const int ic = c.model == kModelHugershoff ? 2 : 1;
    expectWithin(r.params[static_cast<std::size_t>(ic)], c.c, 0.01, "C");
    // About 0.01^2 / 2 per point of noise remains.
    EXPECT_LT(r.ybest, 150 * 0.0001f) << c.model;
  }
}

TEST(SimplexFitBack, OffsetStaysNonNegativeWhenTheDataWantANegativeOne) {
  // Generated with D = -0.5: the clamp in the trial step keeps D >= 0, so the
  // search never meets t < 0 and ends at the boundary.
  const std::vector<float> y = family(100, 0.8, 1.0, -0.05, -0.5, 0.1);
  std::vector<float> fit(100);
  const SimplexFit r = gamoeba(kModelGeneralExpB1, SimplexPoint{0.8f, -0.05f, 1, 0.1f}, y, fit);
  EXPECT_GE(r.params[2], 0.0f);
  for (int v = 0; v < 5; ++v) EXPECT_GE(r.simplex.p[static_cast<std::size_t>(v)][2], 0.0f);
}

TEST(Amoeba, SearchWithAllValuesZeroRunsToTheEvaluationLimit) {
  // Best and worst 0 make the relative spread 0/0, which never passes the
  // tolerance test: the search gives up at the limit, says so and returns
  // the simplex as it stands.
  const std::vector<float> y(20, 0.0f);
  std::vector<float> x(20);
  for (int i = 0; i < 20; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  Simplex s;
  s.p = {SimplexPoint{0, -1, 0}, SimplexPoint{0, 0, 0}, SimplexPoint{0, 1, 0},
         SimplexPoint{0, 2, 0}};
  for (int v = 0; v < 4; ++v) {
    s.values[static_cast<std::size_t>(v)] =
        gamoff(std::span<const float>(s.p[static_cast<std::size_t>(v)]).first(3), kModelGeneralExp,
               x, y, kMaxYears);
    EXPECT_EQ(s.values[static_cast<std::size_t>(v)], 0.0f);
  }
  const SimplexSearch search = amoeba(s, 3, kSimplexTolerance, kModelGeneralExp, x, y, kMaxYears);
  EXPECT_GE(search.iter, kSimplexMaxEvaluations);
  EXPECT_LT(search.iter, kSimplexMaxEvaluations + 2 + 3);
  EXPECT_TRUE(search.limitReached);
}

// The stopping rule on hand-made simplices of model 1: vertex values of
// which the best and the worst (wherever they stand) have the relative
// spread 2 |worst - best| / (|worst| + |best|) just below, at or just above
// the tolerance. Below it the search stops before any step, with the best
// vertex moved to row 0; at and above it, it steps on.
TEST(Amoeba, SearchStopsOnceTheRelativeSpreadOfTheVertexValuesIsBelowTheTolerance) {
  const std::vector<float> y(20, 1.0f);
  std::vector<float> x(20);
  for (int i = 0; i < 20; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  struct Case {
    int best, worst;  // vertices
    double spread;    // wanted relative spread, in tolerances
    float ftol;
    bool stops;
  };
  const Case cases[] = {
      {2, 3, 0.95, kSimplexTolerance, true},
      {2, 3, 1.05, kSimplexTolerance, false},
      {3, 0, 0.95, kSimplexTolerance, true},
      {1, 0, 1.05, kSimplexTolerance, false},
      {0, 2, 0.95, kSimplexTolerance, true},
      // Best 1, worst 3: a spread of exactly 1, which does not pass a tolerance of 1.
      {1, 2, 1.00, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("best " + std::to_string(c.best) + ", worst " + std::to_string(c.worst) +
                 ", spread " + std::to_string(c.spread) + " tolerances");
    // worst = best (2 + r) / (2 - r) gives the relative spread r.
    const double r = c.spread * c.ftol;
    const float best = c.ftol == 1.0f ? 1.0f : 4.0f;
    const float worst = c.ftol == 1.0f ? 3.0f : static_cast<float>(best * (2 + r) / (2 - r));
    Simplex s;
    for (int v = 0; v < 4; ++v) {
      const float f = static_cast<float>(v);
      s.p[static_cast<std::size_t>(v)] = SimplexPoint{1.0f + f, -0.01f * f, 0.1f * f};
      s.values[static_cast<std::size_t>(v)] = v == c.best    ? best
                                              : v == c.worst ? worst
                                                             : best + (worst - best) / 3;
    }
    const double spread = 2.0 * (worst - best) / (static_cast<double>(worst) + best);
    ASSERT_EQ(spread < c.ftol, c.stops) << spread;  // the case is what it says
    const SimplexPoint bestVertex = s.p[static_cast<std::size_t>(c.best)];

    const SimplexSearch search = amoeba(s, 3, c.ftol, kModelGeneralExp, x, y, kMaxYears);
    if (c.stops) {
      EXPECT_EQ(search.iter, 0);
      EXPECT_EQ(s.values[0], best);
      EXPECT_EQ(s.p[0], bestVertex);
    } else {
      EXPECT_GT(search.iter, 0);
    }
  }
}

TEST(Gamoff, SumOfSquaresOfEachModel) {
  const std::vector<float> x{1, 2, 3};
  const std::vector<float> y{1, 0, 2};
  struct Case {
    int model;
    std::vector<float> p;
    double a, b, c, d, e;
  };
  const Case cases[] = {
      {kModelGeneralExp, {2, -0.5f, 0.1f}, 2, 0, -0.5, 0, 0.1},
      {kModelGeneralExpB1, {2, -0.5f, 1.5f, 0.1f}, 2, 1, -0.5, 1.5, 0.1},
      {kModelHugershoff, {2, 0.3f, -0.5f, 1.5f, 0.1f}, 2, 0.3, -0.5, 1.5, 0.1},
  };
  for (const Case& c : cases) {
    double expected = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double t = x[static_cast<std::size_t>(i)] + c.d;
      const double r =
          c.a * std::pow(t, c.b) * std::exp(c.c * t) + c.e - y[static_cast<std::size_t>(i)];
      expected += r * r;
    }
    EXPECT_NEAR(gamoff(c.p, c.model, x, y, kMaxYears), expected, 1e-5 * expected) << c.model;
  }
}

TEST(Gamoff, FatalConditions) {
  const std::vector<float> x{1, 2, 3};
  const std::vector<float> y{1, 2, 3};
  try {
    gamoff(std::vector<float>{1, 0, 0}, kModelGeneralExp, x, y, 2);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kSimplexTooManyPoints);
    EXPECT_EQ(e.numbers(), (std::vector<double>{3, 2}));
  }
  try {
    gamoff(std::vector<float>{1, -0.1f, -2.5f, 0}, kModelGeneralExpB1, x, y, kMaxYears);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    // The first point, x = 1, shifted by D = -2.5.
    EXPECT_EQ(e.failure(), ComputeFailure::kSimplexNegativeAge);
    ASSERT_EQ(e.numbers().size(), 2u);
    EXPECT_DOUBLE_EQ(e.numbers()[0], -1.5);
    EXPECT_DOUBLE_EQ(e.numbers()[1], 1.0);
  }
}

TEST(Hughdi, RecoversExactHugershoffData) {
  const double a = 2.5, b = 0.6, c = 0.015;
  // Fitted on the first 120 positions, written at 130.
  std::vector<float> x(130), fit(130);
  const std::vector<float> y = family(130, a, b, -c, 0.0, 0.0);
  for (int i = 0; i < 130; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  const HughdiResult r = hughdi(x, y, 120, fit, 0.0f);
  EXPECT_NEAR(r.a, a, 1e-4 * a);
  EXPECT_NEAR(r.b, b, 1e-4);
  EXPECT_NEAR(r.gamma, -c, 1e-6);
  for (std::size_t i = 0; i < fit.size(); ++i) EXPECT_NEAR(fit[i], y[i], 1e-4f * y[i]) << i;
}

TEST(Hughdi, LevelCorrectionMakesTheCurveSumToTheData) {
  // Data off the log-linear model: the curve is scaled by sum y / sum f over
  // the positions with data (the missing value 0 left out).
  std::vector<float> x(40), y(40), fit(40);
  for (int i = 0; i < 40; ++i) {
    x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    y[static_cast<std::size_t>(i)] =
        2.0f + 0.3f * std::sin(0.7f * static_cast<float>(i)) + 0.02f * i;
  }
  y[5] = 0.0f;
  hughdi(x, y, 40, fit, 0.0f);
  double sy = 0.0, sf = 0.0;
  for (std::size_t i = 0; i < 40; ++i) {
    if (i == 5) continue;
    sy += y[i];
    sf += fit[i];
  }
  EXPECT_NEAR(sf, sy, 1e-4 * sy);
}

TEST(Gexp, SkipsNonPositiveValuesAndKeepsTheTruePositions) {
  const double a = 0.7, c = 0.05;
  std::vector<float> y(60);
  for (int i = 0; i < 60; ++i) {
    const double t = i + 1;
    y[static_cast<std::size_t>(i)] = static_cast<float>(t * a * std::exp(-c * t));
  }
  y[2] = kMissing;
  y[9] = 0.0f;
  y[10] = -0.5f;
  std::vector<float> fit(70);
  const GexpResult r = gexp(y, 60, fit, 0.0f);
  EXPECT_NEAR(r.a, a, 1e-5);
  EXPECT_NEAR(r.c, c, 1e-6);
  for (int i = 0; i < 70; ++i) {
    const double t = i + 1;
    EXPECT_NEAR(fit[static_cast<std::size_t>(i)], t * a * std::exp(-c * t), 1e-5) << i;
  }
}

TEST(Gexp, StopsWithoutValues) {
  std::vector<float> fit(5);
  const std::vector<float> none{0.0f, -1.0f, kMissing};
  struct Case {
    int nfit;
    ComputeFailure failure;
  };
  for (const Case& c : {Case{0, ComputeFailure::kNoValuesForExponential},
                        Case{3, ComputeFailure::kNoUsableValuesForExponential}}) {
    try {
      gexp(none, c.nfit, fit, 0.0f);
      FAIL() << "no stop";
    } catch (const ComputeError& e) {
      EXPECT_EQ(e.failure(), c.failure);
    }
  }
}

}  // namespace
}  // namespace sylvanex
