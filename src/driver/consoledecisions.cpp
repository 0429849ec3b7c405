#include "driver/consoledecisions.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/fieldread.h"
#include "common/text.h"
#include "driver/dialogue.h"
#include "driver/listloop.h"
#include "driver/refusal.h"
#include "engine/sampstats.h"
#include "fit/stabilize.h"
#include "plot/graphs.h"

namespace sylvanex {

namespace {

// A free-format integer: the first item of the line (blank or comma
// delimited). Anything else, an empty line included, is refused, saying what
// it takes, and asked again.
int askFreeInt(Console& con, std::string_view question, std::string_view takes) {
  for (;;) {
    const std::string line = con.ask(question);
    std::string_view item = trim(line);
    item = item.substr(0, item.find_first_of(" ,\t"));
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (!item.empty() && ec == std::errc() && end == item.data() + item.size()) return value;
    refuseAnswer(con, line, notAWholeNumber(line), takes);
  }
}

// A True/False question whose blank answer is False.
bool askTrue(Console& con, std::string_view question) {
  con.say();
  const char c = Console::first(con.ask(question));
  return c != ' ' && c != 'F' && c != 'f';
}

// A menu line: the text from column 2 and its marker from column 39.
std::string menuLine(std::string_view text, std::string_view marker) {
  return Console::markedText(text, 39, marker);
}

// The menu of additional spline stabilization; returns the accepted option.
int stabilizationMenu(Console& con) {
  for (;;) {
    con.say();
    con.say("Additional spline variance stabilization?");
    con.say(menuLine("No additional spline stabilization", "<0>"));
    con.say(menuLine("Age-dependent spline stabilization", " 1"));
    con.say(menuLine("Smoothing spline (percent N cutoff)", "<-9"));
    const std::string answer =
        con.askWithDefault(menuLine("Smoothing spline (fixed Yrs cutoff)", ">+9"), "0", 10);
    if (answer.front() == '/') throw FatalStop({}, ExitStatus::kUserStop);
    const std::optional<long long> value = answerToInt(answer);
    if (value && admissibleStabilization(*value)) return static_cast<int>(*value);
    refuseAnswer(con, answer, value ? "not an option of the menu" : notAWholeNumber(answer),
                 stabilizationTakes() + " (<RET> for 0), or / to stop.");
  }
}

}  // namespace

ConsoleDecisions::ConsoleDecisions(Console& con, PlotContext& plots, bool afterRegionalRedo)
    : con_(con), plots_(plots), options_(ownOptions_) {
  ownOptions_.regionalRedo = afterRegionalRedo;
}

ConsoleDecisions::ConsoleDecisions(DriverContext& context)
    : con_(context.con), plots_(context.plots), options_(context.options), context_(&context) {}

void ConsoleDecisions::put(std::string_view line) {
  con_.put(line);
}

void ConsoleDecisions::pause(std::string_view text) {
  con_.pause(text);
}

GraphReply ConsoleDecisions::show(const Graph& graph) {
  // After a request for a different regional detrending, the data set's
  // mean segment length graph has been shown already.
  if (options_.regionalRedo) {
    const auto* g = std::get_if<YearSeriesGraph>(&graph);
    if (g != nullptr && g->texts.title == kMeanSegmentLengthTitle) return GraphReply::kContinue;
  }
  return showGraph(plots_, graph);
}

RegionalChoice ConsoleDecisions::regionalStart(const RegionalStartShown& shown) {
  // A request for a different regional detrending makes the next choice of
  // option -2 show the RCS menu; a regional curve that goes on clears it.
  if (askTrue(con_, "Different RCS detrending? [T]rue or <[F]>alse")) {
    options_.regionalRedo = true;
    return {RegionalChoice::Action::kDifferentDetrending, 0, false};
  }
  if (askTrue(con_, "Truncate Regional Curve?  [T]rue or <[F]>alse")) {
    const DataSet& data = shown.data;
    std::vector<int> first(shown.lengths.size());
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = data.iyr[i].first;
    for (const std::string& line : commonIntervalReport(comint(
             first, std::span<const std::string>(data.ids).first(first.size()), shown.lengths)))
      con_.put(line);
    con_.say();
    con_.say();
    con_.put("   Enter Biological Year beyond which not to use");
    return {RegionalChoice::Action::kTruncate,
            askFreeInt(con_, "  in the estimation of the Regional model",
                       "Enter the biological age in whole years."),
            false};
  }
  options_.regionalRedo = false;
  return {RegionalChoice::Action::kAccept, 0,
          askTrue(con_, "Plot lots of tree rings?  [T]rue or <[F]>alse")};
}

StabilizationAnswer ConsoleDecisions::acceptStabilization(StabilizationStage stage) {
  for (;;) {
    const char c = Console::first(con_.ask("Happy with this spline stabilization? <Y>/N"));
    if (c == 'Y' || c == 'y' || c == ' ') return {true, 0};
    if (c == 'N' || c == 'n') break;
    con_.say();
    con_.say(stage == StabilizationStage::kStandard ? "Y or <RET> for Yes or N for No, okay?"
                                                    : "Y or <RET> for Yes or N for no, okay?");
  }
  return {false, stabilizationMenu(con_)};
}

bool ConsoleDecisions::detrendFinalChronology() {
  const char c = Console::first(con_.ask("Final RCS chronology detrending? Y/<N>"));
  return c == 'Y' || c == 'y';
}

int ConsoleDecisions::finalDetrendingWavelength() {
  // An integer typed in free format; anything else is refused, saying what
  // the question takes, and asked again.
  for (;;) {
    con_.say("Okay, enter spline detrending in years");
    con_.say(Console::markedText("Smoothing spline (percent N cutoff)", 39, "<-9"));
    const std::string answer =
        con_.ask(Console::markedText("Smoothing spline (fixed Yrs cutoff)", 39, ">+9"));
    const auto value = firstFreeInt(answer);
    if (value && (*value < -9 || *value > 9) && *value <= std::numeric_limits<int>::max() &&
        *value >= -std::numeric_limits<int>::max())
      return static_cast<int>(*value);
    refuseAnswer(con_, answer,
                 !value                        ? notAWholeNumber(answer)
                 : *value >= -9 && *value <= 9 ? "too short for a spline"
                                               : "too large",
                 "Enter the spline in years (10 or more), or a percentage of the chronology's "
                 "years (-10 or less).");
  }
}

bool ConsoleDecisions::acceptFinalDetrending() {
  const char happy = Console::first(con_.ask("Happy with the final RCS detrending? <Y>/N"));
  return happy != 'N' && happy != 'n';
}

void ConsoleDecisions::chooseIndices(RunSettings& settings) {
  // The first data set of the run is the first to reach the dialogue.
  if (context_ != nullptr) firstDataSet_ = context_->setsRun++ == 0;
  askIndexType(con_, settings, firstDataSet_ && firstPass_);
}

void ConsoleDecisions::chooseRadialGrowth(RunSettings& settings) {
  askRadialGrowth(con_, settings, firstDataSet_ && firstPass_);
}

CurveFitNext ConsoleDecisions::chooseCurveFit(RunSettings& settings, const DataSetFacts& facts) {
  const CurveFitNext next =
      askCurveFit(con_, options_, settings, {facts.nser, facts.medianLength, facts.dfile});
  firstPass_ = false;
  // The graphs of measurements name what the series hold once the indices
  // and the radial growth differences are chosen.
  plots_.measurements =
      measurementsLabel(settings.residuals && settings.powerTransform, settings.removeRadialGrowth);
  return next;
}

void ConsoleDecisions::chooseChronology(RunSettings& settings) {
  askChronology(con_, settings, firstDataSet_);
}

void ConsoleDecisions::chooseConvergence(RunSettings& settings) {
  askConvergence(con_, settings, firstDataSet_);
}

bool ConsoleDecisions::tryAnotherCurveFit() {
  return askRedo(con_);
}

DataSetInput ConsoleDecisions::anotherPass(RunSettings& settings, const DataSetInput& previous,
                                           TextOut& log) {
  // The curve fit menu is shown again; the end question's answer and the
  // stabilization return to their defaults.
  options_.sameWay = false;
  restoreCarriedDefaults(options_, settings);
  if (context_ == nullptr) return previous;
  return readDataSet(*context_, previous.data.dfile, previous.names, &previous, &log);
}

}  // namespace sylvanex
