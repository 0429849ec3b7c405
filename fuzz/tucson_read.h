// Reads a whole Tucson file the way the input menu does (one series per call
// until the end of the file) and checks what the reader promises of each call.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "common/limits.h"
#include "fuzz_support.h"
#include "input/tucson.h"

namespace sylvanex::fuzz {

inline void readTucsonFile(const std::string& text, std::string_view mode) {
  QuietConsole console("");
  std::istringstream in(text);
  TucsonReader reader(console.con(), in, "fuzz.rwl");
  TucsonSeries series;
  // Every call reads at least one line, so a file of L lines ends within L + 1 calls.
  const long long mostCalls = std::count(text.begin(), text.end(), '\n') + 2;
  stopsCleanly([&] {
    for (long long calls = 1;; ++calls) {
      SYLVANEX_FUZZ_CHECK(calls <= mostCalls);
      reader.trrw(series, mode);
      SYLVANEX_FUZZ_CHECK(series.line1.size() == kLineBuffer);
      for (const auto& line : reader.title()) SYLVANEX_FUZZ_CHECK(line.size() == kLineBuffer);
      if (series.n > 0) {
        SYLVANEX_FUZZ_CHECK(series.n <= kMaxYears);
        SYLVANEX_FUZZ_CHECK(series.values.size() == static_cast<std::size_t>(series.n));
        SYLVANEX_FUZZ_CHECK(series.id.size() == 8);
      } else {
        SYLVANEX_FUZZ_CHECK(series.values.empty());
      }
      SYLVANEX_FUZZ_CHECK(series.depths.size() <= series.values.size());
      if (reader.status() == kTucsonEnd) break;
    }
  });
}

}  // namespace sylvanex::fuzz
