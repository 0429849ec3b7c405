// What the engine keeps for a data set between its attempts: what the
// attempt without constant hands on to its retries, and the work storage
// every attempt reuses.
#pragma once

#include "engine/attempt.h"
#include "engine/standardize.h"
#include "engine/workspace.h"

namespace sylvanex {

struct EngineState::Impl {
  FirstAttempt first;
  ModelInUse model;
  Workspace work;
};

}  // namespace sylvanex
