#include "stats/robust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/fatal.h"
#include "common/limits.h"

namespace sylvanex {
namespace {

struct MeanScale {
  float mean;
  float scale;
};

MeanScale biweight(std::vector<float> x, int method = kBiweightMean) {
  MeanScale r{0.0f, 0.0f};
  biwgt(x, method, r.mean, r.scale);
  return r;
}

TEST(Biwgt, SmallSamplesFollowTheirRules) {
  struct Case {
    const char* what;
    std::vector<float> x;
    int method;
    float mean;
    float scale;
  };
  const Case cases[] = {
      {"one value", {3.5f}, kBiweightMean, 3.5f, 0.0f},
      {"one value, arithmetic", {3.5f}, kArithmeticMean, 3.5f, 0.0f},
      // median 3; deviations 0 1 1 2 97: MAD 1, scale 1.5 MAD
      {"five values", {4.0f, 100.0f, 1.0f, 3.0f, 2.0f}, kBiweightMean, 3.0f, 1.5f},
      // MAD 0 with six values: median and MAD
      {"five equal and one far", {2.0f, 2.0f, 50.0f, 2.0f, 2.0f, 2.0f}, kBiweightMean, 2.0f, 0.0f},
      {"arithmetic 1..4",
       {1.0f, 2.0f, 3.0f, 4.0f},
       kArithmeticMean,
       2.5f,
       static_cast<float>(std::sqrt(5.0 / 3.0))},
      // a symmetric sample has its centre as biweight mean
      {"symmetric", {8.0f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 12.0f}, kBiweightMean, 10.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MeanScale r = biweight(c.x, c.method);
    EXPECT_FLOAT_EQ(r.mean, c.mean);
    if (c.scale >= 0.0f) {
      EXPECT_FLOAT_EQ(r.scale, c.scale);
    }
  }
}

TEST(Biwgt, GrossOutlierEntersNoSum) {
  const std::vector<float> core = {9.7f, 10.1f, 10.4f, 9.9f, 10.0f, 10.8f, 9.4f, 10.2f};
  std::vector<float> with_far = core, with_farther = core;
  with_far.push_back(1000.0f);
  with_farther.push_back(1.0e6f);
  const MeanScale a = biweight(with_far);
  const MeanScale b = biweight(with_farther);
  // Same median and MAD, and the outlier has |u| >= 1 in every pass.
  EXPECT_EQ(a.mean, b.mean);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_NEAR(a.mean, 10.06f, 0.2f);
  EXPECT_LT(a.scale, 2.0f);
}

TEST(Biwgt, EstimatesLocationAndSpreadOfANormalSample) {
  std::mt19937 rng(7);
  std::normal_distribution<float> normal(5.0f, 2.0f);
  std::vector<float> x(4000);
  for (float& v : x) v = normal(rng);
  MeanScale r{0.0f, 0.0f};
  biwgt(x, kBiweightMean, r.mean, r.scale);
  EXPECT_NEAR(r.mean, 5.0f, 0.1f);
  EXPECT_NEAR(r.scale, 2.0f, 0.1f);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));  // method 2 sorts its list
}

TEST(Biwgt, EmptyListStops) {
  std::vector<float> none;
  float mean = 0.0f, scale = 0.0f;
  try {
    biwgt(none, kBiweightMean, mean, scale);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kFatalCondition);
    EXPECT_EQ(stop.lines().back(), " fatal error in biwgt: n is zero or negative");
    EXPECT_FALSE(stop.pauseText().empty());
  }
  EXPECT_EQ(mean, kMissing);
}

TEST(Robsum, MeansRowsOverTheirPresentValues) {
  // 3 rows x 4 series; row 1 has one value, row 2 two.
  Matrix<float> x(3, 4, kMissing);
  const float row0[] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int i = 0; i < 4; ++i) x(0, i) = row0[i];
  x(1, 2) = 7.0f;
  x(2, 0) = 0.0f;  // 0 is a value, not a gap
  x(2, 3) = -2.0f;
  std::vector<float> chron(3), scale(3);
  std::vector<int> depth(3);
  robsum(x, 3, 4, kArithmeticMean, chron, scale, depth);
  EXPECT_EQ(depth, (std::vector<int>{4, 1, 2}));
  EXPECT_FLOAT_EQ(chron[0], 2.5f);
  EXPECT_FLOAT_EQ(scale[0], static_cast<float>(std::sqrt(5.0 / 3.0)));
  EXPECT_FLOAT_EQ(chron[1], 7.0f);
  EXPECT_FLOAT_EQ(scale[1], 0.0f);
  EXPECT_FLOAT_EQ(chron[2], -1.0f);
  robsum(x, 2, 4, kBiweightMean, chron, scale, depth);
  EXPECT_FLOAT_EQ(chron[0], 2.5f);  // n <= 5: the median
  EXPECT_FLOAT_EQ(scale[0], 1.5f);  // 1.5 MAD, MAD = 1
}

TEST(Robsum, AcceptsMaxnumSeriesAndStopsBeyond) {
  Matrix<float> x(1, kMaxNum, 1.0f);
  std::vector<float> chron(1), scale(1);
  std::vector<int> depth(1);
  robsum(x, 1, kMaxNum, kBiweightMean, chron, scale, depth);
  EXPECT_EQ(depth[0], kMaxNum);
  EXPECT_FLOAT_EQ(chron[0], 1.0f);
  try {
    robsum(x, 1, kMaxNum + 1, kBiweightMean, chron, scale, depth);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status(), ExitStatus::kFatalCondition);
    const std::vector<std::string> expected = {
        "", " Error in Sbr ROBSUM: Max number of series exceeded",
        " Maximum allowed:  9001     Number sent:  9002",
        " *** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***"};
    EXPECT_EQ(stop.lines(), expected);
  }
}

TEST(Robsum, RowWithoutValuesStops) {
  Matrix<float> x(2, 2, kMissing);
  x(0, 0) = 1.0f;
  std::vector<float> chron(2), scale(2);
  std::vector<int> depth(2);
  EXPECT_THROW(robsum(x, 2, 2, kArithmeticMean, chron, scale, depth), FatalStop);
}

TEST(Mfs, TukeyHinges) {
  struct Case {
    std::vector<float> x;
    float median, hlower, hupper;
  };
  const Case cases[] = {
      {{5, 3, 1, 4, 2}, 3.0f, 2.0f, 4.0f},           // x(2), x(4)
      {{6, 1, 5, 2, 4, 3}, 3.5f, 2.0f, 5.0f},        // x(2), x(5)
      {{8, 7, 6, 5, 4, 3, 2, 1}, 4.5f, 2.5f, 6.5f},  // means of x(2),x(3) and x(6),x(7)
      {{42}, 42.0f, 42.0f, 42.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> x = c.x;
    const FiveNumbers f = mfs(x);
    EXPECT_FLOAT_EQ(f.median, c.median);
    EXPECT_FLOAT_EQ(f.hlower, c.hlower);
    EXPECT_FLOAT_EQ(f.hupper, c.hupper);
    EXPECT_FLOAT_EQ(f.spread, c.hupper - c.hlower);
    EXPECT_EQ(f.xmin, *std::min_element(c.x.begin(), c.x.end()));
    EXPECT_EQ(f.xmax, *std::max_element(c.x.begin(), c.x.end()));
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Qcksrt, SortsLikeTheStandardLibrary) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(-5.0f, 5.0f);
  std::uniform_int_distribution<int> few(0, 3);
  for (int n : {0, 1, 2, 7, 8, 9, 100, 1000, 9001}) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<float> a(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < a.size(); ++i) {
        switch (kind) {
          case 0:
            a[i] = uniform(rng);
            break;
          case 1:
            a[i] = static_cast<float>(few(rng));
            break;  // many ties
          case 2:
            a[i] = static_cast<float>(i);
            break;  // sorted
          default:
            a[i] = static_cast<float>(n - static_cast<int>(i));
            break;
        }
      }
      std::vector<float> expected = a;
      std::sort(expected.begin(), expected.end());
      qcksrt(a);
      EXPECT_EQ(a, expected) << "n=" << n << " kind=" << kind;
    }
  }
}

TEST(Mnsd, SampleMeanAndDeviation) {
  const std::vector<float> x = {1.0f, 2.0f, 3.0f, 4.0f};
  float mean = 0.0f, sd = 0.0f;
  mnsd(x, mean, sd);
  EXPECT_FLOAT_EQ(mean, 2.5f);
  EXPECT_FLOAT_EQ(sd, static_cast<float>(std::sqrt(5.0 / 3.0)));
  const std::vector<float> one = {4.0f};
  mnsd(one, mean, sd);
  EXPECT_FLOAT_EQ(mean, 4.0f);
  EXPECT_TRUE(std::isnan(sd));
}

TEST(Xbiwt, FiveValuesGiveMedianAndScaledMad) {
  std::vector<float> x = {4.0f, 100.0f, 1.0f, 3.0f, 2.0f};
  const BiweightEstimates b = xbiwt(x);
  EXPECT_FLOAT_EQ(b.tfinal, 3.0f);
  EXPECT_FLOAT_EQ(b.tfirst, 3.0f);
  EXPECT_FLOAT_EQ(b.sfinal, 1.5f);
  EXPECT_FLOAT_EQ(b.sfirst, 1.5f);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  std::vector<float> flat = {2, 2, 2, 2, 2, 2, 9};  // MAD 0: inclusive fallback
  const BiweightEstimates f = xbiwt(flat);
  EXPECT_FLOAT_EQ(f.tfinal, 2.0f);
  EXPECT_FLOAT_EQ(f.sfinal, 0.0f);
}

TEST(Xbiwt, ConvergesOnANormalSampleAndIgnoresOutliers) {
  std::mt19937 rng(3);
  std::normal_distribution<float> normal(-1.0f, 0.5f);
  std::vector<float> x(3000);
  for (float& v : x) v = normal(rng);
  for (int i = 0; i < 30; ++i) x[static_cast<std::size_t>(i)] = 500.0f;  // 1 % far away
  const BiweightEstimates b = xbiwt(x);
  EXPECT_NEAR(b.tfinal, -1.0f, 0.05f);
  EXPECT_NEAR(b.sfinal, 0.5f, 0.05f);
  EXPECT_NEAR(b.tfirst, -1.0f, 0.05f);
}

TEST(Xmad, MedianAbsoluteDeviationLeavesInputAlone) {
  const std::vector<float> odd = {1.0f, 9.0f, 4.0f};  // |x - 4| = 3 5 0
  EXPECT_FLOAT_EQ(xmad(odd, 4.0f), 3.0f);
  EXPECT_EQ(odd, (std::vector<float>{1.0f, 9.0f, 4.0f}));
  const std::vector<float> even = {1.0f, 2.0f, 4.0f, 8.0f};  // |x - 3| = 2 1 1 5
  EXPECT_FLOAT_EQ(xmad(even, 3.0f), 1.5f);
}

TEST(Mdian1, OddAndEvenCounts) {
  std::vector<float> odd = {3.0f, 1.0f, 2.0f};
  EXPECT_FLOAT_EQ(mdian1(odd), 2.0f);
  std::vector<float> even = {4.0f, 1.0f, 3.0f, 2.0f};
  EXPECT_FLOAT_EQ(mdian1(even), 2.5f);
  EXPECT_TRUE(std::is_sorted(even.begin(), even.end()));
}

}  // namespace
}  // namespace sylvanex
