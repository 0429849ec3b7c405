// The engine's questions answered on the console: the dialogue of the
// regional curve, the stabilization and the final detrending, the graphs in
// their window with the plot options menu, and the engine's messages and
// pauses, all as the console has always shown them.
#pragma once

#include "common/console.h"
#include "engine/decisions.h"
#include "plot/protocol.h"

namespace sylvanex {

class ConsoleDecisions : public Decisions {
 public:
  // `afterRegionalRedo`: the run follows a request for a different regional
  // detrending of the same data set, whose mean segment length graph was
  // shown already.
  ConsoleDecisions(Console& con, PlotContext& plots, bool afterRegionalRedo = false)
      : con_(con), plots_(plots), skipMeanSegmentLength_(afterRegionalRedo) {}

  void put(std::string_view line = {}) override;
  void pause(std::string_view text) override;
  GraphReply show(const Graph& graph) override;
  RegionalChoice regionalStart(const RegionalStartShown& shown) override;
  StabilizationAnswer acceptStabilization(StabilizationStage stage) override;
  bool detrendFinalChronology() override;
  int finalDetrendingWavelength() override;
  bool acceptFinalDetrending() override;

 private:
  Console& con_;
  PlotContext& plots_;
  bool skipMeanSegmentLength_;
};

}  // namespace sylvanex
