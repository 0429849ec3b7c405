// Shared pieces of the fuzz targets: a console on string streams whose output
// goes nowhere, the clean stop treated as a normal outcome, and a check that
// stops the run with a report when a reader breaks its own contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/dataset.h"
#include "common/fatal.h"
#include "common/limits.h"
#include "input/loaddat.h"

namespace sylvanex::fuzz {

// Swallows everything written: the console text of thousands of runs is of no use.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A console that answers from `answers` and writes into nothing.
class QuietConsole {
 public:
  explicit QuietConsole(const std::string& answers)
      : in_(answers), out_(&buffer_), con_(in_, out_) {}
  Console& con() { return con_; }

 private:
  NullBuffer buffer_;
  std::istringstream in_;
  std::ostream out_;
  Console con_;
};

// Runs `body`; FatalStop is the program's clean stop (a bad file, a user stop,
// the end of the answers), not a fault. Anything else escapes to the fuzzer.
template <typename Body>
void stopsCleanly(Body&& body) {
  try {
    body();
  } catch (const FatalStop&) {
  }
}

// A broken promise of a reader: report it and abort, so that the fuzzer keeps the input.
#define SYLVANEX_FUZZ_CHECK(condition)                                                   \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// What the input format menu promises of every read: a failure says why, a
// success has series, none beyond the limits, names of 8 characters, titles
// of 100; and the series load into a DataSet as the driver loads them.
inline void checkRead(LoadResult& result) {
  SYLVANEX_FUZZ_CHECK(result.readerr == 0 || result.readerr == 1);
  SYLVANEX_FUZZ_CHECK(result.readerr == 1 || !result.series.empty());
  SYLVANEX_FUZZ_CHECK(result.series.size() <= static_cast<std::size_t>(kMaxSeries));
  for (const auto& s : result.series) {
    SYLVANEX_FUZZ_CHECK(!s.values.empty());
    SYLVANEX_FUZZ_CHECK(s.values.size() <= static_cast<std::size_t>(kMaxYears));
    SYLVANEX_FUZZ_CHECK(s.id.size() == 8);
  }
  if (result.hasTitle)
    for (const auto& line : result.title) SYLVANEX_FUZZ_CHECK(line.size() == 100);
  DataSet set;
  set.load(std::move(result.series), "fuzz.dat");
  SYLVANEX_FUZZ_CHECK(set.nyr() <= kMaxYears);
}

}  // namespace sylvanex::fuzz
