#include "common/largealloc.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sylvanex {

void* acquireLargeBlock(std::size_t bytes) {
  // aligned_alloc wants a whole number of alignments.
  const std::size_t rounded = (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
  if (rounded < bytes) throw std::bad_alloc();
  void* block = std::aligned_alloc(kLargeBlock, rounded);
  if (block == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  // Only advice: without huge pages (not configured, none free) the block
  // is served in ordinary pages.
  ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
  return block;
}

void releaseLargeBlock(void* block) noexcept {
  std::free(block);
}

}  // namespace sylvanex
