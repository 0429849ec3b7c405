#include "common/largealloc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/parallel.h"

namespace sylvanex {
namespace {

// A block is whole pages of kLargeBlock, aligned to one, and every byte of
// it (no more) is the caller's: a pattern written over all of it reads back.
// Large blocks are first touched by the installed pool's threads, small ones
// are not; inside a task of a loop (no nested loops) the calling thread
// touches alone. The sanitizer build sees a touch past the end.
TEST(LargeBlock, WholeAlignedAndWritableAlsoWhenTouchedByThreads) {
  struct Case {
    const char* what;
    std::size_t bytes;
  };
  const Case cases[] = {{"below the threshold", kLargeArray},
                        {"one page", kLargeBlock},
                        {"just over the parallel touch", kTouchInParallel + 1},
                        {"many pages", 9 * kLargeBlock - 7}};
  ThreadPool pool(3);
  const UseThreadPool use(pool);
  auto check = [](std::size_t bytes) {
    auto* block = static_cast<unsigned char*>(acquireLargeBlock(bytes));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlock, 0u);
    const std::size_t rounded = (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    for (std::size_t i = 0; i < rounded; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < rounded; ++i)
      wrong += block[i] != static_cast<unsigned char>(i * 7 + 1) ? 1 : 0;
    releaseLargeBlock(block);
    return wrong;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.bytes), 0u);
  }
  std::vector<std::size_t> wrong(2, 1);
  parallelFor(
      2, [&](int task, int) { wrong[static_cast<std::size_t>(task)] = check(5 * kLargeBlock); });
  EXPECT_EQ(wrong, (std::vector<std::size_t>{0, 0}));
}

// A run interrupted while its threads first touch a new block: the
// interrupt reaches the caller and the block is given back (the sanitizer
// build reports a block kept).
TEST(LargeBlock, AnInterruptDuringTheFirstTouchGivesTheBlockBack) {
  ThreadPool pool(2);
  const UseThreadPool use(pool);
  struct Interrupt {};
  const std::function<void()> interrupt = [] { throw Interrupt{}; };
  const UseLoopCheckpoint checkpoint(interrupt);
  EXPECT_THROW(acquireLargeBlock(5 * kLargeBlock), Interrupt);
}

}  // namespace
}  // namespace sylvanex
