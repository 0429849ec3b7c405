// The engine's entry: one attempt as the sequence of its stages, the engine
// loop of a data set, and the small numeric helpers the stages share.
#include "engine/standardize.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "engine/stages.h"
#include "stats/robust.h"

namespace sylvanex {

EngineState::EngineState() : impl_(std::make_unique<Impl>()) {}
EngineState::~EngineState() = default;

EngineOutcome standardize(EngineIo& io, const DataSet& data, const Measurements& m,
                          EngineSettings& settings, EngineState& state, EngineResults& results) {
  FirstAttempt& firstAttempt = state.impl().first;
  Workspace& work = state.impl().work;

  // A retry repeats the attempt without constant with the same method. That
  // attempt may have rewritten the option (0 becomes 6 before the
  // iterations; a regional fit reports the model it fell back to), so a
  // retry starts again from the option the user chose; otherwise a raw data
  // average (0) would be retried as a detrending by the mean (6), with other
  // first-pass indices, file names and graph texts than the attempt it
  // continues.
  if (m.attempt.number != 0 && firstAttempt.recorded)
    settings.fitopt = firstAttempt.fitopt;
  else
    firstAttempt.fitopt = settings.fitopt;
  const bool rawMean = settings.fitopt == kFitRawAverage;

  const Alignment a = alignment(data, m, settings, work, io);
  SeriesFiles standardFiles;
  const bool writeStandardFiles = m.attempt.number == 0;
  if (writeStandardFiles) openSeriesFiles(standardFiles, a, "STD", !rawMean);

  std::optional<RegionalStart> regional;
  if (settings.rcs) {
    regional = initialRegionalCurve(a, m, settings, io);
    if (!regional) return EngineOutcome::kRedoRegionalChoice;
  }

  FirstPass first = firstPass(a, m, regional ? &*regional : nullptr, settings, firstAttempt,
                              writeStandardFiles ? &standardFiles : nullptr, work, io);

  std::vector<float> stabilizedStandard;
  if (settings.rbarwin != 0)
    stabilizedStandard = stabilizeStandard(first, a, m.attempt, rawMean, settings.rbarwin,
                                           settings.stabopt, work, io);

  IterationResult iterations = iterate(a, first, m, regional, settings, firstAttempt, work, io);
  if (iterations.end == IterationEnd::kRetryWithConstant) return EngineOutcome::kRetryWithConstant;

  results =
      finish(a, first, stabilizedStandard, iterations, m.attempt, settings, firstAttempt, work, io);
  return EngineOutcome::kFinished;
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, EngineSettings& settings,
                                     const PrepareMeasurements& prepare, EngineResults& results) {
  EngineState state;
  return standardizeWithRetries(io, data, settings, prepare, state, results);
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, EngineSettings& settings,
                                     const PrepareMeasurements& prepare, EngineState& state,
                                     EngineResults& results) {
  for (Attempt attempt;; ++attempt.number) {
    const Matrix<float>& values = prepare(attempt);
    const EngineOutcome outcome =
        standardize(io, data, Measurements{values, attempt}, settings, state, results);
    if (outcome != EngineOutcome::kRetryWithConstant || attempt.number >= kMaxRetries)
      return outcome;
  }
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
