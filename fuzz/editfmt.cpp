// The edit-descriptor reader: the first line of the input is the format text,
// the lines after it are the records. The first byte chooses how many items to
// read and whether they are read as numbers only or as numbers and texts.
#include "input/editfmt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "input/textlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using sylvanex::EditFormat;
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const bool numbersOnly = (choice & 1u) != 0;
  const int count = static_cast<int>(choice >> 1) * 80;  // 0, 80, ..., 10160

  const std::string text(sylvanex::fuzz::asText(data + 1, size - 1));
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string why;
  const auto format = EditFormat::parse(std::string_view(text).substr(0, end), &why);
  if (!format) {
    SYLVANEX_FUZZ_CHECK(!why.empty());
    return 0;
  }
  std::istringstream in(text.substr(std::min(end + 1, text.size())));
  sylvanex::LineSource lines(in);
  const EditFormat::NextRecord next = [&lines](std::string& record) {
    return lines.next(record, 4096);
  };
  // Items read from the first record on; `count` = 0 reads one item.
  const int wanted = std::max(count, 1);
  if (numbersOnly) {
    std::vector<double> values;
    const auto result = format->readNumbers(next, wanted, values);
    SYLVANEX_FUZZ_CHECK(result.count == static_cast<int>(values.size()));
    SYLVANEX_FUZZ_CHECK(result.status != EditFormat::Status::kOk || result.count == wanted);
  } else {
    std::vector<EditFormat::Item> items;
    const auto result = format->read(next, wanted, items);
    SYLVANEX_FUZZ_CHECK(result.count == static_cast<int>(items.size()));
    SYLVANEX_FUZZ_CHECK(result.status != EditFormat::Status::kOk || result.count == wanted);
    for (const auto& item : items) SYLVANEX_FUZZ_CHECK(!item.isText || !item.text.empty());
  }
  SYLVANEX_FUZZ_CHECK(format->itemsPerPass() >= 0);
  return 0;
}
