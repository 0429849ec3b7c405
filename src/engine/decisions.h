// Everything the engine asks or tells while a data set runs goes through one
// Decisions object handed to it: the console answers with the dialogue
// (driver/consoledecisions.h), SettingsDecisions answers from the settings
// value and draws nothing. The engine never reads an answer or draws itself.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dataset.h"
#include "engine/graph.h"
#include "engine/settings.h"
#include "fit/rcurve.h"

namespace sylvanex {

// What the user sees when the initial regional curve has been fitted and
// shown: the curve, the data set it was fitted to (for the common-interval
// report) with the length of each series, and the truncation age in force.
struct RegionalStartShown {
  const RegionalCurve& curve;
  const DataSet& data;
  std::span<const int> lengths;
  int truncation = 0;
};

// The answer to the initial regional curve.
struct RegionalChoice {
  enum class Action {
    kAccept,               // go on with this curve
    kTruncate,             // fit it again, not beyond biological age `truncation`
    kDifferentDetrending,  // give up this attempt for another regional option
  };
  Action action = Action::kAccept;
  int truncation = 0;          // kTruncate
  bool plotEveryTree = false;  // kAccept: show the curve and every series in every iteration
};

// Which chronology a spline stabilization is offered for.
enum class StabilizationStage { kStandard, kSignalFree };

// The answer to a spline stabilization shown: accepted, or the option to try
// instead (0 none, 1 age-dependent spline, >= 10 years, <= -10 percent).
struct StabilizationAnswer {
  bool accepted = true;
  int nextOption = 0;
};

class Decisions {
 public:
  virtual ~Decisions() = default;

  // --- what the engine tells ---------------------------------------------------
  // One console line exactly as given (layout included); an empty line.
  virtual void put(std::string_view line = {}) = 0;
  // One console line after the leading blank column of the console's texts.
  void say(std::string_view text = {}) { put(" " + std::string(text)); }
  // A message that waits for RETURN on the console (its text, no line end).
  virtual void pause(std::string_view text) = 0;
  // A graph; on the console its window and its plot options menu.
  virtual GraphReply show(const Graph& graph) = 0;

  // --- what the engine asks -----------------------------------------------------
  // After the initial regional curve was fitted and shown (every attempt).
  virtual RegionalChoice regionalStart(const RegionalStartShown& shown) = 0;
  // After a spline stabilization of a chronology was shown beside the RBAR
  // stabilized one: keep it, or try another option.
  virtual StabilizationAnswer acceptStabilization(StabilizationStage stage) = 0;
  // "Final RCS chronology detrending?" (regional options -2 and 6 only).
  virtual bool detrendFinalChronology() = 0;
  // The wavelength of the spline to take out of the final chronology: years
  // from 10 up, or below -9 a percentage of its years.
  virtual int finalDetrendingWavelength() = 0;
  // After the final detrending was shown: keep it, or enter another wavelength.
  virtual bool acceptFinalDetrending() = 0;
};

// The decisions of a run from settings: each answer from settings.answers
// (the documented defaults: no truncation, no graphs of every series, no
// final detrending), every stabilization accepted as the settings chose it,
// no graph drawn, no pause. The console lines are kept in `lines` when it is
// given, otherwise dropped.
class SettingsDecisions : public Decisions {
 public:
  explicit SettingsDecisions(const EngineAnswers& answers,
                             std::vector<std::string>* lines = nullptr);

  void put(std::string_view line = {}) override;
  void pause(std::string_view text) override;
  GraphReply show(const Graph& graph) override;
  RegionalChoice regionalStart(const RegionalStartShown& shown) override;
  StabilizationAnswer acceptStabilization(StabilizationStage stage) override;
  bool detrendFinalChronology() override;
  int finalDetrendingWavelength() override;
  bool acceptFinalDetrending() override;

 private:
  EngineAnswers answers_;
  std::vector<std::string>* lines_;
};

}  // namespace sylvanex
