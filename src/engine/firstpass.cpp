// Stage 2 of the engine: every series detrended once in the ordinary way
// (the first-pass or standard indices), the standard chronology with its
// mean adjustments, the leading years of low sample depth, and the
// first-pass diagnostic files.
#include "engine/firstpass.h"

#include <algorithm>
#include <cstddef>

#include "common/limits.h"
#include "common/parallel.h"
#include "engine/helpers.h"
#include "engine/sampstats.h"
#include "fit/curvefits.h"
#include "input/tucson.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// The curve of series i in the first pass: its own fit bounded below by the
// floor (individual mode), or the regional curve at the series' ages.
void firstCurve(const Alignment& a, int i, std::span<const float> x, std::span<float> curve,
                const RegionalStart* regional, const SeriesFit& fit, int& option,
                CurveFitWork& fits, FitReport& report) {
  if (regional != nullptr) {
    std::ranges::copy(curveAtSeriesAges(regional->curve, a, i), curve.begin());
    return;
  }
  report = curvefits(x, curve, static_cast<int>(x.size()), option, fit.alpha, fit.stiffness,
                     fit.noIncrease, fits);
  floorCurve(curve);
}

}  // namespace

LeadingYears leadingYears(std::span<const int> depth) {
  const int nyr = static_cast<int>(depth.size());
  LeadingYears lead;
  int nlead1 = 0;
  while (nlead1 < nyr && depth[static_cast<std::size_t>(nlead1)] == 1) ++nlead1;
  // A single series covering every year is not a leading run before other
  // series: taking it as one would leave no year for the means and the test.
  if (nlead1 == nyr) nlead1 = 0;
  int nlead5 = 0;
  while (nlead5 < nyr && depth[static_cast<std::size_t>(nlead5)] <= kThinDepth) ++nlead5;
  if (nlead5 == nyr) nlead5 = nlead1;
  lead.nyr = nyr;
  lead.nlead1 = nlead1;
  // The thin years stay out of the test only when enough years remain.
  lead.nlead5 = nyr - nlead5 < kMinTestYears ? nlead1 : nlead5;
  return lead;
}

FirstPassRules firstPassRules(const RunSettings& settings, int option,
                              const AttemptRules& attempt) {
  FirstPassRules rules;
  rules.rawMean = option == kFitRawAverage;
  // The raw data average detrends by each series' mean in the iterations:
  // its first pass takes the measurements as they are, with that option.
  rules.fit = seriesFitOf(settings, rules.rawMean ? kFitMean : option);
  rules.meanCode = settings.meanCode();
  rules.adjustMean = settings.adjustMean;
  rules.attempt = attempt;
  rules.writeFiles = attempt.showsFirstStages;
  return rules;
}

FirstPass firstPass(const Alignment& a, const Measurements& m, const RegionalStart* regional,
                    const FirstPassRules& rules, FirstAttempt& first, EngineTools& tools) {
  const DataSet& data = a.data;
  Workspace& work = tools.work;
  const bool record = rules.attempt.records;
  const bool rawMean = rules.rawMean;
  const int option = rules.fit.option;
  const float c = m.attempt.constant();
  const auto nser = static_cast<std::size_t>(a.nser);

  FirstPass fp;
  fp.meanx.resize(nser);
  fp.option.assign(nser, option);
  for (Matrix<float>* store : {&fp.raw, &fp.curves, &fp.indices})
    store->assign(a.longest, a.nser, kMissing);
  if (record) first.sd0.assign(nser, 0.0f);

  // Every series' curve and indices; the series are independent.
  forEachSeries(a.ids(), tools.user, work, [&](int i, SeriesScratch& scratch, FitReport& report) {
    const int n = a.lengthOf(i);
    const auto un = static_cast<std::size_t>(n);
    const auto ui = static_cast<std::size_t>(i);
    std::span<const float> x = m.values.column(i).first(un);
    std::span<float> curve = std::span<float>(scratch.curve).first(un);
    std::span<float> index = std::span<float>(scratch.index).first(un);
    fp.meanx[ui] = meanOf(x);
    fp.option[ui] = option;  // in and out of the fit
    // Codes the dispatcher does not know leave the curve as it finds it.
    std::fill(curve.begin(), curve.end(), kMissing);
    firstCurve(a, i, x, curve, regional, rules.fit, fp.option[ui], scratch.fits, report);
    if (rawMean)
      std::copy(x.begin(), x.end(), index.begin());
    else
      calind(x, curve, index, a.ratios ? kRatioIndices : kResidualIndices, scratch.residuals);

    std::span<float> raw = fp.raw.column(i), crv = fp.curves.column(i);
    for (std::size_t t = 0; t < un; ++t) {
      raw[t] = x[t] - c;
      crv[t] = curve[t] - c;
    }
    std::copy(index.begin(), index.end(), fp.indices.column(i).begin());
    std::copy(index.begin(), index.end(), work.indices.column(i).begin());  // at its years
    if (record) first.sd0[ui] = meanSdOf(index).sd;
  });

  SeriesFiles files;
  if (rules.writeFiles) {
    openSeriesFiles(files, a, tools.files, SeriesPass::kStandard, !rawMean);
    const char* const tags[3] = {"stdraw", "stdcrv", "stdind"};
    writeSeriesBlocks(
        files, files.hasIndices ? 3 : 2, a.nser, [&](int kind, int i, std::string& out) {
          const Matrix<float>& values = kind == 0 ? m.values : kind == 1 ? fp.curves : fp.indices;
          const auto ui = static_cast<std::size_t>(i);
          const auto n = static_cast<std::size_t>(a.lengthOf(i));
          appendMeasurements(out, data.ids[ui], data.iyr[ui].first, values.column(i).first(n),
                             tags[kind]);
        });
  }

  if (regional != nullptr)
    tools.user.show(SeriesPanelsGraph{columnsOf(fp.indices), a.nser, data.iyr, kMissing});
  if (rules.writeFiles) files.close();

  // The standard chronology.
  fp.stdcrn.assign(a.nyr, 2, kMissing);
  fp.depth.assign(static_cast<std::size_t>(a.nyr), 0);
  std::span<float> chron = fp.stdcrn.column(0);
  robsum(work.indices, a.nyr, a.nser, rules.meanCode, chron, fp.stdcrn.column(1), fp.depth,
         &work.orders);
  if (record) {
    first.stdcrn0 = fp.stdcrn;
    // The retries shift their raw standard chronology by this same mean (the
    // level of the data without constant).
    first.m0 = meanOf(chron);
  }
  for (float& v : chron) {
    v = v - first.m0 + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
  fp.rbarInput.assign(chron.begin(), chron.end());

  fp.lead = leadingYears(fp.depth);
  const LeadingYears& lead = fp.lead;
  if (record) {
    const float m1 = meanOf(rows(std::span<const float>(chron), lead.after(), lead.cnt()));
    for (float& v : chron) v = v - m1 + 1.0f;
    first.p0.assign(chron.begin(), chron.end());
  }

  if (lead.nlead1 >= 1) {
    // The series that alone makes the leading years keeps the level of its
    // values after them.
    for (int i = 0; i < a.nser && fp.lead.firstser < 0; ++i)
      if (a.offsetOf(i) == 0) fp.lead.firstser = i;
    const int n = a.lengthOf(lead.firstser);
    if (n > lead.nlead1)
      fp.meanx[static_cast<std::size_t>(lead.firstser)] = meanOf(rows(
          std::span<const float>(m.values.column(lead.firstser)), lead.nlead1, n - lead.nlead1));
  }

  const float m2 = meanOf(rows(std::span<const float>(chron), lead.after(), lead.cnt()));
  for (float& v : chron) {
    if (rules.adjustMean) v = v - m2 + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
  fp.start.assign(chron.begin(), chron.end());

  if (rules.attempt.showsFirstStages)
    tools.user.show(YearSeriesGraph{chron,
                                    constantLine(work.graphLine, a.nyr, 1.0f),
                                    {},
                                    a.nyr,
                                    a.ify,
                                    {"Years", "Indices",
                                     rawMean ? "Original Non-Variance Stabilized Raw Data Indices"
                                             : "Original Non-Variance Stabilized Standard Indices",
                                     "", ""}});
  if (record) first.recorded = true;
  return fp;
}

}  // namespace sylvanex
