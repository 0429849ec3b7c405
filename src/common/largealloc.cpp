#include "common/largealloc.h"

#include <cstdlib>

#include "common/parallel.h"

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
  // The first touch of a fresh page costs the system's clearing of it, most
  // of the cost of a new matrix: a block of several huge pages is touched by
  // the threads side by side, so that its pages are cleared in parallel
  // before the caller's own (serial) first use. A page that is not fresh
  // costs one write.
  constexpr std::size_t kPage = 4096;
  if (rounded >= kTouchInParallel && parallelWorkers() > 1) {
    unsigned char* const fresh = static_cast<unsigned char*>(block);
    try {
      parallelFor(static_cast<int>(rounded / kLargeBlock), [&](int chunk, int) {
        unsigned char* const first = fresh + static_cast<std::size_t>(chunk) * kLargeBlock;
        for (std::size_t at = 0; at < kLargeBlock; at += kPage) first[at] = 0;
      });
    } catch (...) {
      // A loop stops where the run is interrupted: the block goes back.
      std::free(block);
      throw;
    }
  }
  return block;
}

void releaseLargeBlock(void* block) noexcept {
  std::free(block);
}

}  // namespace sylvanex
