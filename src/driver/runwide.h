// The four run-wide chronology files: open from start-up to the end of the
// run, each collecting one chronology block per data set.
#pragma once

#include <array>
#include <string>

#include "common/textfile.h"
#include "engine/run.h"
#include "engine/sink.h"

namespace sylvanex {

struct RunWideFiles {
  // "STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt".
  static constexpr const auto& kNames = kRunWideNames;
  std::array<OutputFile, 4> files;

  void open();
  // Closes every open file; a write error is reported on `errors` (when
  // given) instead of thrown, so this is safe on the way out of a stop.
  void closeAll(std::string* errors = nullptr) noexcept;
};

// The files of a data set in the current folder, with the run-wide files as
// the collections: the dialogue keeps them open for the whole run, and every
// block written is checked.
class RunWideSink : public FileSink {
 public:
  explicit RunWideSink(RunWideFiles& files);
  TextOut& collection(const std::string& name) override;

 private:
  std::array<BorrowedText, 4> blocks_;
};

}  // namespace sylvanex
