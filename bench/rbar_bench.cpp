// Running RBAR (window 51, one-year steps) on generated sites: series of
// 100 to 800 years spread over 4655 years, sharing a common signal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "common/dataset.h"
#include "common/limits.h"
#include "common/matrix.h"
#include "stats/rbar.h"

namespace {

using namespace sylvanex;

struct Site {
  int nser = 0;
  int nyrs = 0;
  std::vector<SeriesYears> iyr;
  Matrix<float> x;
  Matrix<float> crn;
  Matrix<float> stat;
};

// `first_spread` > 0: a dense network instead, every series starting within
// the first `first_spread` years and 400 to 800 years long.
Site makeSite(int nser, int nyrs, unsigned seed, int first_spread = 0) {
  Site site;
  site.nser = nser;
  site.nyrs = nyrs;
  const int ify = 1;
  std::mt19937 rng(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::uniform_int_distribution<int> length(first_spread > 0 ? 400 : 100, 800);
  std::vector<float> signal(static_cast<std::size_t>(nyrs));
  for (float& s : signal) s = 0.2f * normal(rng);
  site.x.assign(nyrs, nser, kMissing);
  for (int i = 0; i < nser; ++i) {
    const int len = length(rng);
    // The first and the last series pin the span to all nyrs years.
    int first = std::uniform_int_distribution<int>(
        1, first_spread > 0 ? first_spread : nyrs - len + 1)(rng);
    if (i == 0) first = 1;
    if (i == nser - 1) first = nyrs - len + 1;
    site.iyr.push_back({first, first + len - 1, len});
    for (int y = first; y < first + len; ++y)
      site.x(y - ify, i) = 1.0f + signal[static_cast<std::size_t>(y - ify)] + 0.25f * normal(rng);
  }
  site.iyr.push_back({1, nyrs, nyrs});
  site.crn.assign(nyrs, 3, 0.0f);
  site.stat.assign(nyrs, 5, 0.0f);
  for (int row = 0; row < nyrs; ++row) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < nser; ++i)
      if (site.x(row, i) != kMissing) {
        sum += site.x(row, i);
        ++n;
      }
    site.crn(row, 0) = n > 0 ? static_cast<float>(sum / n) : 1.0f;
    site.stat(row, kRbarDepth) = static_cast<float>(n);
  }
  return site;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_Runbar(benchmark::State& state) {
  Site site = makeSite(static_cast<int>(state.range(0)), 4655, 1234);
  NullBuffer null_buffer;
  std::ostream table(&null_buffer);
  RunbarOptions options;
  int nseg = 0;
  for (auto _ : state) {
    nseg = runbar(site.x, site.iyr, site.nser, site.crn, site.stat, options, table);
    benchmark::DoNotOptimize(site.crn.data().data());
  }
  state.counters["windows"] = nseg;
  // Correlations the running method evaluates: windows shared by each pair.
  double pair_windows = 0;
  for (int i = 0; i < site.nser; ++i)
    for (int j = i + 1; j < site.nser; ++j) {
      const int lo = std::max(site.iyr[static_cast<std::size_t>(i)].first,
                              site.iyr[static_cast<std::size_t>(j)].first);
      const int hi = std::min(site.iyr[static_cast<std::size_t>(i)].last,
                              site.iyr[static_cast<std::size_t>(j)].last);
      pair_windows += std::max(0, hi - lo + 1 - options.wlen + 1);
    }
  state.counters["pair_windows"] = pair_windows;
}
BENCHMARK(BM_Runbar)->Arg(310)->Arg(3001)->Unit(benchmark::kMillisecond);

// A dense network: 300, 1000 and 3001 series starting within 200 years,
// 400 to 800 years long (1000 years in all). Windows covered by many series
// take their sum from the sums over the series; every pair is still tested.
void BM_RunbarDense(benchmark::State& state) {
  Site site = makeSite(static_cast<int>(state.range(0)), 1000, 77, 200);
  NullBuffer null_buffer;
  std::ostream table(&null_buffer);
  RunbarOptions options;
  for (auto _ : state) {
    runbar(site.x, site.iyr, site.nser, site.crn, site.stat, options, table);
    benchmark::DoNotOptimize(site.crn.data().data());
  }
}
BENCHMARK(BM_RunbarDense)->Arg(300)->Arg(1000)->Arg(3001)->Unit(benchmark::kMillisecond);

// The straightforward method (every pair, every window from scratch) over
// the first 100 windows of the 310-series site, for comparison.
void BM_RrbarReference100Windows(benchmark::State& state) {
  const Site site = makeSite(310, 4655, 1234);
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k)
      benchmark::DoNotOptimize(rrbar(site.x, site.nser, site.iyr, 1 + k * 40, 51));
  }
}
BENCHMARK(BM_RrbarReference100Windows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
