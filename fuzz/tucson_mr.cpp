// The Tucson reader on ring-width files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tucson_read.h"

// Takes the whole input as a ring-width file, with no leading byte for choices; clean stops count
// as normal outcomes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sylvanex::fuzz::readTucsonFile(std::string(sylvanex::fuzz::asText(data, size)),
                                 sylvanex::TucsonKind::kRingWidths);
  return 0;
}
