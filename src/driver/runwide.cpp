/*
 * Opens each run-wide file only when its first block arrives, and routes the collections named in
 * kRunWideNames to it. RunWideSink keeps one BorrowedText per file, so the later blocks of the run
 * share it.
 */
#include "driver/runwide.h"

#include "common/fatal.h"

namespace sylvanex {

OutputFile& RunWideFiles::file(std::size_t k) {
  OutputFile& file = files_.at(k);
  // at throws for an index of 4 or more.
  if (!file.isOpen()) file.open(kNames[k]);
  return file;
}

void RunWideFiles::closeAll(std::string* errors) noexcept {
  for (auto& file : files_) {
    try {
      file.close();
    } catch (const FatalStop& stop) {
      if (errors) {
        for (const std::string& line : stop.lines())
          if (!line.empty()) *errors += line + "\n";
      }
    }
  }
}

TextOut& RunWideSink::collection(const std::string& name) {
  for (std::size_t k = 0; k < blocks_.size(); ++k) {
    // Names not among the run-wide files fall through to FileSink.
    if (name != kRunWideNames[k]) continue;
    if (!blocks_[k]) blocks_[k] = std::make_unique<BorrowedText>(files_.file(k));
    return *blocks_[k];
  }
  return FileSink::collection(name);
}

}  // namespace sylvanex
