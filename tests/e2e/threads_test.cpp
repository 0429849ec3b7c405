// The number of threads changes no byte: the same run on one thread and on
// three (more than the loops' natural split on a two-processor machine, so
// that tasks fall to the threads in every order) gives the same console text
// and the same files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/parallel.h"
#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

namespace fs = std::filesystem;

// Sets the thread count of the runs started while it lives.
class ThreadsSetting {
 public:
  explicit ThreadsSetting(const std::string& value) {
    ::setenv(kThreadsVariable, value.c_str(), 1);
  }
  ~ThreadsSetting() { ::unsetenv(kThreadsVariable); }
  ThreadsSetting(const ThreadsSetting&) = delete;
  ThreadsSetting& operator=(const ThreadsSetting&) = delete;
};

struct Scenario {
  const char* name;
  std::function<bool(const Scratch&)> prepare;  // false: skip (no shared data)
  std::function<RunResult(const Scratch&)> run;
};

bool shared(const Scratch& dir, const std::string& file) {
  const fs::path source = fs::path(SYLVANEX_SHARED_DATA) / file;
  if (!fs::exists(source)) return false;
  fs::create_symlink(source, dir / file);
  dir.write("run.lst", file + "\n");
  return true;
}

RunResult defaults(const Scratch& dir) {
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  return talk.run(dir);
}

TEST(ThreadCount, OneThreadAndThreeGiveTheSameFiles) {
  const Scenario scenarios[] = {
      {"example, defaults",
       [](const Scratch& d) {
         d.example("pine.rwl\nlarch.rwl\n");
         return true;
       },
       defaults},
      {"example, regional curve with pith offsets",
       [](const Scratch& d) {
         d.example("larch.rwl\n");
         return true;
       },
       [](const Scratch& d) { return larchRegionalWithPith().run(d); }},
      // 311 series over 4655 years; its iterations are retried with a constant.
      {"ca667, defaults", [](const Scratch& d) { return shared(d, "ca667.rwl"); }, defaults},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    Scratch one, three;
    if (!s.prepare(one) || !s.prepare(three)) {
      std::cout << "[ SKIPPED  ] " << s.name << ": no shared data\n";
      continue;
    }
    RunResult a, b;
    {
      const ThreadsSetting threads("1");
      a = s.run(one);
    }
    {
      const ThreadsSetting threads("3");
      b = s.run(three);
    }
    ASSERT_EQ(a.status, 0) << a.console;
    EXPECT_EQ(b.status, 0);
    EXPECT_TRUE(a.console == b.console) << b.console;
    expectSameFiles(one, three);
  }
}

}  // namespace
}  // namespace sylvanex::e2e
