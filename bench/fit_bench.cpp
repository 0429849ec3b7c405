// Speed of the curve fits that run for every series in every signal-free
// iteration: the age-dependent spline, the super smoother, and the series
// dispatcher with code 8 over a whole generated data set. Each comes in the
// form that allocates its work storage per call and, with the suffix Work,
// in the form with caller-owned work storage that the engine uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fit/curvefits.h"
#include "fit/growth.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {
namespace {

// Reproducible uniform numbers in [0, 1).
class Uniform {
 public:
  explicit Uniform(unsigned seed) : state_(seed) {}
  float next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  unsigned state_;
};

// Ring widths: a negative-exponential age trend times multiplicative noise.
std::vector<float> ringWidths(int n, Uniform& random) {
  const float a = 1.0f + 2.0f * random.next();
  const float b = 0.005f + 0.03f * random.next();
  const float k = 0.3f + 0.5f * random.next();
  std::vector<float> y(static_cast<std::size_t>(n));
  for (int t = 1; t <= n; ++t) {
    const float noise = std::exp(0.4f * (random.next() + random.next() + random.next() - 1.5f));
    y[t - 1] = (a * std::exp(-b * static_cast<float>(t)) + k) * noise;
  }
  return y;
}

template <bool kCallerWork>
void BM_Spline2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Uniform random(1);
  const std::vector<float> y = ringWidths(n, random);
  std::vector<float> fit(y.size());
  std::vector<int> stiff(y.size());
  lsmake(n, 50, stiff);
  SplineWork work;
  for (auto _ : state) {
    if constexpr (kCallerWork)
      spline2(y, fit, stiff, work);
    else
      spline2(y, fit, stiff);
    benchmark::DoNotOptimize(fit.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Spline2<false>)->Name("BM_Spline2")->Arg(500)->Arg(9001);
BENCHMARK(BM_Spline2<true>)->Name("BM_Spline2Work")->Arg(500)->Arg(9001);

template <bool kCallerWork>
void BM_Supsmu(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Uniform random(2);
  const std::vector<float> y = ringWidths(n, random);
  std::vector<float> x(y.size()), w(y.size(), 1.0f), smo(y.size());
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1);
  SupsmuWork work;
  for (auto _ : state) {
    if constexpr (kCallerWork)
      supsmu(x, y, w, 1, 0.0f, 7.0f, smo, work);
    else
      supsmu(x, y, w, 1, 0.0f, 7.0f, smo);
    benchmark::DoNotOptimize(smo.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Supsmu<false>)->Name("BM_Supsmu")->Arg(500)->Arg(9001);
BENCHMARK(BM_Supsmu<true>)->Name("BM_SupsmuWork")->Arg(500)->Arg(9001);

// Code 8 over every series of a 300-series set of 100 to 600 values;
// range(0) is the noincrease flag.
template <bool kCallerWork>
void BM_CurvefitsAgeSpline300Series(benchmark::State& state) {
  Uniform random(3);
  std::vector<std::vector<float>> set;
  long long values = 0;
  for (int i = 0; i < 300; ++i) {
    const int n = 100 + static_cast<int>(random.next() * 501.0f);
    set.push_back(ringWidths(n, random));
    values += n;
  }
  std::vector<float> fit(600);
  const bool noincrease = state.range(0) != 0;
  CurveFitWork work;
  for (auto _ : state) {
    for (const std::vector<float>& y : set) {
      int option = kFitAgeDependentSpline;
      const std::span<float> curve = std::span<float>(fit).first(y.size());
      const int n = static_cast<int>(y.size());
      if constexpr (kCallerWork)
        curvefits(y, curve, n, option, 7.0f, 50, noincrease, work);
      else
        curvefits(y, curve, n, option, 7.0f, 50, noincrease);
      benchmark::DoNotOptimize(fit.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * values);
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_CurvefitsAgeSpline300Series<false>)
    ->Name("BM_CurvefitsAgeSpline300Series")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvefitsAgeSpline300Series<true>)
    ->Name("BM_CurvefitsAgeSpline300SeriesWork")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sylvanex

BENCHMARK_MAIN();
