// One line of the list file: log file, data file read through the input
// format menu, missing value test, set summary, then the run sequence.
#pragma once

#include <string>

#include "driver/context.h"

namespace sylvanex {

void processDataSet(DriverContext& context, const std::string& dfile);

// True when `name` names an existing folder (which cannot be read as a file).
bool isDirectory(const std::string& name);

}  // namespace sylvanex
