#include "fit/rcurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/fixedfmt.h"
#include "fit/curvefits.h"
#include "fit/growth.h"
#include "fit/lowess.h"
#include "fit/moments.h"
#include "fit/runmed.h"
#include "fit/simplex.h"
#include "fit/spline.h"
#include "fit/supsmu.h"

namespace sylvanex {

namespace {

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// Below this many fitted ages the super smoother uses a fixed span.
constexpr int kFriedmanFixedSpanBelow = 40;
constexpr float kFriedmanShortSpan = 0.3f;

// Abscissa 1..n.
std::vector<float> abscissa(int n) {
  std::vector<float> x(at(std::max(n, 0)));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i + 1);
  return x;
}

void fillMean(std::span<const float> y, int nfit, std::span<float> fit,
              RegionalCoefficients& coef) {
  const float mean = xmean2(y.first(at(nfit)));
  coef.level = mean;
  std::fill(fit.begin(), fit.end(), mean);
}

void fitLine(std::span<const float> y, int nfit, std::span<float> fit, RegionalCoefficients& coef) {
  trend(static_cast<int>(fit.size()), nfit, y, fit, coef.slope, coef.level);
}

// The mean line in place of a model that could not be fitted, and the code
// says so, as for the other fallbacks.
void fallBackToMean(std::span<const float> y, int nfit, std::span<float> fit, RegionalOption& opt,
                    RegionalCoefficients& coef) {
  opt.option = kRegionalMean;
  fillMean(y, nfit, fit, coef);
}

// Code -1: the first differences of the mean curve, rescaled to the mean and
// spread of the curve's ratios to a spline of a third of its length. Returns
// false, with y and nfit untouched, when the spline could not be solved.
bool fitDifferences(std::span<float> y, std::span<float> fit, int& nfit, SplineWork& work,
                    FitReport& report) {
  const int n = nfit;
  const int nd = n - 1;
  // Copy of the curve, its differences and its ratios to the spline.
  std::vector<float> old(at(n)), d(at(std::max(nd, 0))), r(at(std::max(nd, 0)));
  std::copy(y.begin(), y.begin() + n, old.begin());
  const SplineResult solved =
      spline(std::span<const float>(old).subspan(1, at(nd)), fit.first(at(nd)), nd / 3, work);
  noteSpline(solved, report);
  if (!solved.solved) return false;
  for (int k = 0; k < nd; ++k) d[at(k)] = old[at(k + 1)] - old[at(k)];
  y[0] = kMissing;
  for (int k = 0; k < nd; ++k) y[at(k + 1)] = d[at(k)];
  nfit = nd;
  for (int k = 0; k < nd; ++k) r[at(k)] = old[at(k + 1)] / fit[at(k)];
  const Moments md = moment(d);
  const Moments mr = moment(r);
  for (int k = 0; k < nd; ++k) y[at(k + 1)] = (d[at(k)] - md.mean) / md.sd * mr.sd + mr.mean;
  // The spline covers positions 1..n-1; the last position continues it flat
  // so that no position of the curve is left unset.
  if (nd >= 1)
    for (std::size_t k = at(nd); k < fit.size(); ++k) fit[k] = fit[at(nd - 1)];
  return true;
}

// The fewest ages a regional model can be fitted to: a spline needs
// kFewestForSpline (with fewer it cannot be solved),
// the first differences one more (their spline has one value less); a
// straight line kFewestForLine (through one age it divides by zero), and so
// do the exponentials that fall back to one (1, 2 and the general exponential
// 3); the Hugershoff curve starts from the three-coefficient regression of
// hughdi (kFewestForHughdi; with fewer ages its starting point is NaN).
int fewestAges(int code) {
  if (code <= kRegionalPercentSplineMax || code >= kRegionalFixedSplineMin ||
      code == kRegionalAgeDependentSpline)
    return kFewestForSpline;
  if (code == kRegionalDifferences) return kFewestForSpline + 1;
  if (code == kRegionalExpOrLine || code == kRegionalExpOrFallingLine ||
      code == kRegionalGeneralExp || code == kRegionalLine || code == kRegionalFallingLine)
    return kFewestForLine;
  if (code == kRegionalHugershoff) return kFewestForHughdi;
  return 1;
}

}  // namespace

FitReport detrend2(std::span<float> y, std::span<float> fit, int& nfit, RegionalOption& opt,
                   RegionalCoefficients& coef) {
  SplineWork work;
  return detrend2(y, fit, nfit, opt, coef, work);
}

FitReport detrend2(std::span<float> y, std::span<float> fit, int& nfit, RegionalOption& opt,
                   RegionalCoefficients& coef, SplineWork& splineWork) {
  FitReport report;
  coef = {};
  const int nout = static_cast<int>(fit.size());
  const int code = opt.option;
  const std::span<const float> fitted = y.first(at(nfit));
  const std::span<float> fitFitted = fit.first(at(nfit));

  // A curve of too few ages for its model (a truncation age of 1 to 3, or
  // series of very few rings) gets the horizontal line through its mean.
  if (nfit >= 1 && nfit < fewestAges(code)) {
    fallBackToMean(fitted, nfit, fit, opt, coef);
    return report;
  }

  // A spline that could not be solved gets the mean line too.
  if (code <= kRegionalPercentSplineMax || code >= kRegionalFixedSplineMin) {
    const int wavelength = code >= kRegionalFixedSplineMin ? code : percentWavelength(code, nfit);
    const SplineResult r = spline(fitted, fitFitted, wavelength, splineWork);
    noteSpline(r, report);
    if (!r.solved) fallBackToMean(fitted, nfit, fit, opt, coef);
    return report;
  }

  switch (code) {
    case kRegionalFriedman: {
      const float span = nfit < kFriedmanFixedSpanBelow ? kFriedmanShortSpan : 0.0f;
      const std::vector<float> weights(at(nfit), 1.0f);
      supsmu(abscissa(nfit), fitted, weights, 1, span, opt.rparam, fitFitted);
      return report;
    }
    case kRegionalLowess:
      opt.rparam = static_cast<float>(opt.iparam) / 100.0f;
      lowess(fitted, fitFitted, opt.rparam);
      return report;
    case kRegionalRunningMedian: {
      opt.iparam = static_cast<int>(opt.rparam);
      // The medians run on a copy, so the mean curve handed back stays the
      // mean curve; on an input error the fit keeps what it held.
      std::vector<float> copy(fitted.begin(), fitted.end()), work(fitted.size());
      const RunningMedianResult medians = msmoor(copy, fitFitted, work, opt.iparam);
      if (medians.ierr == kMedianNotConverged)
        report.add(FitEvent::kMedianIterationLimit);
      else if (medians.ierr != 0)
        report.add(FitEvent::kMedianInputError, medians.ierr);
      return report;
    }
    case kRegionalAgeDependentSpline: {
      std::vector<int> stiff(at(std::max(nfit, 1)));
      lsmake(nfit, opt.start, stiff);
      // Both fits have the same stiffness: the second reuses the factor of
      // the first.
      SplineResult r = spline2(fitted, fitFitted, stiff, splineWork);
      noteSpline(r, report);
      // The rising end is always removed: flattened at the value where the
      // rise began and the spline fitted again to that curve. A first curve
      // that rises over its whole length has no such value and stands.
      if (r.solved) {
        std::vector<float> first(fitFitted.begin(), fitFitted.end());
        if (flattenRisingEnd(first) > 0) {
          r = spline2(first, fitFitted, stiff, splineWork);
          noteSpline(r, report);
        }
      }
      if (!r.solved) fallBackToMean(fitted, nfit, fit, opt, coef);
      return report;
    }
    case kRegionalDifferences:
      if (!fitDifferences(y, fit, nfit, splineWork, report))
        fallBackToMean(fitted, nfit, fit, opt, coef);
      return report;
    case kRegionalExpOrLine:
    case kRegionalExpOrFallingLine: {
      GrowthCoefficients growth{};
      noteCurve(curve(nout, nfit, fitted, fit, growth), nfit, report);
      // A failed search reports b = -999; d may be 0 but not negative.
      if (growth[kCoefB] > 0.0f && growth[kCoefK] >= 0.0f) {
        coef.a = growth[kCoefA];
        coef.rate = growth[kCoefB];
        coef.level = growth[kCoefK];
        return report;
      }
      fitLine(fitted, nfit, fit, coef);
      if (code == kRegionalExpOrLine) {
        opt.option = kRegionalLine;
        return report;
      }
      opt.option = kRegionalFallingLine;
      if (coef.slope > 0.0f) {
        // The mean replaces the rising line; the coefficients are cleared.
        fillMean(fitted, nfit, fit, coef);
        coef = {};
      }
      return report;
    }
    case kRegionalGeneralExp: {
      const SimplexFit r = gamoeba(kModelGeneralExp, SimplexPoint{}, fitted, fit);
      if (r.limitReached) report.add(FitEvent::kSimplexLimit);
      if (r.params[1] >= 0.0f) {
        // No decay: the straight line replaces the curve.
        opt.option = kRegionalLine;
        fitLine(fitted, nfit, fit, coef);
        return report;
      }
      coef.a = r.params[0];
      coef.rate = -r.params[1];
      coef.level = r.params[2];
      return report;
    }
    case kRegionalLine:
      fitLine(fitted, nfit, fit, coef);
      return report;
    case kRegionalFallingLine:
      fitLine(fitted, nfit, fit, coef);
      if (coef.slope > 0.0f) {
        opt.option = kRegionalMean;
        coef.slope = 0.0f;
        fillMean(fitted, nfit, fit, coef);
      }
      return report;
    case kRegionalMean:
      fillMean(fitted, nfit, fit, coef);
      return report;
    case kRegionalHugershoff: {
      const HughdiResult h = hughdi(abscissa(nout), y, nfit, fit, 0.0f);
      const SimplexFit r =
          gamoeba(kModelHugershoff, SimplexPoint{h.a, h.b, h.gamma, 0.0f, 0.0f}, fitted, fit);
      if (r.limitReached) report.add(FitEvent::kSimplexLimit);
      coef.a = r.params[0];
      coef.power = r.params[1];
      coef.rate = std::abs(r.params[2]);
      coef.level = r.params[4];
      coef.shift = r.params[3];
      return report;
    }
    case kRegionalGeneralExpB1: {
      // gexp's rate is positive for a falling curve and goes in unchanged as
      // the starting C, so the search starts from a rising first vertex.
      const GexpResult g = gexp(y, nfit, fit, 0.0f);
      const SimplexFit r =
          gamoeba(kModelGeneralExpB1, SimplexPoint{g.a, g.c, 0.0f, 0.0f}, fitted, fit);
      if (r.limitReached) report.add(FitEvent::kSimplexLimit);
      coef.a = r.params[0];
      coef.power = 1.0f;
      coef.rate = std::abs(r.params[1]);
      coef.level = r.params[3];
      coef.shift = r.params[2];
      return report;
    }
    default:
      // 0, 9 and -6..-9 have no regional model (the dialogue never offers
      // them); running the spline branch would mean a wavelength of 0.
      throw ComputeError(ComputeFailure::kNoRegionalModel, "detrend2",
                         "option " + std::to_string(code) + " is not a regional model",
                         {static_cast<double>(code)});
  }
}

FitReport rcurve(const Matrix<float>& values, std::span<const int> lengths,
                 std::span<const int> offsets, const RegionalSettings& settings,
                 RegionalCurve& out) {
  const int nser = static_cast<int>(lengths.size());
  out.model = settings.model;
  out.coef = {};
  out.omin = 0;
  if (settings.useOffsets && nser > 0)
    out.omin = *std::min_element(offsets.begin(), offsets.begin() + nser);

  // Highest age reached; a series without values still reaches its offset.
  int highest = 0;
  for (int i = 0; i < nser; ++i) highest = std::max(highest, offsets[at(i)] + lengths[at(i)]);
  out.nlast = highest;
  out.mean.assign(at(highest), settings.fill);
  out.fitted.assign(at(highest), settings.fill);

  // Per-age sums (single precision, series in order) and counts.
  std::vector<float> sum(at(highest), 0.0f);
  std::vector<int> count(at(highest), 0);
  for (int i = 0; i < nser; ++i) {
    const std::span<const float> series = values.column(i);
    const int o = offsets[at(i)];
    for (int j = 0; j < lengths[at(i)]; ++j) {
      sum[at(o + j)] += series[at(j)];
      ++count[at(o + j)];
    }
  }
  for (int a = 0; a < highest; ++a)
    if (count[at(a)] > 0) out.mean[at(a)] = sum[at(a)] / static_cast<float>(count[at(a)]);

  // The curve moved to start at age omin + 1: position k is age omin + k + 1.
  const int ages = highest - out.omin;
  std::vector<float> y(at(std::max(ages, 0)));
  const std::span<const int> agesCount =
      std::span<const int>(count).subspan(at(out.omin), at(std::max(ages, 0)));
  int previous = -1;  // last position with data
  for (int k = 0; k < ages; ++k) {
    if (agesCount[at(k)] == 0) continue;
    y[at(k)] = out.mean[at(out.omin + k)];
    // Ages that no series reaches are bridged by a straight line between
    // the neighbouring ages with data (held flat before the first and after
    // the last one), so the fill value never enters the model.
    const int from = previous < 0 ? 0 : previous + 1;
    for (int j = from; j < k; ++j) {
      y[at(j)] = previous < 0 ? y[at(k)]
                              : y[at(previous)] + (y[at(k)] - y[at(previous)]) *
                                                      static_cast<float>(j - previous) /
                                                      static_cast<float>(k - previous);
    }
    previous = k;
  }
  if (previous < 0) return {};  // no series has a value: nothing to fit
  for (int j = previous + 1; j < ages; ++j) y[at(j)] = y[at(previous)];

  // Truncation: 0 or less uses every age; beyond the curve it means the
  // whole curve.
  const int truncation = settings.truncation <= 0 ? 0 : std::min(settings.truncation, ages);
  int nfit = truncation == 0 ? ages : truncation;
  // Positions a model does not write keep the fill value.
  std::vector<float> fit(y.size(), settings.fill);
  const FitReport report = detrend2(y, fit, nfit, out.model, out.coef);

  for (int k = 0; k < ages; ++k) {
    const int age = out.omin + k;
    if (agesCount[at(k)] > 0) out.mean[at(age)] = y[at(k)];
    out.fitted[at(age)] = truncation == 0 || k < truncation ? fit[at(k)] : fit[at(truncation - 1)];
  }
  return report;
}

}  // namespace sylvanex
