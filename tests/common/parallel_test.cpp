#include "common/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sylvanex {
namespace {

TEST(Threads, SettingOfTheEnvironmentVariable) {
  struct Case {
    const char* value;
    int threads;  // 0: use the machine's processors
  };
  const Case cases[] = {
      {nullptr, 0}, {"", 0},    {"   ", 0}, {"1", 1},       {"2", 2},
      {" 3 ", 3},   {"0", 0},   {"-2", 0},  {"two", 0},     {"4x", 0},
      {"2.5", 0},   {"64", 64}, {"65", 64}, {"100000", 64}, {"99999999999999999999999", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    EXPECT_EQ(threadsFromSetting(c.value), c.threads);
  }
}

#if defined(__linux__)
TEST(Threads, TheDefaultIsTheProcessorsTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  const char* setting = std::getenv(kThreadsVariable);
  const std::string saved = setting != nullptr ? setting : "";
  ::unsetenv(kThreadsVariable);
  EXPECT_EQ(threadsFromEnvironment(), std::min(CPU_COUNT(&before), kMaxThreads));
  // Held to one processor (as by taskset), the program uses one thread,
  // unless the variable says otherwise.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(threadsFromEnvironment(), 1);
  ::setenv(kThreadsVariable, "3", 1);
  EXPECT_EQ(threadsFromEnvironment(), 3);
  ::sched_setaffinity(0, sizeof before, &before);
  if (setting != nullptr)
    ::setenv(kThreadsVariable, saved.c_str(), 1);
  else
    ::unsetenv(kThreadsVariable);
}
#endif

TEST(Threads, EveryIndexOnceOnEveryPoolSize) {
  for (int threads : {1, 2, 3, 5}) {
    ThreadPool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    const UseThreadPool use(pool);
    EXPECT_EQ(parallelWorkers(), threads);
    for (int count : {0, 1, 2, 7, 1000}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " tasks");
      std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
      std::atomic<bool> workerInRange{true};
      parallelFor(count, [&](int i, int worker) {
        calls[static_cast<std::size_t>(i)].fetch_add(1);
        if (worker < 0 || worker >= threads) workerInRange = false;
      });
      for (int i = 0; i < count; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)].load(), 1) << i;
      EXPECT_TRUE(workerInRange);
    }
  }
  // Without a pool the loop runs in order on this thread.
  EXPECT_EQ(parallelWorkers(), 1);
  std::vector<int> order;
  parallelFor(4, [&](int i, int worker) { order.push_back(10 * i + worker); });
  EXPECT_EQ(order, (std::vector<int>{0, 10, 20, 30}));
}

TEST(Threads, APoolIsInstalledForItsThreadOnly) {
  // Two threads each install a pool of their own, and end in either order:
  // each sees its own pool the whole time, and neither leaves one behind.
  for (bool firstEndsFirst : {true, false}) {
    std::atomic<int> stage{0};
    int seenByFirst = 0, seenBySecond = 0, firstAfter = 0, secondAfter = 0;
    auto body = [&](int threads, int& seen, int& after, int myTurn) {
      {
        ThreadPool pool(threads);
        const UseThreadPool use(pool);
        stage.fetch_add(1);
        while (stage.load() < 2) std::this_thread::yield();  // both installed
        while (stage.load() < myTurn) std::this_thread::yield();
        seen = parallelWorkers();
      }
      after = parallelWorkers();
      stage.fetch_add(1);
    };
    std::thread first(body, 2, std::ref(seenByFirst), std::ref(firstAfter), firstEndsFirst ? 2 : 3);
    std::thread second(body, 3, std::ref(seenBySecond), std::ref(secondAfter),
                       firstEndsFirst ? 3 : 2);
    first.join();
    second.join();
    EXPECT_EQ(seenByFirst, 2);
    EXPECT_EQ(seenBySecond, 3);
    EXPECT_EQ(firstAfter, 1);
    EXPECT_EQ(secondAfter, 1);
  }
  EXPECT_EQ(parallelWorkers(), 1);  // this thread never installed one
}

TEST(Threads, ScratchPerWorkerGivesTheSameSumsAsOneThread) {
  // Each task sums its own slice in its own worker's scratch: the results
  // are those of a plain loop, whatever thread ran which task.
  const int count = 300;
  std::vector<double> expected(count);
  for (int i = 0; i < count; ++i)
    for (int k = 1; k <= 50 + i; ++k) expected[static_cast<std::size_t>(i)] += 1.0 / (k + 0.1 * i);
  ThreadPool pool(3);
  const UseThreadPool use(pool);
  std::vector<std::vector<double>> scratch(static_cast<std::size_t>(parallelWorkers()));
  std::vector<double> got(count);
  parallelFor(count, [&](int i, int worker) {
    std::vector<double>& mine = scratch[static_cast<std::size_t>(worker)];
    mine.assign(static_cast<std::size_t>(50 + i), 0.0);
    for (int k = 1; k <= 50 + i; ++k) mine[static_cast<std::size_t>(k - 1)] = 1.0 / (k + 0.1 * i);
    double sum = 0.0;
    for (double v : mine) sum += v;
    got[static_cast<std::size_t>(i)] = sum;
  });
  EXPECT_EQ(got, expected);
}

TEST(Threads, TheFailureOfTheLowestIndexIsThrownAfterEveryTaskRan) {
  ThreadPool pool(3);
  const UseThreadPool use(pool);
  std::atomic<int> ran{0};
  try {
    parallelFor(200, [&](int i, int) {
      ran.fetch_add(1);
      if (i == 150 || i == 37 || i == 90) throw std::runtime_error("task " + std::to_string(i));
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "task 37");
  }
  EXPECT_EQ(ran.load(), 200);
  // The pool goes on working after a failed loop.
  std::atomic<int> after{0};
  parallelFor(50, [&](int, int) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 50);
}

TEST(Threads, LoopsInsideATaskRunInOrderOnItsThread) {
  ThreadPool pool(2);
  const UseThreadPool use(pool);
  std::vector<std::vector<int>> inner(8);
  std::atomic<bool> oneWorkerInside{true};
  parallelFor(8, [&](int i, int) {
    if (parallelWorkers() != 1) oneWorkerInside = false;
    parallelFor(5, [&](int j, int worker) {
      if (worker != 0) oneWorkerInside = false;
      inner[static_cast<std::size_t>(i)].push_back(j);
    });
  });
  EXPECT_TRUE(oneWorkerInside);
  for (const std::vector<int>& v : inner) EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(parallelWorkers(), 2);  // back outside the loop
}

// A checkpoint that throws stops a loop: no task begins after it, the tasks
// running on the other threads leave at their next loopCheckpoint (here a
// task never ends otherwise), the checkpoint's exception is the one thrown, and
// the pool serves the next loop. Only the thread that installed the
// checkpoint calls it.
TEST(Threads, ALoopCheckpointStopsTheLoopOnItsOwnThreadOnly) {
  struct Interrupt {};
  constexpr long long kLongest = 400'000'000;  // a task that never met the stop
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    const UseThreadPool use(pool);
    const std::thread::id mine = std::this_thread::get_id();
    std::atomic<int> elsewhere{0}, begun{0};
    std::atomic<bool> endedAlone{false};
    // The stop comes once every thread is inside a task.
    const std::function<void()> check = [&] {
      if (std::this_thread::get_id() != mine) elsewhere.fetch_add(1);
      if (begun.load() >= threads) throw Interrupt{};
    };
    const UseLoopCheckpoint stop(check);
    bool thrown = false;
    try {
      parallelFor(1000, [&](int, int) {
        begun.fetch_add(1);
        long long step = 0;
        while (++step < kLongest) loopCheckpoint();
        endedAlone = true;
      });
    } catch (const Interrupt&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(elsewhere.load(), 0);
    // No task begins after the stop.
    EXPECT_EQ(begun.load(), threads);
    EXPECT_FALSE(endedAlone.load());
    std::atomic<int> after{0};
    const UseLoopCheckpoint none(std::function<void()>{});
    parallelFor(50, [&](int, int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 50);
  }
}

}  // namespace
}  // namespace sylvanex
