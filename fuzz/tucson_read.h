// Reads a whole Tucson file of the given kind and checks what the reader
// promises of every series it delivers.
#pragma once

#include <sstream>
#include <string>

#include "common/limits.h"
#include "fuzz_support.h"
#include "input/textlines.h"
#include "input/tucson.h"

namespace sylvanex::fuzz {

inline void readTucsonFile(const std::string& text, TucsonKind kind) {
  QuietConsole console("");
  std::istringstream in(text);
  stopsCleanly([&] {
    ConsoleReport report(console.con());
    const TucsonFile file = trrwRead(report, in, "fuzz.rwl", kind);
    for (const auto& line : file.title) SYLVANEX_FUZZ_CHECK(line.size() == kLineBuffer);
    SYLVANEX_FUZZ_CHECK(file.failed == !file.problem.empty());
    for (const TucsonSeries& series : file.series) {
      SYLVANEX_FUZZ_CHECK(!series.values.empty());
      SYLVANEX_FUZZ_CHECK(series.values.size() <= static_cast<std::size_t>(kMaxYears));
      SYLVANEX_FUZZ_CHECK(series.id.size() == 8);
      SYLVANEX_FUZZ_CHECK(series.depths.empty() || series.depths.size() == series.values.size());
    }
  });
}

}  // namespace sylvanex::fuzz
