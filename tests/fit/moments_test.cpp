/*
 * Tests the descriptive statistics of a series. moment fills a Moments record whose fields are
 * checked against hand-worked values, and moment1 builds the same record from only the values
 * whose mask entry is non-zero. xmean2 returns a plain mean and throws a ComputeError on an empty
 * series. Any field that cannot be formed from the values holds kNoMoment.
 */
#include "fit/moments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/computeerror.h"

namespace sylvanex {
namespace {

TEST(Moment, OneTwoThree) {
  const std::vector<float> x{1, 2, 3};
  const Moments m = moment(x);
  EXPECT_FLOAT_EQ(m.mean, 2.0f);
  // Variance divides by n - 1: squared deviations 1 + 0 + 1 = 2, over 2.
  EXPECT_FLOAT_EQ(m.variance, 1.0f);
  EXPECT_FLOAT_EQ(m.sd, 1.0f);
  // Absolute deviations 1, 0, 1 sum to 2, over n = 3.
  EXPECT_FLOAT_EQ(m.meanAbsoluteDeviation, 2.0f / 3.0f);
  // Each neighbouring pair contributes its difference over the pair's mean, 1 / 1.5 and 1 / 2.5,
  // averaged over the n - 1 = 2 pairs.
  EXPECT_FLOAT_EQ(m.meanSensitivity, (2.0f / 3.0f + 2.0f / 5.0f) / 2.0f);
  EXPECT_FLOAT_EQ(m.skewness, 0.0f);
  // z = d / sqrt(2/3): lag products (-1)(0) + (0)(1) = 0.
  EXPECT_FLOAT_EQ(m.autocorrelation, 0.0f);
}

TEST(Moment, ConstantSeriesHasNoSpread) {
  const Moments m = moment(std::vector<float>{4, 4, 4, 4});
  EXPECT_FLOAT_EQ(m.mean, 4.0f);
  EXPECT_FLOAT_EQ(m.variance, 0.0f);
  EXPECT_FLOAT_EQ(m.meanAbsoluteDeviation, 0.0f);
  EXPECT_FLOAT_EQ(m.meanSensitivity, 0.0f);
  // A zero variance is still reported, but every statistic that divides by the spread is
  // kNoMoment.
  EXPECT_EQ(m.sd, kNoMoment);
  EXPECT_EQ(m.skewness, kNoMoment);
  EXPECT_EQ(m.kurtosis, kNoMoment);
  EXPECT_EQ(m.autocorrelation, kNoMoment);
}

TEST(Moment, TooFewValues) {
  // An empty series has no mean either, while a single value has a mean and nothing else.
  const Moments none = moment({});
  const Moments one = moment(std::vector<float>{7});
  for (float v : {none.mean, none.meanAbsoluteDeviation, none.sd, none.variance, none.skewness,
                  none.kurtosis, none.meanSensitivity, none.autocorrelation})
    EXPECT_EQ(v, kNoMoment);
  EXPECT_EQ(one.mean, 7.0f);
  for (float v : {one.meanAbsoluteDeviation, one.sd, one.variance, one.skewness, one.kurtosis,
                  one.meanSensitivity, one.autocorrelation})
    EXPECT_EQ(v, kNoMoment);
}

// Skewness and kurtosis with the small-sample factors, computed in double
// precision from the definitions.
void expectShape(const std::vector<float>& x) {
  const double n = static_cast<double>(x.size());
  double mean = 0.0;
  for (float v : x) mean += v;
  mean /= n;
  double s2 = 0.0, s3 = 0.0, s4 = 0.0;
  for (float v : x) {
    const double d = v - mean;
    s2 += d * d;
    s3 += d * d * d;
    s4 += d * d * d * d;
  }
  const double var = s2 / (n - 1.0);
  // Skewness factor, applied from n = 3 on; for n = 3 it is sqrt(6) / 1 * (1 + 8.5 / 3).
  const double g = n < 3 ? 1.0 : std::sqrt(n * (n - 1.0)) / (n - 2.0) * (1.0 + 8.5 / n);
  // Kurtosis factor, applied from n = 4 on; for n = 4 it is 16 * 5 / (2 * 1 * 3).
  const double h = n < 4 ? 1.0 : n * n * (n + 1.0) / ((n - 2.0) * (n - 1.0) * (n - 3.0));
  const Moments m = moment(x);
  EXPECT_NEAR(m.skewness, s3 / (n * std::pow(var, 1.5)) * g, 1e-5) << n;
  EXPECT_NEAR(m.kurtosis, s4 / (n * var * var) * h, 1e-5) << n;
}

TEST(Moment, SkewnessAndKurtosisCorrections) {
  expectShape({1, 3});         // n = 2: g = h = 1
  expectShape({1, 2, 6});      // n = 3: g applies, h = 1
  expectShape({1, 2, 3, 10});  // n = 4: both apply
  expectShape({5, 1, 4, 4, 9, 2, 7});
  // n = 2 by hand: d = -1, 1, variance 2, kurtosis 2 / (2 * 4).
  EXPECT_FLOAT_EQ(moment(std::vector<float>{1, 3}).kurtosis, 0.25f);
}

TEST(Moment, AutocorrelationAndSensitivity) {
  // 1, 3: z = d / sqrt(variance/2) = -1, 1; lag product -1 over n = 2.
  EXPECT_FLOAT_EQ(moment(std::vector<float>{1, 3}).autocorrelation, -0.5f);
  // Pairs with a mean that is not positive are left out but still counted
  // in the divisor n - 1: only (0, 2) counts, 2 / 1, over 2.
  EXPECT_FLOAT_EQ(moment(std::vector<float>{-1, 0, 2}).meanSensitivity, 1.0f);
  // Lag-one autocorrelation: the sum of products of neighbouring deviations over the sum of
  // squared deviations, with mean 3.6.
  const std::vector<float> x{2, 4, 3, 5, 4};
  double mean = 18.0 / 5.0, ss = 0.0, lag = 0.0;
  for (float v : x) ss += (v - mean) * (v - mean);
  for (std::size_t i = 1; i < x.size(); ++i) lag += (x[i - 1] - mean) * (x[i] - mean);
  EXPECT_NEAR(moment(x).autocorrelation, lag / ss, 1e-6);
}

TEST(Moment1, StatisticsOverTheMaskedValues) {
  const std::vector<float> x{9, 1, -999, 2, 3, 50};
  const std::vector<int> mask{0, 1, 0, 2, 1, 0};
  // Mask entries 1 and 2 both select, so only 1, 2, 3 are used and the results must equal the
  // plain series exactly.
  const Moments masked = moment1(x, mask);
  const Moments plain = moment(std::vector<float>{1, 2, 3});
  EXPECT_EQ(masked.mean, plain.mean);
  EXPECT_EQ(masked.variance, plain.variance);
  EXPECT_EQ(masked.meanSensitivity, plain.meanSensitivity);
  EXPECT_EQ(masked.autocorrelation, plain.autocorrelation);
  const Moments none = moment1(x, std::vector<int>(6, 0));
  EXPECT_EQ(none.mean, kNoMoment);
  EXPECT_EQ(none.sd, kNoMoment);
}

TEST(Xmean2, MeanAndEmptySeries) {
  EXPECT_FLOAT_EQ(xmean2(std::vector<float>{1, 2, 3, 6}), 3.0f);
  // The empty call must throw, and the error names both the failure and the routine.
  try {
    xmean2({});
    FAIL() << "no stop";
  } catch (const ComputeError& e) {
    EXPECT_EQ(e.failure(), ComputeFailure::kMeanOfNoValues);
    EXPECT_EQ(e.routine(), "xmean2");
  }
}

}  // namespace
}  // namespace sylvanex
