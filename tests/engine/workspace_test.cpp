// The loop over series on several threads behaves like a plain loop: the
// console text in series order, a question asked once on the real console,
// a failure after the messages of the series before it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/parallel.h"
#include "engine/stages.h"

namespace sylvanex {
namespace {

struct Outcome {
  std::string console;
  std::string leftOver;  // input the loop did not read
  std::vector<std::string> answers;
  std::string error;
};

// Runs `body` over `nser` series on `threads` threads (0: no pool).
Outcome loop(int threads, int nser, const std::string& input,
             const std::function<void(int, Console&, std::vector<std::string>&)>& body) {
  std::istringstream in(input);
  std::ostringstream out;
  Console con(in, out);
  Workspace work;
  Outcome o;
  auto run = [&] {
    work.perThread.resize(static_cast<std::size_t>(parallelWorkers()));
    try {
      forEachSeries(nser, con, work,
                    [&](int i, Console& c, SeriesScratch&) { body(i, c, o.answers); });
    } catch (const std::runtime_error& e) {
      o.error = e.what();
    }
  };
  if (threads == 0) {
    run();
  } else {
    ThreadPool pool(threads);
    const UseThreadPool use(pool);
    run();
  }
  o.console = out.str();
  std::getline(in, o.leftOver);
  return o;
}

TEST(ForEachSeries, OnThreadsLikeAPlainLoop) {
  struct Case {
    const char* what;
    std::function<void(int, Console&, std::vector<std::string>&)> body;
  };
  const Case cases[] = {
      {"messages",
       [](int i, Console& c, std::vector<std::string>&) {
         c.say("series " + std::to_string(i));
         if (i % 7 == 3) c.say("  a second line of series " + std::to_string(i));
       }},
      // A pause in the middle of the loop: the threads' consoles have no
      // input, so the loop is run again on the real console.
      {"a question",
       [](int i, Console& c, std::vector<std::string>& answers) {
         c.say("series " + std::to_string(i));
         if (i == 17) answers.push_back(c.ask("Answer for series 17"));
       }},
      {"a failure",
       [](int i, Console& c, std::vector<std::string>&) {
         c.say("series " + std::to_string(i));
         if (i == 20 || i == 31) throw std::runtime_error("stopped at " + std::to_string(i));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome plain = loop(0, 40, "yes\nrest\n", c.body);
    for (int threads : {2, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome threaded = loop(threads, 40, "yes\nrest\n", c.body);
      EXPECT_EQ(threaded.console, plain.console);
      EXPECT_EQ(threaded.error, plain.error);
      EXPECT_EQ(threaded.leftOver, plain.leftOver);
      // Answers given on the real console: once, whatever ran before.
      ASSERT_FALSE(threaded.answers.empty() && !plain.answers.empty());
      if (!plain.answers.empty()) {
        EXPECT_EQ(threaded.answers.back(), plain.answers.back());
      }
    }
  }
  // The plain loop itself: a failure ends it after the failing series' text,
  // and a question reads one line.
  const Outcome failure = loop(0, 40, "", cases[2].body);
  EXPECT_EQ(failure.error, "stopped at 20");
  EXPECT_NE(failure.console.find("series 20\n"), std::string::npos);
  EXPECT_EQ(failure.console.find("series 21\n"), std::string::npos);
  EXPECT_EQ(loop(0, 40, "yes\nrest\n", cases[1].body).leftOver, "rest");
}

}  // namespace
}  // namespace sylvanex
