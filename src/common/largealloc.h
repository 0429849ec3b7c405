// An allocator for the large arrays of a data set (its matrices and the
// engine's work storage). A block of kLargeArray bytes or more is rounded up
// to whole huge pages of kLargeBlock bytes, placed on a boundary of that size
// and, on Linux, offered for huge pages: the first touch of a new matrix then
// costs one page fault per 2 MB instead of one per 4 kB, which on a virtual
// machine is most of the cost of a fresh matrix. Smaller blocks come from
// operator new as usual, so a small data set keeps a small footprint. Only
// where the memory lies changes, never what it holds.
#pragma once

#include <cstddef>
#include <new>

namespace sylvanex {

// The size of a huge page (x86-64 and most 64-bit Linux systems).
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;
// Arrays from this size on are given huge pages.
inline constexpr std::size_t kLargeArray = std::size_t{1} << 20;
// Blocks from this size on are first touched by the run's threads together.
inline constexpr std::size_t kTouchInParallel = 4 * kLargeBlock;

// Raw storage of `bytes` bytes in whole blocks of kLargeBlock, aligned to
// kLargeBlock; release with releaseLargeBlock. Throws std::bad_alloc.
void* acquireLargeBlock(std::size_t bytes);
void releaseLargeBlock(void* block) noexcept;

template <class T>
struct LargeArrayAllocator {
  using value_type = T;

  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeArray) return static_cast<T*>(acquireLargeBlock(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kLargeArray)
      releaseLargeBlock(p);
    else
      ::operator delete(p);
  }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace sylvanex
