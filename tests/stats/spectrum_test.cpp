/*
 * Tests the lag-window spectrum routines: the cosine lookup table, the maximum-lag rule, the
 * frequencies and smoothed power from ftfreq, its refusal of bad parameters, and the staged output
 * of ftauto. Most tests call the helper run. It fills output buffers with -7 so that untouched
 * slots show, passes views of them to ftfreq through SpectrumOutput, and copies back the mean and
 * variance. One test recomputes the whole spectrum in double precision from unbiased
 * autocovariances and Hamming smoothing, then compares it entry by entry.
 */
#include "stats/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace sylvanex {
namespace {

// Results of one ftfreq call: the return code, the buffers it wrote into, and the mean and
// variance it reported.
struct Spectrum {
  int ier = 0;
  std::vector<float> acv, freq, power;
  float mean = 0.0f, variance = 0.0f;
};

// The series is taken by value because ftfreq centres it in place. acv gets maxlag slots, one per
// lag from 1 to maxlag, while freq and power get maxlag + 1 slots, one per frequency from 0 to
// maxlag. A negative maxlag gives empty buffers.
Spectrum run(std::vector<float> x, int maxlag, float delta = 1.0f) {
  Spectrum s;
  const std::size_t m = static_cast<std::size_t>(std::max(maxlag, 0));
  s.acv.assign(m, -7.0f);
  s.freq.assign(m + 1, -7.0f);
  s.power.assign(m + 1, -7.0f);
  SpectrumOutput out;
  // out refers to the storage of s's vectors, so whatever ftfreq writes lands in the Spectrum that
  // is returned.
  out.acv = s.acv;
  out.freq = s.freq;
  out.power = s.power;
  s.ier = ftfreq(x, {maxlag, delta}, out);
  s.mean = out.mean;
  s.variance = out.variance;
  return s;
}

// For M = 3 the table has 6 entries, and lag 2 at frequency 2 reads index 4, which holds
// cos(4π/3).
TEST(CosineTable, HoldsTheCosineOfEveryLagAtEveryFrequency) {
  // cos(k omega_j) with omega_j = pi j / M repeats with period 2M in k j.
  for (int lags : {3, 10, 97}) {
    const std::vector<double> table = cosineTable(lags);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(2 * lags));
    for (int j = 0; j <= lags; ++j)
      for (int k = 0; k <= lags; ++k)
        EXPECT_NEAR(table[static_cast<std::size_t>((k * j) % (2 * lags))],
                    std::cos(k * std::numbers::pi * j / lags), 1e-12)
            << "M " << lags << ", lag " << k << ", frequency " << j;
  }
}

// The expected lags are n/3 up to 1000 values and n/5 above: 9 → 3, 1000 → 333, 1001 → 200, 1200 →
// 240. Frequencies are j/(2MΔ), so M = 3 gives 0, 1/6, 1/3, 1/2.
TEST(Ftfreq, FrequenciesRunFromZeroToOneHalf) {
  EXPECT_EQ(spectrumMaxLag(9), 3);
  EXPECT_EQ(spectrumMaxLag(1200), 240);
  EXPECT_EQ(spectrumMaxLag(1000), 333);  // a fifth above 1000 values only
  EXPECT_EQ(spectrumMaxLag(1001), 200);
  const Spectrum nine = run({1, 3, 2, 5, 4, 6, 5, 8, 7}, spectrumMaxLag(9));
  ASSERT_EQ(nine.ier, kSpectrumOk);
  const float expected[] = {0.0f, 1.0f / 6, 1.0f / 3, 0.5f};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(nine.freq[static_cast<std::size_t>(j)], expected[j]);

  std::vector<float> x(1200);
  for (std::size_t t = 0; t < x.size(); ++t) x[t] = std::sin(0.37f * static_cast<float>(t));
  const Spectrum long_one = run(x, spectrumMaxLag(1200));
  ASSERT_EQ(long_one.freq.size(), 241u);
  for (std::size_t j = 0; j <= 240; ++j)
    EXPECT_FLOAT_EQ(long_one.freq[j], static_cast<float>(j) / 480.0f);
}

TEST(Ftfreq, MatchesTheLagWindowFormulaWorkedOutDirectly) {
  std::mt19937 rng(4);
  std::normal_distribution<float> normal(2.0f, 1.0f);
  std::vector<float> x(40);
  for (float& v : x) v = normal(rng);
  const int m = 7;
  const float delta = 2.0f;
  // Independent evaluation: unbiased autocovariances of the centred series,
  // the cosine sum with half weights at lags 0 and M, Hamming from raw values.
  const double n = static_cast<double>(x.size());
  double mean = 0;
  for (float v : x) mean += v;
  mean /= n;
  std::vector<double> c(m + 1, 0.0);
  for (int k = 0; k <= m; ++k) {
    for (std::size_t t = 0; t + static_cast<std::size_t>(k) < x.size(); ++t)
      c[static_cast<std::size_t>(k)] += (x[t] - mean) * (x[t + static_cast<std::size_t>(k)] - mean);
    // Lag 0 divides by n and the others by n − k. This is the unbiased form that ftfreq's acv must
    // match, unlike ftauto below.
    c[static_cast<std::size_t>(k)] /= k == 0 ? n : n - k;
  }
  std::vector<double> raw(m + 1);
  for (int j = 0; j <= m; ++j) {
    double s = 0;
    for (int k = 0; k <= m; ++k) {
      const double w = (k == 0 || k == m) ? 0.5 : 1.0;
      s += w * c[static_cast<std::size_t>(k)] * std::cos(std::numbers::pi * k * j / m);
    }
    raw[static_cast<std::size_t>(j)] = 2.0 * delta / std::numbers::pi * s;
  }
  const Spectrum s = run(x, m, delta);
  ASSERT_EQ(s.ier, kSpectrumOk);
  EXPECT_NEAR(s.mean, mean, 1e-5);
  // variance is the lag-0 value, and acv[k-1] holds lag k, since lag 0 has no acv slot.
  EXPECT_NEAR(s.variance, c[0], 1e-5);
  for (int k = 1; k <= m; ++k)
    EXPECT_NEAR(s.acv[static_cast<std::size_t>(k - 1)], c[static_cast<std::size_t>(k)], 1e-5);
  for (int j = 0; j <= m; ++j) {
    const std::size_t u = static_cast<std::size_t>(j);
    // Hamming weights 0.23, 0.54, 0.23 across neighbours. At the two ends the missing neighbour's
    // 0.23 is folded back, giving 0.54 and 0.46.
    const double smooth = j == 0   ? 0.54 * raw[0] + 0.46 * raw[1]
                          : j == m ? 0.46 * raw[u - 1] + 0.54 * raw[u]
                                   : 0.23 * (raw[u - 1] + raw[u + 1]) + 0.54 * raw[u];
    EXPECT_NEAR(s.power[u], smooth, 1e-5) << "frequency " << j;
    EXPECT_FLOAT_EQ(s.freq[u], static_cast<float>(j) / (2.0f * m * delta));
  }
}

TEST(Ftfreq, WhiteNoiseIsFlatAndASinusoidPeaksAtItsFrequency) {
  std::mt19937 rng(17);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> noise(4000);
  for (float& v : noise) v = normal(rng);
  const Spectrum flat = run(noise, 40);
  // Unit-variance noise gives c0 = 1, so with Δ = 1 the flat level is 1/π. Single bins may stray
  // 35% from it, but their average must land within 5%.
  const float level = 1.0f / static_cast<float>(std::numbers::pi);  // c0 delta / pi
  for (float s : flat.power) EXPECT_NEAR(s, level, 0.35f * level);
  double average = 0;
  for (float s : flat.power) average += s;
  EXPECT_NEAR(average / static_cast<double>(flat.power.size()), level, 0.05 * level);

  std::vector<float> wave(1200);
  for (std::size_t t = 0; t < wave.size(); ++t)
    wave[t] =
        3.0f +
        std::sin(2.0f * static_cast<float>(std::numbers::pi) * static_cast<float>(t) / 10.0f) +
        0.3f * normal(rng);
  // A period of 10 years is frequency 0.1, which with M = 240 falls exactly on grid point 48/480,
  // so the peak bin's frequency can be compared with FLOAT_EQ.
  const Spectrum peaked = run(wave, spectrumMaxLag(1200));
  const auto top =
      std::max_element(peaked.power.begin(), peaked.power.end()) - peaked.power.begin();
  EXPECT_FLOAT_EQ(peaked.freq[static_cast<std::size_t>(top)], 0.1f);
}

TEST(Ftfreq, ConstantSeriesGivesZeroSpectrumAndIsCentred) {
  std::vector<float> x(30, 4.25f);
  SpectrumOutput out;
  std::vector<float> acv(10), freq(11), power(11);
  out.acv = acv;
  out.freq = freq;
  out.power = power;
  ASSERT_EQ(ftfreq(x, {10, 1.0f}, out), kSpectrumOk);
  EXPECT_FLOAT_EQ(out.mean, 4.25f);
  EXPECT_EQ(out.variance, 0.0f);
  // Checks the local power vector itself, which shows that out.power writes through to it.
  for (float s : power) EXPECT_EQ(s, 0.0f);
  for (float v : x) EXPECT_EQ(v, 0.0f);  // centred in place
}

// Each refused call must leave everything untouched: the series keeps its values and mean,
// variance, freq and power keep the -7 sentinel.
TEST(Ftfreq, BadParametersComputeNothing) {
  struct Case {
    int n, maxlag;
    float delta;
    int ier;
  };
  const Case cases[] = {{3, 3, 1.0f, kSpectrumBadLength},    {8, 2, 1.0f, kSpectrumBadLength},
                        {9, 9, 1.0f, kSpectrumBadLength},    {9, 12, 1.0f, kSpectrumBadLength},
                        {9, 3, 0.0f, kSpectrumBadParameter}, {9, 3, -1.0f, kSpectrumBadParameter}};
  for (const Case& c : cases) {
    std::vector<float> x(static_cast<std::size_t>(c.n), 2.0f);
    x[0] = 5.0f;
    const std::vector<float> before = x;
    std::vector<float> acv(20, -7.0f), freq(21, -7.0f), power(21, -7.0f);
    SpectrumOutput out{-7.0f, -7.0f, acv, freq, power};
    EXPECT_EQ(ftfreq(x, {c.maxlag, c.delta}, out), c.ier) << c.n << " " << c.maxlag;
    EXPECT_EQ(x, before);
    EXPECT_EQ(out.mean, -7.0f);
    EXPECT_EQ(out.variance, -7.0f);
    for (float v : power) EXPECT_EQ(v, -7.0f);
    for (float v : freq) EXPECT_EQ(v, -7.0f);
  }
}

TEST(Ftauto, MeanVarianceThenAutocovariances) {
  const std::vector<float> x = {1, 2, 3, 4};
  float mean = 0, variance = 0;
  std::vector<float> acv(2, 0.0f);
  // Option 1 fills only the mean and the variance, the latter with divisor n. Option 2 also fills
  // acv[k-1] with lag k, again divided by n.
  ftauto(x, 2, 1, mean, variance, acv);
  EXPECT_FLOAT_EQ(mean, 2.5f);
  EXPECT_FLOAT_EQ(variance, 1.25f);  // divisor n
  EXPECT_EQ(acv[0], 0.0f);           // option 1 stops there
  ftauto(x, 2, 2, mean, variance, acv);
  // (-1.5*-0.5 + -0.5*0.5 + 0.5*1.5) / 4 and (-1.5*0.5 + -0.5*1.5) / 4
  EXPECT_FLOAT_EQ(acv[0], 0.3125f);
  EXPECT_FLOAT_EQ(acv[1], -0.375f);
}

}  // namespace
}  // namespace sylvanex
