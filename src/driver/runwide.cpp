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

}  // namespace sylvanex
