// Stage 1 of the engine: the data set's sizes and offsets, the mean segment
// length and mean tree age of every year, the names of the diagnostic files,
// and in RCS mode the initial regional curve with its dialogue.
#include "engine/alignment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "engine/checks.h"
#include "engine/helpers.h"
#include "engine/sampstats.h"
#include "engine/workspace.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// The mean over the series present in every year of a per-ring value of
// every series (its length, its ring count), through `scratch` (calendar
// aligned).
void meanOverSeries(const Alignment& a, SeriesColumns& scratch, Workspace& work,
                    std::vector<float>& out, float (*value)(int length, int ring)) {
  for (int i = 0; i < a.nser; ++i) {
    const std::span<float> column = scratch.column(i);
    for (int t = 0; t < a.lengthOf(i); ++t)
      column[static_cast<std::size_t>(t)] = value(a.lengthOf(i), t);
  }
  robsum(scratch, a.nyr, a.nser, kArithmeticMean, out, work.scale, work.depth);
}

}  // namespace

Alignment alignment(const DataSet& data, const Measurements& m, const RunSettings& settings,
                    const AttemptRules& rules, EngineTools& tools) {
  Workspace& work = tools.work;
  Alignment a(data);
  a.nser = data.nser;
  a.ify = data.ify();
  a.nyr = data.nyr();
  a.ratios = !settings.residuals;
  a.ptrans = settings.powerTransform;
  // The entry refuses such a data set and such offsets before the method
  // (engine/checks.h); a stage called without it refuses them here.
  if (a.nser < 1 || a.nyr < 1)
    throw RefusedError({RefusalKind::kSeriesMissing, {"the data set holds no series"}, {}});
  if (const auto refused = ageOffsetsRefusal(settings, data)) throw RefusedError(*refused);

  const auto nser = static_cast<std::size_t>(a.nser);
  a.length.resize(nser);
  a.offset.resize(nser);
  a.pith.resize(nser);
  a.calendar.resize(nser);
  for (int i = 0; i < a.nser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const SeriesYears& y = data.iyr[u];
    a.length[u] = y.last - y.first + 1;
    a.offset[u] = y.first - a.ify;
    a.calendar[u] = {a.offset[u], a.length[u]};
    a.longest = std::max(a.longest, a.length[u]);
    // Offsets are used only by the regional curve; a series without one in
    // the list starts at the pith.
    a.pith[u] = settings.rcs && u < settings.pith.offsets.size() ? settings.pith.offsets[u] : 0;
  }
  a.stem = data.stem;
  // Series layout: every series from row 0, so the longest fills the rows.
  if (m.values.rows() < a.longest || m.values.cols() < a.nser)
    throw std::invalid_argument("the measurement matrix does not match the year table");

  prepareWorkspace(a, work);
  const auto nyr = static_cast<std::size_t>(a.nyr);

  // Mean segment length, and mean approximate tree age: ring counts from
  // each series' first measured ring (the age offsets do not enter it).
  a.msl.resize(nyr);
  a.mta.resize(nyr);
  meanOverSeries(a, work.indices, work, a.msl,
                 [](int length, int) { return static_cast<float>(length); });
  meanOverSeries(a, work.indices, work, a.mta,
                 [](int, int ring) { return static_cast<float>(ring + 1); });

  if (rules.showsFirstStages)
    tools.user.show(YearSeriesGraph{a.msl,
                                    a.mta,
                                    {},
                                    a.nyr,
                                    a.ify,
                                    {"Years", "Years", std::string(kMeanSegmentLengthTitle),
                                     " Mean Segment Length", "Mean Approx Tree Age"}});
  return a;
}

void openSeriesFiles(SeriesFiles& f, const Alignment& a, DiagnosticFiles& files, SeriesPass pass,
                     bool withIndices) {
  const std::string title = fmtText(a.data.title[0], 100);
  const bool standard = pass == SeriesPass::kStandard;
  const Diagnostic kinds[3] = {
      standard ? Diagnostic::kStandardData : Diagnostic::kSignalFreeData,
      standard ? Diagnostic::kStandardCurves : Diagnostic::kSignalFreeCurves,
      standard ? Diagnostic::kStandardIndices : Diagnostic::kSignalFreeIndices};
  f.hasIndices = withIndices;
  for (int k = 0; k < (withIndices ? 3 : 2); ++k) {
    std::unique_ptr<TextOut>& file = f.files[static_cast<std::size_t>(k)];
    file = files.create(kinds[k]);
    file->line(title);
  }
}

void SeriesFiles::close() {
  for (std::unique_ptr<TextOut>& f : files)
    if (f) f->close();
}

namespace {

// The first age from omin + 1 on whose fitted value is not positive (a value
// that is not a number counts, the fill value does not), or 0.
int firstNonPositiveAge(const RegionalCurve& rc) {
  for (int b = rc.omin + 1; b <= rc.nlast; ++b) {
    const float v = rc.fitted[static_cast<std::size_t>(b - 1)];
    if (!(v > 0.0f) && v != kMissing) return b;
  }
  return 0;
}

void warnNegativeCurve(Decisions& user) {
  user.say();
  user.put("   **************** WARNING ****************");
  user.put("       Regional Curve goes south (negative) ");
  user.put("    Suggest choosing another RCS configuration.");
  user.say();
  user.put("   **************** WARNING ****************");
  user.pause(std::string(19, ' ') + "Hit RETURN to Continue");
}

}  // namespace

RegionalSettings regionalFitOf(const RunSettings& settings, int option) {
  RegionalSettings rs;
  rs.model.option = option;
  // Each model reads its own parameter: the super smoother its alpha (as its
  // bass value), the lowess its percentage of the ages, the running medians
  // their window, the age-dependent spline its stiffness.
  if (option == kRegionalFriedman) rs.model.rparam = static_cast<float>(settings.alpha);
  if (option == kRegionalLowess) rs.model.iparam = settings.lowessPercent;
  if (option == kRegionalRunningMedian) rs.model.rparam = static_cast<float>(settings.medianWindow);
  rs.model.start = settings.adsstart;
  rs.useOffsets = !settings.pith.empty();
  rs.fill = kMissing;
  return rs;
}

void fitRegional(const Alignment& a, const Matrix<float>& values, RegionalSettings fit,
                 int truncation, Decisions& user, RegionalCurve& out) {
  fit.truncation = truncation;
  reportFit(user, rcurve(values, a.length, a.pith, fit, out));
}

std::optional<RegionalStart> initialRegionalCurve(const Alignment& a, const Measurements& m,
                                                  const RegionalSettings& fit, EngineTools& tools) {
  Decisions& user = tools.user;
  RegionalStart start;
  // A fit again with a truncation age fits the model the fit before it used.
  RegionalSettings current = fit;
  for (;;) {
    fitRegional(a, m.values, current, start.truncation, user, start.curve);
    current.model = start.curve.model;
    const RegionalCurve& rc = start.curve;
    user.show(AgeCurvesGraph{rc.mean, rc.fitted, 1, rc.nlast - rc.omin, kMissing,
                             "Initial RC and MVF fit", rc.omin});
    if (firstNonPositiveAge(rc) != 0) warnNegativeCurve(user);

    const RegionalChoice choice = user.regionalStart({rc, a.data, a.length, start.truncation});
    switch (choice.action) {
      case RegionalChoice::Action::kDifferentDetrending:
        return std::nullopt;
      case RegionalChoice::Action::kTruncate:
        start.truncation = choice.truncation;
        continue;
      case RegionalChoice::Action::kAccept:
        start.plotlots = choice.plotEveryTree;
        return start;
    }
  }
}

std::span<const float> curveAtSeriesAges(const RegionalCurve& rc, const Alignment& a, int i) {
  return std::span<const float>(rc.fitted).subspan(static_cast<std::size_t>(a.pithOf(i)),
                                                   static_cast<std::size_t>(a.lengthOf(i)));
}

}  // namespace sylvanex
