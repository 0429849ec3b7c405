/*
 * Tests the running-median routines with one scratch buffer. sort orders a vector in place, and
 * msmoo smooths a series once with a window k that it may rewrite. msmoor repeats that smoothing
 * until a pass changes nothing or the pass limit is hit, reporting an error code and the pass
 * count.
 */
#include "fit/runmed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace sylvanex {
namespace {

struct RunningMedians : ::testing::Test {
  // Scratch storage handed to every call, fresh for each test.
  std::vector<float> work = std::vector<float>(64);
};

TEST(Sort, SortsAscendingInPlace) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (std::size_t n : {0u, 1u, 2u, 3u, 10u, 101u}) {
    std::vector<float> a(n);
    for (float& v : a) v = u(gen);
    // Equal values, so the sort must handle ties.
    if (n > 5) a[3] = a[4];  // a tie
    std::vector<float> expected = a;
    std::sort(expected.begin(), expected.end());
    sort(a);
    EXPECT_EQ(a, expected) << n;
  }
}

TEST_F(RunningMedians, WorkedExampleAndIteration) {
  std::vector<float> x{1, 5, 2, 8, 3};
  std::vector<float> smo(5);
  int k = 3;
  EXPECT_EQ(msmoo(x, smo, work, k), 0);
  // Inner medians are med(1,5,2) = 2, med(5,2,8) = 5 and med(2,8,3) = 3; each end copies its
  // nearest median.
  EXPECT_EQ(smo, (std::vector<float>{2, 2, 5, 3, 3}));
  // Passes: 2 2 5 3 3, then 2 2 3 3 3, then the same again: a fixed point.
  const RunningMedianResult r = msmoor(x, smo, work, k);
  EXPECT_EQ(r.ierr, 0);
  // The count includes the pass that found no change.
  EXPECT_EQ(r.iter, 3);
  EXPECT_EQ(smo, (std::vector<float>{2, 2, 3, 3, 3}));
  EXPECT_EQ(x, smo);
}

TEST_F(RunningMedians, EvenWindowIsReducedByOne) {
  const std::vector<float> x{1, 5, 2, 8, 3, 7, 4};
  std::vector<float> smo3(7), smo4(7);
  int k3 = 3, k4 = 4;
  msmoo(x, smo3, work, k3);
  EXPECT_EQ(msmoo(x, smo4, work, k4), 0);
  // k is rewritten in place to the odd window actually used.
  EXPECT_EQ(k4, 3);
  EXPECT_EQ(smo4, smo3);
}

TEST_F(RunningMedians, OneWindowOverTheWholeSeries) {
  std::vector<float> x{4, 9, 1, 7, 3};
  std::vector<float> smo(5);
  int k = 5;
  msmoo(x, smo, work, k);
  // The single window's median, 4, also fills both ends.
  EXPECT_EQ(smo, std::vector<float>(5, 4.0f));
  int one = 1;
  msmoo(x, smo, work, one);
  EXPECT_EQ(smo, x);
}

TEST_F(RunningMedians, InputErrors) {
  struct Case {
    int n, k, mxy, ierr, kAfter;
  };
  // Even windows come back reduced by one, so 0 and -2 return as -1 and -3; the n = 3, k = 4 case
  // shows n is checked against the window as requested.
  const Case cases[] = {
      {5, 0, 9001, kMedianWindowTooShort, -1},
      {5, -2, 9001, kMedianWindowTooShort, -3},
      {5, 13, 11, kMedianWindowTooLong, 13},
      {3, 4, 9001, kMedianTooFewValues, 3},  // n below the window as requested
      {2, 3, 9001, kMedianTooFewValues, 3},
      {12, 3, 11, kMedianTooFewValues, 3},  // n above mxy
  };
  for (const Case& c : cases) {
    std::vector<float> x(static_cast<std::size_t>(c.n), 1.0f);
    std::vector<float> smo(static_cast<std::size_t>(c.n), -5.0f);
    int k = c.k;
    const RunningMedianResult r = msmoor(x, smo, work, k, c.mxy);
    EXPECT_EQ(r.ierr, c.ierr) << c.n << " " << c.k;
    EXPECT_EQ(k, c.kAfter);
    // On any input error smo keeps its earlier contents.
    EXPECT_EQ(smo, std::vector<float>(static_cast<std::size_t>(c.n), -5.0f));
    k = c.k;
    EXPECT_EQ(msmoo(x, smo, work, k, c.mxy), c.ierr);
  }
}

TEST_F(RunningMedians, StopsAfterTenPasses) {
  // An alternating series settles from its ends inward, one position per
  // pass, so a long one needs more than ten passes.
  std::vector<float> x(40);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 2);
  std::vector<float> smo(40);
  int k = 3;
  const RunningMedianResult r = msmoor(x, smo, work, k);
  EXPECT_EQ(r.ierr, kMedianNotConverged);
  EXPECT_EQ(r.iter, kMedianMaxPasses);
}

}  // namespace
}  // namespace sylvanex
