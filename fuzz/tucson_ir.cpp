// The Tucson reader on chronology files with sample depths (mode "ir").
#include <cstddef>
#include <cstdint>
#include <string>

#include "tucson_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sylvanex::fuzz::readTucsonFile(std::string(sylvanex::fuzz::asText(data, size)), "ir");
  return 0;
}
