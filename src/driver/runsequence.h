// The work on one data set after it has been read and summarised: segment
// length statistics, the option dialogue, the engine runs, spectra, the redo
// question, the output tables and the "same way" question.
#pragma once

#include "common/textfile.h"
#include "driver/context.h"

namespace sylvanex {

void runSequence(DriverContext& context, OutputFile& log);

}  // namespace sylvanex
