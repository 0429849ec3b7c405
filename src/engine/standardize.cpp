// The engine's entry: the sequence of its stages, and the small numeric
// helpers they share.
#include "engine/standardize.h"

#include <cmath>
#include <cstddef>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "engine/stages.h"
#include "stats/robust.h"

namespace sylvanex {

EngineState::EngineState() : impl_(std::make_unique<Impl>()) {}
EngineState::~EngineState() = default;

namespace {

// Results are written only once the call goes past the regional-curve
// dialogue: a call that returns for a different RCS detrending leaves them.
void sizeResults(const Run& run) {
  EngineResults& r = run.r;
  const int nyr = run.nyr;
  r.stdcrn.assign(nyr, 2, kMissing);
  r.stdcrn0.assign(nyr, 2, kMissing);
  r.ssfcrn.assign(nyr, 2, kMissing);
  r.stbcrn.assign(nyr, 2, kMissing);
  r.depth.assign(static_cast<std::size_t>(nyr), 0);
  r.rbarcrn.assign(nyr, 3, kMissing);
  r.rbarstat.assign(nyr, 5, kMissing);
  r.itcrn.assign(nyr, kHistorySlots, kMissing);
  r.niter = 0;
}

}  // namespace

void standardize(Console& con, OutputFile& log, PlotContext& plots, DataSet& data,
                 EngineSettings& settings, EngineState& state, EngineResults& results) {
  EngineState::Impl& st = state.impl();
  Run run(con, log, plots, data, settings, st, results);

  // A retry repeats the call without constant with the same method. That
  // call may have rewritten the option (0 becomes 6 before the iterations; a
  // regional fit reports the model it fell back to), so a retry starts again
  // from the option the user chose; otherwise a raw data average (0) would be
  // retried as a detrending by the mean (6), with other first-pass indices,
  // file names and graph texts than the call it continues.
  if (settings.ntry != 0 && st.firstCallDone) settings.fitopt = st.fitoptEntry;
  if (settings.ntry == 0 || !st.firstCallDone) st.fitoptEntry = settings.fitopt;
  run.fitopt0 = settings.fitopt;

  prepareEntry(run);
  meanSegmentLength(run);
  if (settings.ntry == 0) openStandardFiles(run);
  if (settings.rcs != 0) {
    if (!initialRegionalCurve(run)) {
      settings.redo = 1;
      return;
    }
    settings.redo = 0;
  }
  sizeResults(run);
  firstPass(run);
  if (run.rbarStage) stabilizeStandard(run);
  if (!iterate(run)) return;  // the driver retries with a larger constant
  finish(run);
}

float meanOf(std::span<const float> x) {
  // The mean of mnsd (a single-precision sum over n) without its deviation.
  if (x.empty()) return 0.0f;
  float sum = 0.0f;
  for (float v : x) sum += v;
  return sum / static_cast<float>(x.size());
}

MeanSd meanSdOf(std::span<const float> x) {
  MeanSd m;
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

void shiftToMeanOne(std::span<float> x, int first, int count) {
  const float m = meanOf(rows(std::span<const float>(x), first, count));
  for (float& v : x) {
    v = v - m + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
}

std::span<float> rows(std::span<float> x, int first, int count) {
  return x.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

std::span<const float> rows(std::span<const float> x, int first, int count) {
  return x.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

std::span<const float> constantLine(std::vector<float>& buffer, int n, float value) {
  buffer.assign(static_cast<std::size_t>(n), value);
  return buffer;
}

std::string windowText(int rbarwin) {
  return fmtI(rbarwin, rbarwin < 100 ? 2 : 3);
}

}  // namespace sylvanex
