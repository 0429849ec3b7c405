// The pith offset reader. It opens its file by name, so every input is written
// to one file in a folder of this process under the temporary folder. The
// first byte of the input chooses the dialogue: bit 0 the reading method (1,
// "(i4)"; 2, a format of the user's, taken from the first line of the rest of
// the input), bits 1-2 the header lines to skip, bits 3-4 the number of series
// of the data set, bit 5 the answer to "try again or quit" after a read error.
#include "input/pithy.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// The folder of this process and the offset file in it, removed at exit. The
// name must fit the 50 characters of the answer.
class OffsetFile {
 public:
  OffsetFile() {
    folder_ = fs::temp_directory_path() / ("sylvanex-fuzz-" + std::to_string(::getpid()));
    if ((folder_ / kName).string().size() > 50)
      folder_ = fs::path("/tmp") / ("sylvanex-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  ~OffsetFile() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path path() const { return folder_ / kName; }

 private:
  static constexpr const char* kName = "pith.txt";
  fs::path folder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const bool userFormat = (choice & 1u) != 0;
  const unsigned headerLines = (choice >> 1) & 3u;
  static constexpr std::array<int, 4> kSeries = {0, 1, 12, 40};
  const int nser = kSeries[(choice >> 3) & 3u];
  const bool quitAfterError = (choice & 32u) != 0;

  std::string rest(sylvanex::fuzz::asText(data + 1, size - 1));
  std::string format;
  if (userFormat) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    format = rest.substr(0, end);
    rest.erase(0, std::min(end + 1, rest.size()));
  }
  static const OffsetFile scratch;
  const fs::path file = scratch.path();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << rest;
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      std::abort();
    }
  }

  std::string answers = "T\n" + file.string() + "\n" + (userFormat ? "2\n" : "1\n") +
                        std::to_string(headerLines) + "\n";
  if (userFormat) answers += format + "\n";
  // After a read error: quit, or try again once with method 1 and no header
  // lines (the answers then run out at the next error).
  answers += quitAfterError ? "\\\n" : "\n1\n0\n";

  sylvanex::fuzz::QuietConsole console(answers);
  sylvanex::fuzz::stopsCleanly([&] {
    const sylvanex::PithOffsets offsets = sylvanex::pithy(console.con(), "fuzz.rwl", nser);
    SYLVANEX_FUZZ_CHECK(offsets.pith.size() == static_cast<std::size_t>(nser));
    SYLVANEX_FUZZ_CHECK(offsets.pithok == 1);
  });
  return 0;
}
