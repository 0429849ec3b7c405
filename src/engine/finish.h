// Stage 5 of the engine, after the iterations: both chronologies at a common
// level, the signal-free chronology stabilized, the optional final
// detrending of a regional chronology, the final scale of the stabilized
// chronologies and the graphs of the iteration history.
#pragma once

#include "engine/alignment.h"
#include "engine/attempt.h"
#include "engine/firstpass.h"
#include "engine/iterate.h"
#include "engine/settings.h"
#include "engine/sink.h"
#include "engine/stabilize.h"
#include "engine/types.h"
#include "engine/workspace.h"

namespace sylvanex {

// Wavelength of the splines that smooth the chronology of every iteration in
// the last graph: 10 years below 101 years of chronology, 30 below 501, 50
// below 2001, else 100.
int historySplineWavelength(int nyr);

// How an attempt is finished.
struct FinishRules {
  Attempt attempt;
  int meanCode = kBiweightMean;  // names the chronology graph (robust or not)
  int rbarwin = 51;              // 0: no RBAR stage, so no stabilization
  int stabilization = 1;         // the spline stabilization offered first
  bool regional = false;         // RCS mode: the regional-curve history is handed back
  // What the attempt without constant handed on: its standard chronologies
  // and the option it was chosen with (0 names the raw data average).
  const FirstAttempt& memory;
};

// Both chronologies at a common level, the signal-free chronology stabilized
// (stage 5 of stabilize.cpp), the optional final detrending of a regional
// chronology (asked for the models -2 and 6 after the iterations), the final
// scale of the stabilized chronologies, the iteration history graphs;
// returns what the caller reads.
EngineResults finish(const Alignment& a, FirstPass& first, StandardStabilization& standard,
                     IterationResult& it, const FinishRules& rules, EngineTools& tools);

}  // namespace sylvanex
