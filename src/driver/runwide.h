// The four run-wide chronology files: open from start-up to the end of the
// run, each collecting one chronology block per data set.
#pragma once

#include <array>
#include <string>

#include "common/textfile.h"

namespace sylvanex {

struct RunWideFiles {
  // "STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt".
  static constexpr std::array<const char*, 4> kNames = {"STD_Crns.txt", "SSF_Crns.txt",
                                                        "STDSTB_Crns.txt", "SSFSTB_Crns.txt"};
  std::array<OutputFile, 4> files;

  void open();
  // Closes every open file; a write error is reported on `errors` (when
  // given) instead of thrown, so this is safe on the way out of a stop.
  void closeAll(std::string* errors = nullptr) noexcept;
};

}  // namespace sylvanex
