// The engine's entry: one attempt as the sequence of its stages, the engine
// loop of a data set, and the small numeric helpers the stages share.
#include "engine/standardize.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "engine/stages.h"
#include "fit/curvefits.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// Series too short for the model of the chosen option get the horizontal
// line through their mean as their curve (curvefits): said once, before the
// first pass of the attempt without constant, on the console and in the log.
void reportShortSeries(const Alignment& a, int fitopt, EngineIo& io) {
  const int fewest = fewestValues(fitopt);
  std::vector<std::string> lines;
  for (int i = 0; i < a.nser; ++i) {
    const int n = a.lengthOf(i);
    if (n >= fewest) continue;
    lines.push_back("   " + std::string(trimRight(a.data.ids[static_cast<std::size_t>(i)])) + " (" +
                    std::to_string(n) + (n == 1 ? " ring)" : " rings)"));
  }
  if (lines.empty()) return;
  const std::string head = "Curve fit option " + std::to_string(fitopt) + " needs at least " +
                           std::to_string(fewest) +
                           " rings: the curve of these series is their mean:";
  io.decisions.say();
  io.decisions.say(head);
  io.log.line("");
  io.log.line(" " + toUpper(head));
  for (const std::string& line : lines) {
    io.decisions.say(line);
    io.log.line(" " + toUpper(line));
  }
}

}  // namespace

EngineState::EngineState() : impl_(std::make_unique<Impl>()) {}
EngineState::~EngineState() = default;

EngineOutcome standardize(EngineIo& io, const DataSet& data, const Measurements& m,
                          RunSettings& settings, EngineState& state, EngineResults& results) {
  FirstAttempt& firstAttempt = state.impl().first;
  Workspace& work = state.impl().work;

  // A retry repeats the attempt before it with the model that attempt handed
  // back: where a regional fit fell back to a simpler model (1 to 4, 2 to 5,
  // 3 to 4, 5 to 6), the retry refits that model and judges convergence by
  // its statistic. The raw data average is the exception: its iterations
  // detrend by each series' mean (0 becomes 6 on the way), but a retry
  // started from 6 would detrend its first pass too and deliver another
  // chronology than the raw-data one the tables are named after, so a retry
  // of it starts from 0 again.
  if (m.attempt.number == 0 || !firstAttempt.recorded)
    firstAttempt.fitopt = settings.fitopt;
  else if (firstAttempt.fitopt == kFitRawAverage)
    settings.fitopt = kFitRawAverage;
  const int fitoptAtEntry = settings.fitopt;
  const bool rawMean = settings.fitopt == kFitRawAverage;

  const Alignment a = alignment(data, m, settings, work, io);
  DiagnosticFiles files(io.sink, {a.stem, a.ratios, a.ptrans, rawMean});
  if (m.attempt.number == 0 && !settings.rcs) reportShortSeries(a, settings.fitopt, io);
  SeriesFiles standardFiles;
  const bool writeStandardFiles = m.attempt.number == 0;
  if (writeStandardFiles) openSeriesFiles(standardFiles, a, files, SeriesPass::kStandard, !rawMean);

  std::optional<RegionalStart> regional;
  if (settings.rcs) {
    regional = initialRegionalCurve(a, m, settings, io);
    if (!regional) return EngineOutcome::kRedoRegionalChoice;
  }

  FirstPass first = firstPass(a, m, regional ? &*regional : nullptr, settings, firstAttempt,
                              writeStandardFiles ? &standardFiles : nullptr, work, io);

  // The attempt without constant stabilizes its standard chronology before
  // the iterations, in the dialogue's order. A retry does it silently, and
  // only once it is known to be the last attempt (its log line keeps its
  // place before the iterations').
  StandardStabilization standard;
  const bool stabilizeLater = settings.rbarwin != 0 && m.attempt.number != 0;
  if (settings.rbarwin != 0 && !stabilizeLater)
    standard = stabilizeStandard(first, a, m.attempt, rawMean, settings.rbarwin, settings.stabopt,
                                 work, files, io);
  if (stabilizeLater) noteStandardStabilization(settings.stabopt, io.log);

  IterationResult iterations =
      iterate(a, first, m, regional, settings, fitoptAtEntry, firstAttempt, work, files, io);
  if (iterations.end == IterationEnd::kRetryWithConstant) return EngineOutcome::kRetryWithConstant;
  if (stabilizeLater)
    standard = stabilizeStandard(first, a, m.attempt, rawMean, settings.rbarwin, settings.stabopt,
                                 work, files, io);
  if (iterations.end == IterationEnd::kNotANumber) {
    results = EngineResults{};
    results.why = "the convergence statistic of signal free iteration " +
                  std::to_string(iterations.niter) +
                  " is not a number: no chronology could be formed from the fitted curves "
                  "(another curve fit option may give one)";
    return EngineOutcome::kDataSetUnusable;
  }

  results =
      finish(a, first, standard, iterations, m.attempt, settings, firstAttempt, work, files, io);
  return EngineOutcome::kFinished;
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineResults& results) {
  EngineState state;
  return standardizeWithRetries(io, data, settings, prepare, state, results);
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineState& state,
                                     EngineResults& results) {
  for (Attempt attempt;; ++attempt.number) {
    io.decisions.checkpoint();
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

void floorCurve(std::span<float> curve) {
  for (float& v : curve)
    if (v < kCurveFloor) v = kCurveFloor;
}

std::span<const float> curveAtSeriesAges(const RegionalCurve& rc, const Alignment& a, int i) {
  return std::span<const float>(rc.fitted).subspan(static_cast<std::size_t>(a.pithOf(i)),
                                                   static_cast<std::size_t>(a.lengthOf(i)));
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
