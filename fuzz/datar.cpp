// The column-80 format, reached through the Tucson reader: the first line of
// the input gets the "#" in column 80 that hands the file to datar, so every
// input starts in that reader (later series may be of either format).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tucson_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(sylvanex::fuzz::asText(data, size));
  const std::size_t firstEnd = std::min(text.find('\n'), text.size());
  if (firstEnd < 80) text.insert(firstEnd, 80 - firstEnd, ' ');
  text[79] = '#';
  sylvanex::fuzz::readTucsonFile(text, sylvanex::TucsonKind::kRingWidths);
  return 0;
}
