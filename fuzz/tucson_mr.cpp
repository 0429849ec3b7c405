// The Tucson reader on ring-width files (mode "mr").
#include <cstddef>
#include <cstdint>
#include <string>

#include "tucson_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sylvanex::fuzz::readTucsonFile(std::string(sylvanex::fuzz::asText(data, size)), "mr");
  return 0;
}
