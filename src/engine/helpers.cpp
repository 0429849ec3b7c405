// Small numeric helpers the stages of the engine share.
#include "engine/helpers.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/fixedfmt.h"
#include "engine/standardize.h"
#include "stats/robust.h"

namespace sylvanex {

float meanOf(std::span<const float> x) {
  // The mean of mnsd (a single-precision sum over n) without its deviation.
  if (x.empty()) return 0.0f;
  float sum = 0.0f;
  for (float v : x) sum += v;
  return sum / static_cast<float>(x.size());
}

MeanSd meanSdOf(std::span<const float> x) {
  MeanSd m;
  // An empty span skips mnsd and returns mean and sd of 0.
  if (!x.empty()) mnsd(x, m.mean, m.sd);
  return m;
}

void rescale(std::span<float> x, MeanSd from, float toSd, float toMean) {
  // A constant chronology (or series) has no spread to scale: dividing by
  // its zero deviation would turn every value into a NaN.
  const bool scalable = std::isfinite(from.sd) && from.sd > 0.0f && std::isfinite(toSd);
  for (float& v : x)
    v = scalable ? (v - from.mean) / from.sd * toSd + toMean : v - from.mean + toMean;
}

void floorAtZero(std::span<float> x) {
  for (float& v : x)
    if (v < 0.0f) v = 0.0f;
}

void floorCurve(std::span<float> curve) {
  for (float& v : curve)
    if (v < kCurveFloor) v = kCurveFloor;
}

void shiftToMeanOne(std::span<float> x, int first, int count) {
  // The mean comes from the chosen rows only, but every value is shifted: a rows mean of 1.2
  // lowers each value by 0.2, and a value of 0.1 then clamps to 0.
  const float m = meanOf(rows(std::span<const float>(x), first, count));
  for (float& v : x) {
    v = v - m + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
}

std::span<float> rows(std::span<float> x, int first, int count) {
  // first and count must lie within x: subspan does not check them, and going past the end is
  // undefined.
  return x.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

std::span<const float> rows(std::span<const float> x, int first, int count) {
  return x.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

std::span<const float> constantLine(std::vector<float>& buffer, int n, float value) {
  // The span views the buffer itself, so it stays valid only until the buffer is next assigned or
  // resized.
  buffer.assign(static_cast<std::size_t>(n), value);
  return buffer;
}

std::string windowText(int rbarwin) {
  // The width grows only for three digits: 50 gives "50", 150 gives "150".
  return fmtI(rbarwin, rbarwin < 100 ? 2 : 3);
}

YearSeriesGraph yearsGraph(std::span<const float> a, std::span<const float> b, int n, int firstYear,
                           std::span<const float> c, GraphLabels texts) {
  YearSeriesGraph g;
  g.a = a;
  g.b = b;
  g.c = c;
  g.n = n;
  g.firstYear = firstYear;
  g.texts = std::move(texts);
  return g;
}

void reportFit(Decisions& user, const FitReport& report) {
  // Notes are told in the order the fit recorded them; the simplex limit and the median input
  // error wait for RETURN, the others only print.
  for (const FitNote& note : report.notes) {
    switch (note.event) {
      case FitEvent::kCurveTooFewValues:
        user.say(">> sbr curve:  only" + fmtI(note.value, 3) + " values, no exponential curve fit");
        break;
      case FitEvent::kCurveIterationLimit:
        user.say(">> sbr curve: over 34 iterations");
        break;
      case FitEvent::kSplineNotPositiveDefinite:
        user.say(">> SBR Spline: matrix not positive definite");
        break;
      case FitEvent::kSimplexLimit:
        user.pause(" itmax exceeded in amoeba");
        break;
      case FitEvent::kMedianInputError: {
        // Codes above 10 come from a pass of msmoo inside msmoor.
        const bool pass = note.value > 10;
        user.put();
        user.say("input error " + fmtI(pass ? note.value - 10 : note.value, 1) + " in " +
                 (pass ? "msmoo" : "msmoor") + ".");
        user.pause(" Hit RETURN to Continue");
        break;
      }
      case FitEvent::kMedianIterationLimit:
        user.put();
        user.say("*** maximum iterations reached in msmoor ***");
        break;
    }
  }
}

}  // namespace sylvanex
