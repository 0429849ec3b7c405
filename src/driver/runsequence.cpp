#include "driver/runsequence.h"

namespace sylvanex {

void runSequence(DriverContext& /*context*/, OutputFile& /*log*/) {}

}  // namespace sylvanex
