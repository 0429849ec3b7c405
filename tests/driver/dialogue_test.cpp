// The option dialogue's questions on a scripted console: an answer a
// question refuses is said to be refused, with what the question takes,
// before the question comes again, and the end of input there stops the run.
// (The whole dialogue of a run is tested end to end in tests/e2e.)
#include "driver/dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal.h"

namespace sylvanex {
namespace {

struct Script {
  explicit Script(const std::string& answers) : in(answers) {}
  std::istringstream in;
  std::ostringstream out;
  Console con{in, out};
  RunOptions options;
  RunSettings& settings = options.settings;
  DialoguePass pass{3, 120, "site.rwl"};

  int count(const std::string& what) const {
    int n = 0;
    const std::string text = out.str();
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// Each question with answers it refuses before it accepts one: the lines of
// each refusal in order, the times the question is asked, and what it kept.
struct Refusals {
  const char* name;
  std::string answers;
  std::function<void(Script&)> ask;
  std::string question;  // a text of the question, shown once per asking
  std::string refused;   // the first answer it refuses
  std::vector<std::string> said;
  std::function<bool(const Script&)> kept;
};

std::vector<Refusals> refusals() {
  // The curve fit menu and the questions after it, as the first data set
  // of a run asks them.
  auto curveFit = [](Script& s) {
    if (askCurveFit(s.con, s.options, s.settings, s.pass) != CurveFitNext::kTheRest) return;
    askChronology(s.con, s.settings, true);
    askConvergence(s.con, s.settings, true);
  };
  // Every answer after the question of a case: RETURN for the defaults.
  const std::string rest(20, '\n');
  return {
      {"radial growth",
       "5\nx\n1\n",
       [](Script& s) { askRadialGrowth(s.con, s.settings, true); },
       "Take out radial growth differences",
       "5",
       {" Not accepted: \"5\" is neither 0 nor 1.",
        " Enter 0 to leave them in or 1 to take them out (<RET> for 0), or / to stop.",
        " Not accepted: \"x\" is neither 0 nor 1."},
       [](const Script& s) { return s.options.settings.removeRadialGrowth; }},
      {"curve fit menu",
       "abc\n5\n3\n" + rest,
       curveFit,
       "Opt <8> is default",
       "abc",
       {" Not accepted: \"abc\" is not a whole number.",
        " Enter the number of an option above (<RET> for 8, -2 for regional curve "
        "standardization), or / to stop.",
        " Curve fit option not available: 5",
        " Enter the number of an option above (<RET> for 8, -2 for regional curve "
        "standardization), or / to stop."},
       [](const Script& s) { return s.options.settings.fitopt == 3; }},
      {"spline stiffness",
       "8\nfifty\n0\n99999\n40\n" + rest,
       curveFit,
       "Enter your value, hit <RET> for 50",
       "fifty",
       {" Not accepted: \"fifty\" is not a whole number.",
        " Enter the stiffness in whole years, from 1 to 9001 (<RET> for 50), or / to stop.",
        " The spline stiffness must be at least 1 year.",
        " Not accepted: \"99999\" is longer than any series can be."},
       [](const Script& s) { return s.options.settings.adsstart == 40; }},
      {"spline end",
       "8\n\n2\n1\n" + rest,
       curveFit,
       "Force the spline to be non-increasing",
       "2",
       {" Not accepted: \"2\" is neither 0 nor 1.",
        " Enter 0 to let the end rise or 1 to keep it from rising (<RET> for 0), or / to stop."},
       [](const Script& s) { return s.options.settings.noincr; }},
      {"Friedman alpha",
       "-5\n12\n3\n" + rest,
       curveFit,
       "Enter your value, hit <RET> for 7",
       "12",
       {" Friedman tweeter not in admissible range",
        " Enter a whole number from 0 to 9 (<RET> for 7), or / to stop."},
       [](const Script& s) { return s.options.settings.alpha == 3; }},
      {"running RBAR window",
       "3\n\nwide\n99999\n41\n" + rest,
       curveFit,
       "Default window width is 51 years",
       "wide",
       {" Not accepted: \"wide\" is not a whole number.",
        " Enter an odd window width in years from 25 to 9001 (<RET> for 51), or / to stop.",
        " Not accepted: \"99999\" is wider than any data set."},
       [](const Script& s) { return s.options.settings.rbarwin == 41; }},
      {"stabilization",
       "3\n\n\n5\n-3\nq\n20\n" + rest,
       curveFit,
       "Additional spline variance stabilization?",
       "5",
       {" Not accepted: \"5\" is not an option of the menu.",
        " Enter 0 (none), 1 (age-dependent), 10 to 9001 (years) or -10 to -100 (percent) (<RET> "
        "for 1), or / to stop.",
        " Not accepted: \"-3\" is not an option of the menu.",
        " Not accepted: \"q\" is not a whole number."},
       [](const Script& s) { return s.options.settings.stabopt == 20; }},
      // After a request for a different regional detrending: the regional
      // menu and its window question refuse an empty line and ask the same
      // question again, so the next line of an answer file still answers it.
      {"regional menu",
       "-2\n\n-4\n\n-30\n",
       [curveFit](Script& s) {
         s.options.regionalRedo = true;
         curveFit(s);
       },
       "(e.g. -30 for 30 percent)",
       "",
       {" Not accepted: nothing was typed.",
        " Enter the number of a regional curve option above, or x to start over.",
        " Not accepted: nothing was typed.", " Enter the window as a percentage from -1 to -100."},
       [](const Script& s) {
         return s.options.settings.fitopt == -4 && s.options.settings.lowessPercent == 30;
       }},
      {"convergence",
       "3\n\n\n\n9\n3\nsmall\n3\n0.0003\n",
       curveFit,
       "Enter the signal free convergence test",
       "9",
       {" Not accepted: \"9\" is not 1, 2 or 3.", " Enter 1, 2 (<RET>) or 3, or / to stop.",
        " Not accepted: \"small\" is not a number.",
        " Choose 3 again and enter a number such as 0.0002, or 1 or 2."},
       [](const Script& s) { return s.options.settings.convtol == 0.0003f; }},
  };
}

TEST(DialogueRefusals, EveryRefusedAnswerIsSaidWithWhatTheQuestionTakes) {
  for (const Refusals& c : refusals()) {
    SCOPED_TRACE(c.name);
    Script s(c.answers);
    c.ask(s);
    EXPECT_TRUE(c.kept(s)) << s.out.str();
    // the refusals in order, each before the question comes again
    std::size_t at = 0;
    for (const std::string& line : c.said) {
      at = s.out.str().find(line + "\n", at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << s.out.str();
      EXPECT_NE(s.out.str().find(c.question, at), std::string::npos) << line;
    }
  }
}

TEST(DialogueRefusals, EndOfInputAfterARefusalStopsTheRun) {
  for (const Refusals& c : refusals()) {
    SCOPED_TRACE(c.name);
    // The script up to the first refused answer of the case's question.
    const std::size_t end = c.answers.find("\n" + c.refused + "\n");
    Script s(c.answers.substr(0, c.answers.starts_with(c.refused + "\n")
                                     ? c.refused.size() + 1
                                     : end + c.refused.size() + 2));
    try {
      c.ask(s);
      ADD_FAILURE() << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.status(), ExitStatus::kEndOfInput);
    }
  }
}

}  // namespace
}  // namespace sylvanex
