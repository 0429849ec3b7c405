/*
 * Tests four parts of the sample statistics. calind turns series and curve pairs into ratio or
 * rescaled residual indices. sftest summarises signal-free differences, with and without weighting
 * by sample depth. comint picks the optimum common interval of a set of series, and
 * commonIntervalReport formats it as console lines. minimum and maximum are checked on small
 * integer vectors.
 */
#include "engine/sampstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/computeerror.h"

namespace sylvanex {
namespace {

// Computes the sample mean and the standard deviation with an n-1 denominator, as the reference
// for the rescaling checks, so it needs at least two values.
void meanSd(const std::vector<float>& v, double& mean, double& sd) {
  mean = 0;
  for (float x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double ss = 0;
  for (float x : v) ss += (x - mean) * (x - mean);
  sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
}

TEST(Calind, RatiosAndRescaledResiduals) {
  const std::vector<float> x = {2.0f, 3.0f, 1.0f, 6.0f, 4.0f};
  const std::vector<float> curve = {2.0f, 2.0f, 2.0f, 4.0f, 4.0f};
  std::vector<float> ratios(5), resid(5);
  // Ratio indices divide each value by its curve, for example 3/2 = 1.5 and 6/4 = 1.5.
  calind(x, curve, ratios, kRatioIndices);
  EXPECT_EQ(ratios, (std::vector<float>{1.0f, 1.5f, 0.5f, 1.5f, 1.0f}));
  // The same call with kResidualIndices reuses x and curve, so the residuals x - curve are
  // compared against the ratios already computed.
  calind(x, curve, resid, kResidualIndices);
  // Residuals 0 1 -1 2 0 rescaled to the mean and deviation of the ratios.
  double rm, rs, em, es;
  meanSd(ratios, rm, rs);
  meanSd({0, 1, -1, 2, 0}, em, es);
  const float residuals[] = {0, 1, -1, 2, 0};
  for (int t = 0; t < 5; ++t)
    EXPECT_NEAR(resid[static_cast<std::size_t>(t)], (residuals[t] - em) / es * rs + rm, 1e-6);
}

TEST(Calind, ResidualIndicesAreNeverNegative) {
  // Large residuals where the curve is high, small ratio spread: rescaling
  // pushes the most negative residuals below 0.
  std::mt19937 rng(8);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> x(200), curve(200), index(200);
  for (std::size_t t = 0; t < x.size(); ++t) {
    // Gives a ratio spread of about 0.3 everywhere, while residuals in the second half are near 20
    // times larger.
    curve[t] = t < 100 ? 0.2f : 20.0f;
    x[t] = curve[t] * (1.0f + 0.3f * normal(rng));
    // Gives a residual of 0.5 - 20 = -19.5, far below the mean, so its rescaled value falls under
    // zero before the floor applies.
    if (t == 150) x[t] = 0.5f;  // a deep minimum under the high curve
  }
  calind(x, curve, index, kResidualIndices);
  int zeros = 0;
  for (float v : index) {
    EXPECT_GE(v, 0.0f);
    // Counts the values held at exactly zero by the floor.
    zeros += v == 0.0f;
  }
  EXPECT_GT(zeros, 0);  // the floor was needed
}

TEST(Calind, ResidualsWithoutSpreadGiveTheMeanRatio) {
  const std::vector<float> x = {3.0f, 5.0f, 7.0f};
  const std::vector<float> curve = {2.0f, 4.0f, 6.0f};  // residual 1 everywhere
  std::vector<float> index(3);
  calind(x, curve, index, kResidualIndices);
  // With zero residual spread the z-score cannot be formed, so every index becomes this mean
  // ratio, about 1.306.
  const float mean_ratio = (1.5f + 1.25f + 7.0f / 6.0f) / 3.0f;
  for (float v : index) EXPECT_NEAR(v, mean_ratio, 1e-6f);
  const std::vector<float> one = {3.0f}, one_curve = {2.0f};
  std::vector<float> single(1);
  // A single year has no spread either, so its index is its own ratio, 3/2.
  calind(one, one_curve, single, kResidualIndices);
  EXPECT_FLOAT_EQ(single[0], 1.5f);
}

TEST(Sftest, EqualDepthsLeaveTheWeightedStatisticsEqual) {
  const std::vector<float> d = {0.3f, 0.1f, 0.7f, 0.2f, 0.05f, 9.0f};
  const std::vector<int> depth = {4, 4, 4, 4, 4, 0};  // the last year has no data
  const ConvergenceStats s = sftest(d, depth);
  // Only the five years with nonzero depth count: the sum is 1.35, and the sorted middle value is
  // 0.2. The value 9.0 at depth 0 is left out.
  EXPECT_FLOAT_EQ(s.uwmn, 1.35f / 5.0f);
  EXPECT_FLOAT_EQ(s.uwmd, 0.2f);
  EXPECT_EQ(s.wtmn, s.uwmn);
  EXPECT_EQ(s.wtmd, s.uwmd);
}

TEST(Sftest, ThinYearsCountLess) {
  const std::vector<float> d = {1.0f, 1.0f, 1.0f, 1.0f};
  const std::vector<int> depth = {16, 4, 1, 16};  // weights 1, 1/2, 1/4, 1
  const ConvergenceStats s = sftest(d, depth);
  EXPECT_FLOAT_EQ(s.uwmn, 1.0f);
  EXPECT_FLOAT_EQ(s.uwmd, 1.0f);
  // The weighted values 1, 0.5, 0.25 and 1 average to 2.75/4. Their sorted middle pair, 0.5 and 1,
  // gives a median of 0.75.
  EXPECT_FLOAT_EQ(s.wtmn, 2.75f / 4.0f);
  EXPECT_FLOAT_EQ(s.wtmd, 0.75f);
}

std::vector<std::string> consoleLines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // getline drops the trailing newline without adding an empty final line, so only a leading blank
  // line appears as "".
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string runComint(const std::vector<int>& first, const std::vector<int>& len,
                      std::vector<std::string> ids = {}) {
  // Series without given ids are all named "X", which comint accepts as duplicates.
  if (ids.empty()) ids.assign(first.size(), "X");
  std::string text;
  for (const std::string& line : commonIntervalReport(comint(first, ids, len))) text += line + "\n";
  return text;
}

TEST(Comint, ThreeSeriesWorkedExample) {
  // A 1900-1999, B 1950-2010, C 1960-2010.
  const std::string out = runComint({1900, 1950, 1960}, {100, 61, 51}, {"A", "B", "C"});
  const std::string in19(19, ' ');
  // The common interval is 1960 to 1999, which is 40 years. All 3 series span it, giving 120
  // rings. The span 1900 to 2010 is 111 years.
  const std::vector<std::string> expected = {
      "",
      std::string(20, ' ') + std::string(42, '*'),
      in19 + " **  Time span of chronology:  1900 to 2010",
      in19 + " **  length =               :           111",
      in19 + " **  Number of series in chronology:      3",
      in19 + " **  Optimum common interval:  1960 to 1999",
      in19 + " **  Number of years included:           40",
      in19 + " **  Number of Series included:           3",
      in19 + " **  Number of rings:                   120",
      in19 + " **  Length of longest Series:          100",
      in19 + " **  Length of shortest Series:          51",
      std::string(20, ' ') + std::string(42, '*'),
  };
  EXPECT_EQ(consoleLines(out), expected);
}

TEST(Comint, TiesKeepTheEarlierCandidateAndNegativeYearsOrderByValue) {
  // Two series covering -150..-51 and -100..-1: candidates (-100, -1) c 1
  // product 100, (-150, -1) c 0, (-100, -51) c 2 product 100 (a tie, kept
  // out), (-150, -51) c 1 product 100.
  const std::vector<std::string> out = consoleLines(runComint({-150, -100}, {100, 100}));
  EXPECT_EQ(out[2].substr(19), " **  Time span of chronology:  -150 to   -1");
  EXPECT_EQ(out[5].substr(19), " **  Optimum common interval:  -100 to   -1");
  EXPECT_EQ(out[7].substr(19), " **  Number of Series included:           1");
}

TEST(Comint, YearsBeyondFiveColumnsCannotBeReadBack) {
  // A first year of -10050 needs six characters, and the whole report becomes this single line.
  EXPECT_EQ(runComint({-10050, 1900}, {100, 50}), " error reading sqc)\n");
}

TEST(Comint, StopsBeyond9001Series) {
  const std::vector<int> first(9002, 1900), len(9002, 10);
  try {
    runComint(first, len);
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kTooManySeriesForCommonInterval);
    // The failure carries the series count first and then the limit.
    EXPECT_EQ(e.numbers(), (std::vector<double>{9002, 9001}));
  }
}

TEST(MinimumMaximum, SmallestAndLargest) {
  EXPECT_EQ(minimum(std::vector<int>{7}), 7);
  EXPECT_EQ(maximum(std::vector<int>{7}), 7);
  EXPECT_EQ(minimum(std::vector<int>{5, -2, 9, 3}), -2);
  EXPECT_EQ(maximum(std::vector<int>{5, -2, 9, 3}), 9);
}

}  // namespace
}  // namespace sylvanex
