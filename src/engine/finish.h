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
#include "engine/standardize.h"
#include "engine/workspace.h"

namespace sylvanex {

// Wavelength of the splines that smooth the chronology of every iteration in
// the last graph: 10 years below 101 years of chronology, 30 below 501, 50
// below 2001, else 100.
int historySplineWavelength(int nyr);

// Both chronologies at a common level, the signal-free chronology stabilized
// (stage 5 of stabilize.cpp), the optional final detrending of a regional
// chronology, the final scale of the stabilized chronologies, the iteration
// history graphs; returns what the caller reads.
EngineResults finish(const Alignment& a, FirstPass& first, StandardStabilization& standard,
                     IterationResult& it, const Attempt& attempt, RunSettings& settings,
                     const FirstAttempt& memory, Workspace& work, DiagnosticFiles& files,
                     EngineIo& io);

}  // namespace sylvanex
