// The console's answers to what the entry of a data set's run and the engine
// ask: the option dialogue's questions of every pass (driver/dialogue.h), the
// questions of the regional curve, the stabilization and the final
// detrending, the redo question and the data file read again for a redo,
// the graphs in their window with the plot options menu, and the messages
// and pauses, all as the console has always shown them.
#pragma once

#include "common/console.h"
#include "driver/context.h"
#include "driver/options.h"
#include "engine/decisions.h"
#include "plot/protocol.h"

namespace sylvanex {

class ConsoleDecisions : public Decisions {
 public:
  // The questions asked while the engine runs, with a dialogue state of
  // their own. `afterRegionalRedo`: the run follows a request for a
  // different regional detrending of the same data set, whose mean segment
  // length graph was shown already.
  ConsoleDecisions(Console& con, PlotContext& plots, bool afterRegionalRedo = false);
  // A data set of the console's run: the dialogue with the state it carries
  // from data set to data set (context.options), and the data file read
  // again for another pass.
  explicit ConsoleDecisions(DriverContext& context);

  void put(std::string_view line = {}) override;
  void pause(std::string_view text) override;
  GraphReply show(const Graph& graph) override;
  RegionalChoice regionalStart(const RegionalStartShown& shown) override;
  StabilizationAnswer acceptStabilization(StabilizationStage stage) override;
  bool detrendFinalChronology() override;
  int finalDetrendingWavelength() override;
  bool acceptFinalDetrending() override;

  void chooseIndices(RunSettings& settings) override;
  void chooseRadialGrowth(RunSettings& settings) override;
  CurveFitNext chooseCurveFit(RunSettings& settings, const DataSetFacts& facts) override;
  void chooseChronology(RunSettings& settings) override;
  void chooseConvergence(RunSettings& settings) override;
  bool tryAnotherCurveFit() override;
  DataSetInput anotherPass(RunSettings& settings, const DataSetInput& previous,
                           TextOut& log) override;

 private:
  Console& con_;
  PlotContext& plots_;
  RunOptions ownOptions_;
  RunOptions& options_;
  DriverContext* context_ = nullptr;
  bool firstDataSet_ = true;  // the run's first data set (any of its passes)
  bool firstPass_ = true;     // its first pass, before the first curve fit choice
};

}  // namespace sylvanex
