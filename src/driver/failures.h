// How the console words the stops that come from below the driver: a curve
// fit or statistic that cannot go on (ComputeError) and a data set refused
// by the run's entry become the console's lines, pause and exit status.
#pragma once

#include "common/computeerror.h"
#include "common/fatal.h"
#include "engine/checks.h"

namespace sylvanex {

// The console's stop for a computation that cannot go on: the lines and the
// pause the program shows for each condition, then the series when the
// error names one; exit status kFatalCondition.
FatalStop consoleStop(const ComputeError& error);

// The console's stop for a data set refused in a way that stops a run
// (values below zero, the limits, settings that cannot be run): its words
// after the console's blank column, exit status kDataError; missing values
// end with the abnormal termination message and wait for RETURN.
FatalStop consoleStop(const Refusal& refusal);

}  // namespace sylvanex
