// Stage 2 of the engine: every series detrended once in the ordinary way
// (the first-pass or standard indices), the standard chronology with its
// mean adjustments, the leading years of low sample depth, and the
// first-pass diagnostic files.
#include <algorithm>
#include <cstddef>

#include "common/limits.h"
#include "engine/sampstats.h"
#include "engine/stages.h"
#include "fit/curvefits.h"
#include "input/tucson.h"
#include "plot/graphs.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// Moves column i of m from series layout (rows 0..n-1) to calendar rows
// off..off+n-1, copying from the last value backwards; every other row
// becomes missing.
void alignColumn(Matrix<float>& m, int i, int off, int n) {
  std::span<float> col = m.column(i);
  if (off > 0)
    for (int t = n - 1; t >= 0; --t)
      col[static_cast<std::size_t>(off + t)] = col[static_cast<std::size_t>(t)];
  for (int r = 0; r < off; ++r) col[static_cast<std::size_t>(r)] = kMissing;
  for (int r = off + n; r < m.rows(); ++r) col[static_cast<std::size_t>(r)] = kMissing;
}

// The curve of series i in the first pass: its own fit bounded below by its
// floor (individual mode), or the regional curve at the series' ages.
void firstCurve(Run& run, int i, std::span<const float> x, std::span<float> curve) {
  EngineState::Impl& st = run.st;
  const int n = static_cast<int>(x.size());
  if (run.s.rcs != 0) {
    for (int t = 0; t < n; ++t)
      curve[static_cast<std::size_t>(t)] =
          st.rc.fitted[static_cast<std::size_t>(run.pithOf(i) + t)];
    return;
  }
  int option = st.opt(i, 1);
  curvefits(run.con, x, curve, n, option, run.s.rparam, run.s.adsstart, run.s.noincr);
  st.opt(i, 1) = option;
  const float floor = run.s.floorv[static_cast<std::size_t>(i)];
  for (float& v : curve)
    if (v < floor) v = floor;
}

// The leading years: nlead1 with depth exactly 1, nlead5 with depth at most
// 5, and the number of years the convergence test uses.
void leadingYears(Run& run) {
  const std::vector<int>& depth = run.r.depth;
  const int nyr = run.nyr;
  int nlead1 = 0;
  while (nlead1 < nyr && depth[static_cast<std::size_t>(nlead1)] == 1) ++nlead1;
  // A single series covering every year is not a leading run before other
  // series: taking it as one would leave no year for the means and the test.
  if (nlead1 == nyr) nlead1 = 0;
  int nlead5 = 0;
  while (nlead5 < nyr && depth[static_cast<std::size_t>(nlead5)] <= 5) ++nlead5;
  if (nlead5 == nyr) nlead5 = nlead1;
  run.nlead1 = nlead1;
  run.cnt = nlead1 >= 1 ? nyr - nlead1 : nyr;
  run.nlead5 = nlead5;
  run.ntest = nlead5 >= 1 ? nyr - nlead5 : nyr;
  if (nyr - nlead5 < kMinTestYears) {
    run.nlead5 = nlead1;
    run.ntest = run.cnt;
  }
}

}  // namespace

void firstPass(Run& run) {
  EngineState::Impl& st = run.st;
  EngineSettings& s = run.s;
  EngineResults& r = run.r;
  DataSet& data = run.data;
  const bool record = s.ntry == 0 || !st.firstCallDone;
  const int option = s.fitopt == kFitRawMean ? kFitMean : s.fitopt;
  const float c = s.addconst;

  const auto nser = static_cast<std::size_t>(run.nser);
  st.meanx.resize(nser);
  st.opt.assign(run.nser, kMaxIterations + 2, 0);
  st.firstRaw.assign(run.nyr, run.nser, kMissing);
  st.firstCurve.assign(run.nyr, run.nser, kMissing);
  st.firstIndex.assign(run.nyr, run.nser, kMissing);
  if (record) st.sd0.assign(nser, 0.0f);

  for (int i = 0; i < run.nser; ++i) {
    const int n = run.lengthOf(i);
    const auto un = static_cast<std::size_t>(n);
    std::span<const float> x = data.rw.column(i).first(un);
    std::span<float> curve = std::span<float>(st.curve).first(un);
    std::span<float> index = std::span<float>(st.index).first(un);
    st.meanx[static_cast<std::size_t>(i)] = meanOf(x);
    st.opt(i, 0) = st.opt(i, 1) = option;
    // Codes the dispatcher does not know leave the curve as it finds it.
    std::fill(curve.begin(), curve.end(), kMissing);
    firstCurve(run, i, x, curve);
    if (s.fitopt == kFitRawMean)
      std::copy(x.begin(), x.end(), index.begin());
    else
      calind(x, curve, index, run.ratios() ? kRatioIndices : kResidualIndices);

    std::span<float> raw = st.firstRaw.column(i), crv = st.firstCurve.column(i);
    for (std::size_t t = 0; t < un; ++t) {
      raw[t] = x[t] - c;
      crv[t] = curve[t] - c;
    }
    std::copy(index.begin(), index.end(), st.firstIndex.column(i).begin());
    std::copy(index.begin(), index.end(), data.rwork.column(i).begin());

    if (s.ntry == 0) {
      const std::string& id = data.ids[static_cast<std::size_t>(i)];
      const int first = data.iyr[static_cast<std::size_t>(i)].first;
      trrwWriteMeasurements(run.stdFiles[0].stream(), id, first, x, "stdraw");
      trrwWriteMeasurements(run.stdFiles[1].stream(), id, first, curve, "stdcrv");
      if (s.fitopt != kFitRawMean)
        trrwWriteMeasurements(run.stdFiles[2].stream(), id, first, index, "stdind");
    }
    if (record) st.sd0[static_cast<std::size_t>(i)] = meanSdOf(index).sd;
  }

  if (s.rcs != 0) plt2(run.plots, data.rwork, run.nser, data.iyr, kMissing);
  if (s.ntry == 0)
    for (OutputFile& f : run.stdFiles) f.close();

  // Calendar alignment: from here on row k of rw and rwork is year IFY + k.
  for (int i = 0; i < run.nser; ++i) {
    alignColumn(data.rwork, i, run.offsetOf(i), run.lengthOf(i));
    alignColumn(data.rw, i, run.offsetOf(i), run.lengthOf(i));
  }

  // The standard chronology.
  std::span<float> chron = r.stdcrn.column(0);
  robsum(data.rwork, run.nyr, run.nser, s.meanopt, chron, r.stdcrn.column(1), r.depth);
  if (record) {
    st.stdcrn0 = r.stdcrn;
    // The retries shift their raw standard chronology by this same mean (the
    // level of the data without constant).
    st.m0 = meanOf(chron);
  }
  r.stdcrn0 = st.stdcrn0;
  for (int k = 0; k < run.nyr; ++k) {
    float v = chron[static_cast<std::size_t>(k)] - st.m0 + 1.0f;
    if (v < 0.0f) v = 0.0f;
    chron[static_cast<std::size_t>(k)] = v;
    r.rbarcrn(k, 0) = v;
    r.rbarstat(k, 0) = static_cast<float>(r.depth[static_cast<std::size_t>(k)]);
  }

  leadingYears(run);
  const int after = run.nlead1 >= 1 ? run.nlead1 : 0;  // first row after the depth-1 run
  if (record) {
    const float m1 = meanOf(rows(std::span<const float>(chron), after, run.nyr - after));
    for (float& v : chron) v = v - m1 + 1.0f;
    st.p0.assign(chron.begin(), chron.end());
  }
  std::copy(st.p0.begin(), st.p0.end(), r.itcrn.column(0).begin());

  run.firstser = -1;
  if (run.nlead1 >= 1) {
    for (int i = 0; i < run.nser && run.firstser < 0; ++i)
      if (run.offsetOf(i) == 0) run.firstser = i;
    const int n = run.lengthOf(run.firstser);
    if (n > run.nlead1)
      st.meanx[static_cast<std::size_t>(run.firstser)] = meanOf(
          rows(std::span<const float>(data.rw.column(run.firstser)), run.nlead1, n - run.nlead1));
  }

  const float m2 = meanOf(rows(std::span<const float>(chron), after, run.cnt));
  for (float& v : chron) {
    if (s.adjmean == 'y') v = v - m2 + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
  std::copy(chron.begin(), chron.end(), r.ssfcrn.column(0).begin());
  st.prev.assign(chron.begin(), chron.end());

  if (s.ntry == 0)
    plot1(run.plots, chron, constantLine(st.work1, run.nyr, 1.0f), run.nyr, run.ify, {},
          {"Years", "Indices",
           run.rawMean() ? "Original Non-Variance Stabilized Raw Data Indices"
                         : "Original Non-Variance Stabilized Standard Indices",
           "", ""});
  if (record) st.firstCallDone = true;
}

}  // namespace sylvanex
