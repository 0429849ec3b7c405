// The loop over series on several threads behaves like a plain loop: what
// the fits report is told in series order, and a failure comes after the
// reports of the series before it.
#include "engine/workspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/computeerror.h"
#include "common/parallel.h"
#include "engine/helpers.h"

namespace sylvanex {
namespace {

// What the engine tells, written as the console writes it; a pause is shown
// as [pause: text].
class Told : public SettingsDecisions {
 public:
  Told() : SettingsDecisions(EngineAnswers{}) {}
  std::string text;
  void put(std::string_view line = {}) override {
    text += line;
    text += '\n';
  }
  void pause(std::string_view what) override { text += "[pause:" + std::string(what) + "]"; }
};

struct Outcome {
  std::string console;
  std::string error;
};

// Runs `body` over `nser` series on `threads` threads (0: no pool).
Outcome loop(int threads, int nser, const std::function<void(int, FitReport&)>& body) {
  Told told;
  Workspace work;
  Outcome o;
  auto run = [&] {
    work.perThread.resize(static_cast<std::size_t>(parallelWorkers()));
    std::vector<std::string> ids(static_cast<std::size_t>(nser));
    for (int i = 0; i < nser; ++i) ids[static_cast<std::size_t>(i)] = "S" + std::to_string(i);
    try {
      forEachSeries(ids, told, work,
                    [&](int i, SeriesScratch&, FitReport& report) { body(i, report); });
    } catch (const std::exception& e) {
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
  o.console = told.text;
  return o;
}

TEST(ForEachSeries, OnThreadsLikeAPlainLoop) {
  struct Case {
    const char* what;
    std::function<void(int, FitReport&)> body;
  };
  // Series i reports an exponential of i values; some report two notes.
  const Case cases[] = {
      {"reports",
       [](int i, FitReport& r) {
         r.add(FitEvent::kCurveTooFewValues, i);
         if (i % 7 == 3) r.add(FitEvent::kCurveIterationLimit);
       }},
      {"a failure",
       [](int i, FitReport& r) {
         r.add(FitEvent::kCurveTooFewValues, i);
         if (i == 20 || i == 31) throw std::runtime_error("stopped at " + std::to_string(i));
       }},
      {"a computation that cannot go on",
       [](int i, FitReport&) {
         if (i == 12 || i == 30) throw ComputeError(ComputeFailure::kMeanOfNoValues, "xmean", "n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome plain = loop(0, 40, c.body);
    for (int threads : {2, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome threaded = loop(threads, 40, c.body);
      EXPECT_EQ(threaded.console, plain.console);
      EXPECT_EQ(threaded.error, plain.error);
    }
  }
  // The plain loop itself: every series' report in order; a failure ends the
  // reports after the failing series' own.
  const Outcome reports = loop(0, 40, cases[0].body);
  EXPECT_LT(reports.console.find("only  3 values"), reports.console.find("over 34 iterations"));
  EXPECT_LT(reports.console.find("over 34 iterations"), reports.console.find("only  4 values"));
  const Outcome failure = loop(0, 40, cases[1].body);
  EXPECT_EQ(failure.error, "stopped at 20");
  EXPECT_NE(failure.console.find("only 20 values"), std::string::npos);
  EXPECT_EQ(failure.console.find("only 21 values"), std::string::npos);
  // A computation that cannot go on names the first series it failed for.
  EXPECT_EQ(loop(0, 40, cases[2].body).error, "xmean: n (series S12)");
}

// The texts of what the fits report, as the user reads them: each note in
// the order given, the pauses waiting for RETURN.
TEST(ReportFit, TheTextsOfTheNotes) {
  struct Case {
    FitNote note;
    std::string text;
  };
  const Case cases[] = {
      {{FitEvent::kCurveTooFewValues, 19},
       " >> sbr curve:  only 19 values, no exponential curve fit\n"},
      {{FitEvent::kCurveIterationLimit, 0}, " >> sbr curve: over 34 iterations\n"},
      {{FitEvent::kSplineNotPositiveDefinite, 0}, " >> SBR Spline: matrix not positive definite\n"},
      {{FitEvent::kSimplexLimit, 0}, "[pause: itmax exceeded in amoeba]"},
      {{FitEvent::kMedianInputError, 1},
       "\n input error 1 in msmoor.\n[pause: Hit RETURN to Continue]"},
      {{FitEvent::kMedianInputError, 13},
       "\n input error 3 in msmoo.\n[pause: Hit RETURN to Continue]"},
      {{FitEvent::kMedianIterationLimit, 0}, "\n *** maximum iterations reached in msmoor ***\n"},
  };
  for (const Case& c : cases) {
    Told told;
    FitReport report;
    report.notes.push_back(c.note);
    reportFit(told, report);
    EXPECT_EQ(told.text, c.text);
  }
}

}  // namespace
}  // namespace sylvanex
