// The run sequence of one data set on the console: the run's entry with the
// console's decisions (the dialogue of every pass, the redo question and the
// data file read again for a redo), then the summary figure and "Detrend the
// next data set in the same way?".
#pragma once

#include "driver/context.h"
#include "engine/input.h"

namespace sylvanex {

void runSequence(DriverContext& context, const DataSetInput& input);

}  // namespace sylvanex
