// The engine's entry: one attempt as the sequence of its stages, and the
// engine loop of a data set.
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
#include "engine/alignment.h"
#include "engine/finish.h"
#include "engine/firstpass.h"
#include "engine/iterate.h"
#include "engine/stabilize.h"
#include "engine/state.h"
#include "engine/workspace.h"
#include "fit/curvefits.h"
#include "stats/robust.h"

namespace sylvanex {

namespace {

// Series too short for the model of the chosen option get the horizontal
// line through their mean as their curve (curvefits): said once, before the
// first pass of the attempt without constant, on the console and in the log.
void reportShortSeries(const Alignment& a, int fitopt, EngineTools& tools) {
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
  tools.user.say();
  tools.user.say(head);
  tools.log.line("");
  tools.log.line(" " + toUpper(head));
  for (const std::string& line : lines) {
    tools.user.say(line);
    tools.log.line(" " + toUpper(line));
  }
}

}  // namespace

EngineState::EngineState() : impl_(std::make_unique<Impl>()) {}
EngineState::~EngineState() = default;

AttemptRules attemptRules(const Attempt& attempt, const FirstAttempt& first) {
  AttemptRules rules;
  rules.withConstant = attempt.withConstant();
  rules.records = !rules.withConstant || !first.recorded;
  rules.showsFirstStages = !rules.withConstant;
  rules.mayRetry = attempt.number < kMaxRetries;
  return rules;
}

EngineOutcome standardize(EngineIo& io, const DataSet& data, const Measurements& m,
                          const RunSettings& settings, EngineState& state, EngineResults& results) {
  FirstAttempt& firstAttempt = state.impl().first;
  ModelInUse& model = state.impl().model;
  const AttemptRules rules = attemptRules(m.attempt, firstAttempt);

  // A retry repeats the attempt before it with the model that attempt handed
  // back: where a regional fit fell back to a simpler model (1 to 4, 2 to 5,
  // 3 to 4, 5 to 6), the retry refits that model and judges convergence by
  // its statistic. The raw data average is the exception: its iterations
  // detrend by each series' mean (0 becomes 6 on the way), but a retry
  // started from 6 would detrend its first pass too and deliver another
  // chronology than the raw-data one the tables are named after, so a retry
  // of it starts from 0 again.
  if (rules.records) {
    firstAttempt.fitopt = settings.fitopt;
    model = {settings.fitopt, settings.stabopt};
  } else if (firstAttempt.fitopt == kFitRawAverage) {
    model.fitopt = kFitRawAverage;
  }
  const int fitoptAtEntry = model.fitopt;
  const bool rawMean = model.fitopt == kFitRawAverage;

  DiagnosticFiles files(io.sink,
                        {data.stem, !settings.residuals, settings.powerTransform, rawMean});
  EngineTools tools{state.impl().work, files, io.decisions, io.log, io.checkpoint};

  // Stage 1: the data set's years and ages; in RCS mode the initial regional
  // curve, or the user's request for a different one.
  const Alignment a = alignment(data, m, settings, rules, tools);
  if (rules.showsFirstStages && !settings.rcs) reportShortSeries(a, model.fitopt, tools);
  std::optional<RegionalStart> regional;
  if (settings.rcs) {
    regional = initialRegionalCurve(a, m, regionalFitOf(settings, model.fitopt), tools);
    if (!regional) return EngineOutcome::kRedoRegionalChoice;
    model.fitopt = regional->curve.model.option;
  }

  // Stage 2: the first pass and the standard chronology.
  FirstPass first = firstPass(a, m, regional ? &*regional : nullptr,
                              firstPassRules(settings, model.fitopt, rules), firstAttempt, tools);

  // Stage 3: the attempt without constant stabilizes its standard chronology
  // before the iterations, in the dialogue's order. A retry does it
  // silently, and only once it is known to be the last attempt (its log line
  // keeps its place before the iterations').
  StandardStabilization standard;
  const bool stabilizeLater = settings.rbarwin != 0 && rules.withConstant;
  auto stabilizeTheStandard = [&] {
    standard = stabilizeStandard(
        first, a, {!rules.showsFirstStages, rawMean, settings.rbarwin, model.stabopt}, tools);
    model.stabopt = standard.option;
  };
  if (settings.rbarwin != 0 && !stabilizeLater) stabilizeTheStandard();
  if (stabilizeLater) noteStandardStabilization(model.stabopt, io.log);

  // Stage 4: the signal-free iterations.
  IterationResult iterations = iterate(
      a, m, first, iterationRules(settings, fitoptAtEntry, rules, firstAttempt), regional, tools);
  model.fitopt = iterations.model;
  if (iterations.end == IterationEnd::kRetryWithConstant) return EngineOutcome::kRetryWithConstant;
  if (stabilizeLater) stabilizeTheStandard();
  if (iterations.end == IterationEnd::kNotANumber) {
    results = EngineResults{};
    results.why = "the convergence statistic of signal free iteration " +
                  std::to_string(iterations.niter) +
                  " is not a number: no chronology could be formed from the fitted curves "
                  "(another curve fit option may give one)";
    return EngineOutcome::kDataSetUnusable;
  }

  // Stage 5: both chronologies at their levels, the signal-free one
  // stabilized, the results.
  const FinishRules finishing{m.attempt,     settings.meanCode(), settings.rbarwin,
                              model.stabopt, settings.rcs,        firstAttempt};
  results = finish(a, first, standard, iterations, finishing, tools);
  results.stdCurves = std::move(first.curves);
  results.stdIndices = std::move(first.indices);
  model.stabopt = results.stabilization;
  results.attempt = m.attempt.number;
  return EngineOutcome::kFinished;
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, const RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineResults& results) {
  EngineState state;
  return standardizeWithRetries(io, data, settings, prepare, state, results);
}

EngineOutcome standardizeWithRetries(EngineIo& io, const DataSet& data, const RunSettings& settings,
                                     const PrepareMeasurements& prepare, EngineState& state,
                                     EngineResults& results) {
  for (Attempt attempt;; ++attempt.number) {
    if (io.checkpoint) io.checkpoint();
    const Matrix<float>& values = prepare(attempt);
    const EngineOutcome outcome =
        standardize(io, data, Measurements{values, attempt}, settings, state, results);
    if (outcome != EngineOutcome::kRetryWithConstant || attempt.number >= kMaxRetries)
      return outcome;
  }
}

}  // namespace sylvanex
