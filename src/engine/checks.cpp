/*
 * Implements the checks made before the method. missing() defines what counts as no measurement,
 * and missingValues and uncoveredYears describe what was read. settingsRefusal runs the range
 * check, then the contradiction check, then ageOffsetsRefusal, and returns the first refusal
 * found. Each refusal is a kind plus plain-text lines. RefusedError carries one as an exception,
 * with the lines joined as its what() text.
 */
#include "engine/checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/limits.h"
#include "common/text.h"
#include "fit/fitcodes.h"
#include "fit/stabilize.h"

namespace sylvanex {

namespace {

bool missing(float v) {
  // A gap is a value below zero; a value that is not a number (a missing
  // value of a program or a data frame) is no measurement either.
  return !(v >= 0.0f) || !std::isfinite(v);
}

// The years of series i whose value is missing, as runs ("1900", "1300 to
// 1349"), the first three of them.
std::string missingYears(const DataSet& data, int i) {
  auto column = data.rw0.column(i);
  std::string text;
  int runs = 0;
  // Each run of consecutive missing rows is reported once and t jumps to its end. With first year
  // 1900 and rows 0–2 and 5 missing, the result is "1900 to 1902, 1905".
  for (int t = 0; t < data.length(i); ++t) {
    if (!missing(column[static_cast<std::size_t>(t)])) continue;
    int last = t;
    while (last + 1 < data.length(i) && missing(column[static_cast<std::size_t>(last + 1)])) ++last;
    // A fourth run appends ", ..." and stops, so at most three runs are ever listed.
    if (++runs > 3) return text + ", ...";
    const int from = data.firstYear(i) + t, to = data.firstYear(i) + last;
    text +=
        (runs > 1 ? ", " : "") +
        (from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to));
    t = last;
  }
  return text;
}

Refusal settingRefused(const std::string& what) {
  return {RefusalKind::kSettings, {"Setting not usable: " + what + "."}, {}};
}

// Two settings that cannot both hold: named both.
Refusal contradiction(const std::string& first, const std::string& second) {
  return settingRefused(first + " contradicts " + second);
}

std::optional<Refusal> rangeRefusal(const RunSettings& s, const DataSet& data) {
  const int f = s.fitopt;
  // In RCS mode only the regional codes pass, including negative percentage splines from
  // kRegionalPercentSplineMax down to -100; the lowess and median windows are checked only for
  // their own models.
  if (s.rcs) {
    // The regional codes of the RCS menu.
    const bool regional = f == kRegionalFriedman || f == kRegionalLowess ||
                          f == kRegionalRunningMedian || f == kRegionalAgeDependentSpline ||
                          (f >= kRegionalExpOrLine && f <= kRegionalGeneralExpB1) ||
                          (f >= kRegionalFixedSplineMin && f <= kMaxYears) ||
                          (f <= kRegionalPercentSplineMax && f >= -100);
    if (!regional)
      return settingRefused("fitopt " + std::to_string(f) + " is not a regional curve option");
    if (f == kRegionalLowess && (s.lowessPercent < 1 || s.lowessPercent > 100))
      return settingRefused("lowessPercent (the lowess window) must lie between 1 and 100");
    if (f == kRegionalRunningMedian && (s.medianWindow < 3 || s.medianWindow % 2 == 0))
      return settingRefused("medianWindow (the running median window) must be odd and at least 3");
  } else {
    // The series codes of the curve fit menu (9 stands for the median length
    // and is replaced by it in the dialogue: give that length instead).
    const bool series = (f <= kFitPercentSplineMax && f >= -100) || f == kFitFriedman ||
                        f == kFitRawAverage || (f >= kFitExpOrLine && f <= kFitFallingLine) ||
                        f == kFitMean || f == kFitAgeDependentSpline ||
                        (f >= kFitFixedSplineMin && f <= kMaxYears);
    if (!series)
      return settingRefused("fitopt " + std::to_string(f) + " is not a curve fit option");
  }
  if (f == kFitFriedman && (s.alpha < 0 || s.alpha > 9))
    return settingRefused("alpha (the Friedman alpha) must lie between 0 and 9");
  if ((f == kFitAgeDependentSpline || f == kRegionalAgeDependentSpline) &&
      (s.adsstart < 1 || s.adsstart > kMaxYears))
    return settingRefused("adsstart (the spline stiffness) must be at least 1 year");
  // A window of 0 turns the RBAR stage off. Otherwise 25 is accepted, while 23 (too short) and 24
  // (even) are refused.
  if (s.rbarwin != 0 && (s.rbarwin < 25 || s.rbarwin % 2 == 0 || s.rbarwin > kMaxYears))
    return settingRefused(
        "rbarwin (the running RBAR window) must be odd and at least 25 years, or 0");
  if (!admissibleStabilization(s.stabopt))
    return settingRefused("stabopt " + std::to_string(s.stabopt) +
                          " is not a stabilization option");
  // Written as !(> 0) so that NaN is refused along with zero and negatives.
  if (!(s.convtol > 0.0f) || !std::isfinite(s.convtol))
    return settingRefused("convtol (the convergence criterion) must be a positive number");
  // An offset list, when given, must have exactly one entry per series; ageOffsetsRefusal relies
  // on this.
  if (!s.pith.empty() && s.pith.offsets.size() != static_cast<std::size_t>(data.nser))
    return settingRefused("pith must hold one age offset per series (" + std::to_string(data.nser) +
                          ")");
  const int w = s.answers.finalDetrending;
  // Accepts 0 (none), 10 or more years up to kMaxYears, or -10 to -100 percent. For example, 5 and
  // -150 are refused and -50 is accepted.
  if (w != 0 && ((w >= -9 && w <= 9) || w < -100 || w > kMaxYears))
    return settingRefused(
        "the final detrending wavelength must be at least 10 years or -10 to -100 percent");
  if (s.answers.truncation < 0) return settingRefused("the truncation age must not be negative");
  return std::nullopt;
}

std::optional<Refusal> contradictionRefusal(const RunSettings& s) {
  const int w = s.answers.finalDetrending;
  // Each check returns the first contradiction it finds, naming both settings, so a user fixing
  // several sees them one at a time.
  if (!s.residuals && s.powerTransform)
    return contradiction("powerTransform true (the transformation is for residuals)",
                         "residuals false (ratios)");
  if (!s.rcs && !s.pith.empty())
    return contradiction("pith (age offsets, used by the regional curve)", "rcs false");
  if (!s.rcs && s.answers.truncation != 0)
    return contradiction("the truncation age (of the regional curve)", "rcs false");
  if (w != 0 && s.rbarwin == 0)
    return contradiction("the final detrending wavelength (in the RBAR stage)", "rbarwin 0");
  // The final detrending is asked for the models -2 and 6 only: a series
  // option keeps its model (0 becomes 6); a regional fit may fall back to 6.
  if (w != 0 && !s.rcs && s.fitopt != kFitRawAverage && s.fitopt != kFitMean)
    return contradiction("the final detrending wavelength (of the models -2 and 6)",
                         "fitopt " + std::to_string(s.fitopt));
  return std::nullopt;
}

}  // namespace

std::string Refusal::text() const {
  std::string text;
  // Lines are joined with "\n" between them and no trailing newline; an empty refusal gives an
  // empty text.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

RefusedError::RefusedError(Refusal refusal) : refusal_(std::move(refusal)) {
  // The text is built once and kept in a member, so the pointer what() returns stays valid for the
  // exception's lifetime.
  text_ = refusal_.text();
}

std::vector<SeriesGaps> missingValues(const DataSet& data) {
  std::vector<SeriesGaps> gaps;
  for (int i = 0; i < data.nser; ++i) {
    int count = 0;
    auto column = data.rw0.column(i);
    for (int t = 0; t < data.length(i); ++t)
      if (missing(column[static_cast<std::size_t>(t)])) ++count;
    // Only series with at least one missing value are listed, in series order; the count covers
    // every missing value, while the years text lists at most three runs.
    if (count > 0)
      gaps.push_back({i, std::string(trimRight(data.ids[static_cast<std::size_t>(i)])), count,
                      missingYears(data, i)});
  }
  return gaps;
}

std::string uncoveredYears(const DataSet& data) {
  // depth counts the series present in each calendar year; a year with zero has no coverage.
  std::vector<int> depth(static_cast<std::size_t>(data.nyr()), 0);
  for (int i = 0; i < data.nser; ++i)
    for (int t = 0; t < data.length(i); ++t)
      ++depth[static_cast<std::size_t>(data.firstYear(i) - data.ify() + t)];
  // Only the first uncovered run is reported, because the function returns inside the loop.
  for (int k = 0; k < data.nyr(); ++k) {
    if (depth[static_cast<std::size_t>(k)] != 0) continue;
    int last = k;
    while (last + 1 < data.nyr() && depth[static_cast<std::size_t>(last + 1)] == 0) ++last;
    const int from = data.ify() + k, to = data.ify() + last;
    std::string before, after;
    for (int i = 0; i < data.nser; ++i) {
      // A series whose last year precedes the gap goes to "before" and every other one to "after".
      // No series can span the gap, since the gap's depth is zero.
      std::string& list = data.lastYear(i) < from ? before : after;
      list +=
          (list.empty() ? "" : " ") + std::string(trimRight(data.ids[static_cast<std::size_t>(i)]));
    }
    return std::to_string(from) + " to " + std::to_string(to) + " of " + data.dfile +
           "; series ending before them: " + before + "; series starting after them: " + after;
  }
  return {};
}

// Every ring must have a biological age within the curves' 9001 ages: the
// regional curve has no room beyond it.
std::optional<Refusal> ageOffsetsRefusal(const RunSettings& s, const DataSet& data) {
  if (!s.rcs || s.pith.empty()) return std::nullopt;
  // Takes the smaller of the list size and nser, so a short list is not read past its end when
  // this is called without the range check.
  const auto n = std::min(s.pith.offsets.size(), static_cast<std::size_t>(std::max(data.nser, 0)));
  for (int i = 0; i < static_cast<int>(n); ++i) {
    const int offset = s.pith.offsets[static_cast<std::size_t>(i)];
    // The last ring's age is offset plus length. For a negative offset the first ring's age,
    // offset + 1, is reported instead; for example, -3 reports age -2.
    const int age = offset + data.length(i);
    if (offset >= 0 && age <= kMaxYears) continue;
    return Refusal{RefusalKind::kSettings,
                   {"Pith offset " + std::to_string(offset) + " of series " +
                        std::string(trimRight(data.ids[static_cast<std::size_t>(i)])) + " (" +
                        std::to_string(data.length(i)) + " rings) puts a ring at biological age " +
                        std::to_string(offset < 0 ? offset + 1 : age) + ".",
                    "Biological ages must lie between 1 and " + std::to_string(kMaxYears) +
                        ": check the pith offset file."},
                   {}};
  }
  return std::nullopt;
}

std::optional<Refusal> settingsRefusal(const RunSettings& settings, const DataSet& data) {
  // Range comes first, so contradictions are judged only on values inside their ranges, and age
  // offsets last, once the list size is known to match.
  if (auto refused = rangeRefusal(settings, data)) return refused;
  if (auto refused = contradictionRefusal(settings)) return refused;
  return ageOffsetsRefusal(settings, data);
}

}  // namespace sylvanex
