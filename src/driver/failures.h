// How the console words the stops that come from below the driver: a curve
// fit or statistic that cannot go on (ComputeError) becomes the console's
// lines, pause and exit status for that condition.
#pragma once

#include "common/computeerror.h"
#include "common/fatal.h"

namespace sylvanex {

// The console's stop for a computation that cannot go on: the lines and the
// pause the program shows for each condition, then the series when the
// error names one; exit status kFatalCondition.
FatalStop consoleStop(const ComputeError& error);

}  // namespace sylvanex
