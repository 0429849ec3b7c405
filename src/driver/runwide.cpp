#include "driver/runwide.h"

#include "common/fatal.h"

namespace sylvanex {

void RunWideFiles::open() {
  for (std::size_t i = 0; i < files.size(); ++i) files[i].open(kNames[i]);
}

void RunWideFiles::closeAll(std::string* errors) noexcept {
  for (auto& file : files) {
    try {
      file.close();
    } catch (const FatalStop& stop) {
      if (errors) *errors += stop.lines().back() + "\n";
    }
  }
}

RunWideSink::RunWideSink(RunWideFiles& files)
    : blocks_{BorrowedText(files.files[0]), BorrowedText(files.files[1]),
              BorrowedText(files.files[2]), BorrowedText(files.files[3])} {}

TextOut& RunWideSink::collection(const std::string& name) {
  for (std::size_t k = 0; k < blocks_.size(); ++k)
    if (name == kRunWideNames[k]) return blocks_[k];
  return FileSink::collection(name);
}

}  // namespace sylvanex
