#include "fit/stabilize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/curvefits.h"
#include "fit/growth.h"
#include "fit/moments.h"
#include "fit/spline.h"
#include "fit/supsmu.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// Stiffness of the first year of the age-dependent spline in stabit.
constexpr int kStabitStartStiffness = 20;
constexpr float kStabitBass = 3.0f;
// Fewer well-replicated years than this: the super smoother uses a fixed span.
constexpr int kStabitFixedSpanBelow = 40;
constexpr float kStabitShortSpan = 0.3f;

struct Level {
  float mean = 0.0f;
  float sd = 0.0f;
};

// Mean and deviation of all values, or of the well-replicated ones when
// they are more than a third of the years. `count` receives their number.
Level targetLevel(std::span<const float> x, std::span<const int> depth, int& count) {
  std::vector<float> replicated(x.size());
  count = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (depth[i] >= kStabilizeWellReplicated) replicated[static_cast<std::size_t>(count++)] = x[i];
  Level level;
  if (count > static_cast<int>(x.size()) / 3)
    mnsd(std::span<const float>(replicated).first(static_cast<std::size_t>(count)), level.mean,
         level.sd);
  else
    mnsd(x, level.mean, level.sd);
  return level;
}

// Puts value back on the target level; a negative result is reported as 0.
float rescale(float value, const Level& from, const Level& to) {
  const float v = (value - from.mean) / from.sd * to.sd + to.mean;
  return v < 0.0f ? 0.0f : v;
}

// x becomes |x - mean| at the years `used` selects, with the signs kept in
// `negative` for the ratios. Returns false when none of those years deviates
// from the mean: the scale curve would then be 0 everywhere, so the
// chronology is handed back unchanged (scale curve 0) instead of divided by 0.
template <typename Used>
bool takeDeviations(std::span<float> x, float mean, std::span<float> fit, std::span<float> out,
                    std::vector<char>& negative, Used used) {
  negative.assign(x.size(), 0);
  bool anyDeviation = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!used(i)) continue;
    const float e = x[i] - mean;
    negative[i] = e < 0.0f;
    x[i] = std::fabs(e);
    anyDeviation = anyDeviation || x[i] != 0.0f;
  }
  if (anyDeviation) return true;
  std::fill(fit.begin(), fit.end(), 0.0f);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (used(i)) out[i] = mean;
  return false;
}

// The scale curve where its spline cannot be solved: the mean absolute
// deviation over the years `used` selects, everywhere. Divided by a constant
// and put back on its target level, the chronology keeps its shape.
template <typename Used>
void meanScale(std::span<const float> x, std::span<float> fit, Used used) {
  double sum = 0.0;
  int count = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (used(i)) {
      sum += x[i];
      ++count;
    }
  const float mean = count > 0 ? static_cast<float>(sum / count) : 0.0f;
  std::fill(fit.begin(), fit.end(), mean);
}

// Absolute deviation over scale, with the sign of the deviation.
template <typename Used>
void signedRatios(std::span<const float> x, std::span<const float> fit, std::span<float> out,
                  const std::vector<char>& negative, Used used) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (used(i)) out[i] = negative[i] ? -x[i] / fit[i] : x[i] / fit[i];
}

}  // namespace

FitReport stabit(std::span<float> x, std::span<float> fit, std::span<float> out,
                 std::span<const int> depth) {
  FitReport report;
  const std::size_t n = x.size();
  if (n == 0) return report;
  int replicated = 0;
  const Level target = targetLevel(x, depth, replicated);

  auto everyYear = [](std::size_t) { return true; };
  std::vector<char> negative;
  if (!takeDeviations(x, target.mean, fit, out, negative, everyYear)) return report;

  std::vector<float> abscissa(n), weights(n, 1.0f), smooth(n), first(n);
  std::vector<int> stiff(n);
  for (std::size_t i = 0; i < n; ++i) abscissa[i] = static_cast<float>(i + 1);
  // The span rule looks at the well-replicated years, not at n.
  const float span = replicated < kStabitFixedSpanBelow ? kStabitShortSpan : 0.0f;
  supsmu(abscissa, x, weights, 1, span, kStabitBass, smooth);

  lsmake(static_cast<int>(n), kStabitStartStiffness, stiff);
  // Both fits have the same stiffness: the second reuses the factor of the
  // first.
  SplineWork work;
  SplineResult solved = spline2(smooth, first, stiff, work);
  noteSpline(solved, report);
  if (solved.solved) {
    // The second fit is made whether or not a rising end was flattened.
    flattenRisingEnd(first);
    solved = spline2(first, fit, stiff, work);
    noteSpline(solved, report);
  }
  if (!solved.solved) meanScale(x, fit, everyYear);

  signedRatios(x, fit, out, negative, everyYear);
  int count = 0;
  const Level ratios = targetLevel(out, depth, count);
  for (std::size_t i = 0; i < n; ++i) out[i] = rescale(out[i], ratios, target);
  return report;
}

FitReport stabit1(std::span<float> x, std::span<float> fit, std::span<float> out,
                  std::span<const int> depth, int& wavelength) {
  FitReport report;
  const std::size_t n = x.size();
  if (wavelength < -9) wavelength = percentWavelength(wavelength, static_cast<int>(n));
  if (n == 0) return report;
  const Moments m0 = moment1(x, depth);
  const Level target{m0.mean, m0.sd};

  auto withData = [&](std::size_t i) { return depth[i] > 0; };
  std::vector<char> negative;
  if (!takeDeviations(x, target.mean, fit, out, negative, withData)) return report;

  const SplineResult solved = spline(x, fit, wavelength);
  noteSpline(solved, report);
  if (!solved.solved) meanScale(x, fit, withData);
  signedRatios(x, fit, out, negative, withData);
  const Moments m1 = moment1(out, depth);
  const Level ratios{m1.mean, m1.sd};
  for (std::size_t i = 0; i < n; ++i)
    if (withData(i)) out[i] = rescale(out[i], ratios, target);
  return report;
}

}  // namespace sylvanex
