// Everything the entry of a data set's run and the engine ask or tell goes
// through one Decisions object handed to them: the console answers with its
// option dialogue (driver/consoledecisions.h), SettingsDecisions keeps the
// settings it was given, answers from them and draws nothing. The engine
// never reads an answer or draws itself.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dataset.h"
#include "engine/graph.h"
#include "engine/input.h"
#include "engine/settings.h"
#include "engine/sink.h"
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

// What the curve fit choice knows of the data set it is made for.
struct DataSetFacts {
  std::string dfile;     // the data file (the pith offset question names it)
  int nser = 0;          // its series (the age offsets, one each)
  int medianLength = 0;  // the median series length, in years (option 9)
};

// What follows the curve fit choice.
enum class CurveFitNext {
  kTheRest,    // the echo of the choice, the chronology and convergence choices
  kRunAtOnce,  // the engine at once with the choices as they stand (the console's
               // RCS menu after a request for a different regional detrending)
  kStartOver,  // back to the radial growth choice ("x" at the console's RCS menu)
};

class Decisions {
 public:
  virtual ~Decisions() = default;

  // --- the choices of a data set, before the method --------------------------
  // Where the console's option dialogue asks, in its order; each may change
  // the settings the run uses (a run from settings keeps them as given).
  // The index type (ratios or residuals, the power transformation).
  virtual void chooseIndices(RunSettings&) {}
  // Whether radial growth differences are removed (every pass).
  virtual void chooseRadialGrowth(RunSettings&) {}
  // The curve fit, with its parameters and, for the regional curve, the age
  // offsets of the series (settings.pith).
  virtual CurveFitNext chooseCurveFit(RunSettings&, const DataSetFacts&) {
    return CurveFitNext::kTheRest;
  }
  // The mean chronology, the running RBAR window and the stabilization.
  virtual void chooseChronology(RunSettings&) {}
  // The convergence criterion.
  virtual void chooseConvergence(RunSettings&) {}

  // --- after the engine ----------------------------------------------------------
  // "Want to try a different curve fit option?": the data set is run again
  // with other choices.
  virtual bool tryAnotherCurveFit() { return false; }
  // Another pass of the data set with other choices: the data set for it
  // (the console restores the defaults its dialogue carries into the
  // settings and reads the data file again; `previous` is the last read). A
  // read that stops the run leaves its warnings in the data set's `log`.
  virtual DataSetInput anotherPass(RunSettings&, const DataSetInput& previous, TextOut&) {
    return previous;
  }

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
