#include "driver/program.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/parallel.h"
#include "common/text.h"
#include "driver/context.h"
#include "driver/failures.h"
#include "driver/listloop.h"
#include "driver/runlog.h"
#include "input/loaddat.h"
#include "input/textlines.h"
#include "plot/plplot_canvas.h"

#ifndef SYLVANEX_VERSION
#define SYLVANEX_VERSION "unknown"
#endif

namespace sylvanex {

namespace {

constexpr std::string_view kUsage =
    "Usage: sylvanex [--graphs=screen|none|pdf|png|svg|ps]\n"
    "       sylvanex --help | --version\n"
    "\n"
    "Sylvanex standardizes tree-ring width series (Regional Curve Standardization or\n"
    "one growth curve per series, with signal-free detrending) and writes mean\n"
    "chronologies, RBAR and EPS tables, spectra and graphs into the current folder.\n"
    "It takes no arguments for its work: it asks for a list file (one data file per\n"
    "line: Tucson ring widths or chronologies, column-80, single- or multiple-column,\n"
    "Heidelberg, compact or TRiDaS files) and then asks its questions on the console,\n"
    "one answer per line.\n"
    "\n"
    "Two ways to run it:\n"
    "  sylvanex                    at a terminal: answer each question as it comes\n"
    "                              (RETURN takes the default shown in brackets)\n"
    "  sylvanex < answers.txt      from an answer file, one answer per line\n"
    "\n"
    "Every run writes its answers to <list file stem>_answers.txt beside the\n"
    "chronology files; given back on standard input in a folder holding the same\n"
    "list and data files (and with the same --graphs), that file repeats the run.\n"
    "\n"
    "Options:\n"
    "  --graphs=screen   the default: each graph in a window when DISPLAY is set\n"
    "                    (none drawn without it), each followed by the plot\n"
    "                    options menu, which saves it (s: PostScript; pdf, png, svg)\n"
    "  --graphs=none     no graph and no plot options menu: the shortest run\n"
    "  --graphs=pdf      every graph saved as <data file stem>_<graph>.pdf, without\n"
    "  --graphs=png      a window or a menu (the same with .png, .svg, .ps)\n"
    "  --graphs=svg\n"
    "  --graphs=ps\n"
    "  -h, --help        show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Environment:\n"
    "  SYLVANEX_THREADS=N   work on N threads (default: every processor); the\n"
    "                       results are the same on any number\n"
    "\n"
    "README.md at the top of the Sylvanex sources describes the questions, the\n"
    "files the program writes and its exit statuses.\n";

std::string boxLine(std::string_view text, std::size_t width) {
  std::string inner(width - 2, ' ');
  std::size_t start = (inner.size() - std::min(inner.size(), text.size())) / 2;
  inner.replace(start, std::min(inner.size(), text.size()), text.substr(0, inner.size()));
  return "*" + inner + "*";
}

void printBanner(Console& con) {
  const std::string indent(16, ' ');  // the box starts at column 17
  const std::size_t width = 35;
  const std::string tag = kVersionTag;
  con.put();
  con.put(indent + std::string(width, '*'));
  for (const char* text :
       {kVersionTag, "List File Version to", "Speed the Processing", "of Multiple Data Sets"}) {
    con.put(indent + boxLine(text, width));
  }
  con.put(indent + boxLine("Max Series: " + std::to_string(kMaxSeries), width));
  con.put(indent + boxLine("Max Years : " + std::to_string(kMaxYears), width));
  std::string last(width, '*');
  last.replace((width - tag.size()) / 2 - 1, tag.size() + 2, " " + tag + " ");
  con.put(indent + last);
}

void printWarning(Console& con) {
  const std::string stars(67, '*');
  con.put();
  con.say(stars);
  for (const char* text : {"*** WARNING: THERE IS NO GAP FILLING CAPACITY IN THIS PROGRAM.  ***",
                           "*** SO IF YOU HAVE GAPS INDICATED BY NEGATIVE VALUES (NO -9999) ***",
                           "*** RUN THE DATA THROUGH Morvek FIRST AND USE THE SAVE SERIES   ***",
                           "*** OPTION 18 AND THE TUCSON RWL FORMAT SAVE OPTION TO PROVIDE  ***",
                           "*** THE GAP-FILLED DATA FOR USING IN THIS PROGRAM. CLEVER, HUH? ***"}) {
    con.say(text);
  }
  con.say(stars);
}

// Asks for the list file until one can be opened; `name` is its name.
std::ifstream openListFile(Console& con, std::string& name) {
  for (;;) {
    std::string answer = con.ask("Signal Free list file name", 45);
    name = std::string(trim(answer.substr(0, 50)));
    std::ifstream list;
    if (!name.empty() && !isDirectory(name)) list.open(name);
    if (list.is_open()) {
      con.say("Signal Free list file opened: " + name);
      return list;
    }
    con.say("Signal Free list file not found: " + name);
  }
}

// Starts the answer file. An older file of that name is removed rather than
// rewritten in place: a run repeated from it (`sylvanex < site_answers.txt`)
// keeps reading the old file while the new one is written.
void startAnswerFile(Console& con, OutputFile& answers, const std::string& listName) {
  std::error_code ignored;
  const std::string name = answerFileName(listName);
  std::filesystem::remove(name, ignored);
  answers.open(name, FileMode::kRecord);
  con.recordAnswersTo(answers);
}

// Closes the answer file on the way out; a write error is added to `errors`.
void closeAnswerFile(Console& con, OutputFile& answers, std::string& errors) {
  con.stopRecording();
  try {
    answers.close();
  } catch (const FatalStop& stop) {
    for (const std::string& line : stop.lines())
      if (!line.empty()) errors += line + "\n";
  }
}

// How the graphs of a run are shown: the screen (windows with a display),
// none, or files of one format (the command line's --graphs).
struct GraphsChoice {
  GraphMode mode = GraphMode::kScreen;
  GraphFormat format = GraphFormat::kPostScript;
};

// The choice of an argument "--graphs=VALUE"; nothing for another argument
// or a value that is not one of the choices.
std::optional<GraphsChoice> graphsOption(std::string_view argument) {
  constexpr std::string_view kOption = "--graphs=";
  if (!argument.starts_with(kOption)) return std::nullopt;
  const std::string_view value = argument.substr(kOption.size());
  if (value == "screen") return GraphsChoice{GraphMode::kScreen};
  if (value == "none") return GraphsChoice{GraphMode::kNone};
  for (GraphFormat format :
       {GraphFormat::kPdf, GraphFormat::kPng, GraphFormat::kSvg, GraphFormat::kPostScript})
    if (value == formatInfo(format).name) return GraphsChoice{GraphMode::kFiles, format};
  return std::nullopt;
}

// The graph windows need a display that opens; a DISPLAY that names none is
// found here, before the first question, rather than at the first graph
// after the whole dialogue. False (and the message) when it does not open.
bool displayUsable(Console& con, const std::string& screenDevice) {
  if (screenDevice == kNullDevice) return true;
  const char* display = std::getenv("DISPLAY");
  if (displayOpens(display)) return true;
  con.put();
  con.say("The display \"" + std::string(display != nullptr ? display : "") +
          "\" (DISPLAY) cannot be opened, so no graph window can be shown.");
  con.say("Unset DISPLAY (or run with --graphs=none) for a run without windows.");
  return false;
}

// Longest list file read as UTF-16 (a list of 3001 names of 50 characters
// takes a fraction of it).
constexpr std::streamsize kMaxUtf16List = std::streamsize{1} << 24;

// A list saved as UTF-16 is read as the text it holds; one that cannot be
// decoded is refused once. True when `list` was such a list (and was run or
// refused).
bool runUtf16List(DriverContext& context, std::ifstream& list, const std::string& listName) {
  std::string head(256, '\0');
  list.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(list.gcount()));
  list.clear();
  list.seekg(0);
  const Utf16 order = utf16Of(head);
  if (order == Utf16::kNone) return false;
  std::string bytes(static_cast<std::size_t>(kMaxUtf16List) + 1, '\0');
  list.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(list.gcount()));
  const std::optional<std::string> text = bytes.size() > static_cast<std::size_t>(kMaxUtf16List)
                                              ? std::nullopt
                                              : utf16ToUtf8(bytes, order);
  Console& con = context.con;
  if (!text) {
    con.put();
    con.say("The list file " + listName + " is saved as UTF-16 but cannot be read as such:");
    con.say("save it as plain text or UTF-8.");
    context.runLog.refused(listName, "saved as UTF-16, but it cannot be read as such");
    return true;
  }
  con.say("NOTE: the list file " + listName + " is saved as UTF-16; it is read as such.");
  context.runLog.note(listName + " is saved as UTF-16; it is read as such.");
  std::istringstream decoded(*text);
  runListFile(context, decoded, listName);
  return true;
}

// Runs the list file, or the data file named in its place as a list of that
// one file.
void runNamedFile(DriverContext& context, std::ifstream& list, const std::string& listName) {
  if (runUtf16List(context, list, listName)) return;
  const int format = dataFileFormat(listName);
  if (format == 0) {
    runListFile(context, list, listName);
    return;
  }
  context.con.say(listName + " is a data file (" + formatName(format) +
                  "), not a list of data files:");
  if (format <= 2)
    context.con.say("it is run as a list that names this one file.");
  else
    context.con.say("it is run as a list that names this one file; choose " +
                    std::to_string(format) + ", " + formatName(format) +
                    ", at the input format menu.");
  std::istringstream one(listName + "\n");
  runListFile(context, one, listName);
}

int runDialogue(std::istream& in, std::ostream& out, int terminal, const GraphsChoice& graphs) {
  // The threads of the run: started for the dialogue only, not for --help.
  // Every data set's run installs them for itself.
  ThreadPool pool(threadsFromEnvironment());
  OutputFile answers;  // declared first: the console writes to it to the end
  Console con(in, out);
  con.setTerminal(terminal);
  RunWideFiles runFiles;
  RunLog runLog;
  try {
    printBanner(con);
    printWarning(con);
    const std::string screenDevice =
        graphs.mode == GraphMode::kScreen ? chooseScreenDevice() : std::string(kNullDevice);
    if (!displayUsable(con, screenDevice)) return static_cast<int>(ExitStatus::kDataError);
    std::string listName;
    std::ifstream list = openListFile(con, listName);
    startAnswerFile(con, answers, listName);
    runLog.start(listName);
    PlplotCanvas canvas;
    PlotContext plots{canvas, con, screenDevice};
    plots.mode = graphs.mode;
    plots.fileFormat = graphs.format;
    DriverContext context{con, runFiles, plots, &pool, {}, 0, 0, {}, {}, runLog};
    try {
      runNamedFile(context, list, listName);
    } catch (const ComputeError& error) {
      throw consoleStop(error);  // worded as the console words every stop
    }
    // A run in which no data set was processed (each was skipped, or the
    // list names none) has no results: it ends with a data error.
    const bool anyProcessed = runLog.close(con);
    if (anyProcessed) con.say("Normal termination of program Sylvanex_" + std::string(kVersionTag));
    con.put();
    std::string errors;
    runFiles.closeAll(&errors);
    const auto status =
        anyProcessed && errors.empty() ? ExitStatus::kNormal : ExitStatus::kDataError;
    if (!errors.empty()) {
      runLog.stopped({errors}, static_cast<int>(status));
      closeAnswerFile(con, answers, errors);
      con.write(errors);
      return static_cast<int>(status);
    }
    con.pause(" Hit RETURN to Quit");
    closeAnswerFile(con, answers, errors);
    const auto end = errors.empty() ? status : ExitStatus::kDataError;
    runLog.end(anyProcessed ? "the end of the list file" : "no data set was processed",
               static_cast<int>(end));
    if (!errors.empty()) con.write(errors);
    return static_cast<int>(end);
  } catch (const FatalStop& stop) {
    for (const std::string& line : stop.lines()) con.put(line);
    std::string errors;
    runFiles.closeAll(&errors);
    if (!errors.empty()) con.write(errors);
    try {
      runLog.stopped(stop.lines(), static_cast<int>(stop.status()));
    } catch (const FatalStop&) {
      // the run log shares the fate of the folder the console has spoken of
    }
    if (!stop.pauseText().empty()) {
      try {
        con.pause(stop.pauseText());
      } catch (const FatalStop& late) {  // the answer file could not take the line
        for (const std::string& line : late.lines()) con.put(line);
      }
    }
    errors.clear();
    closeAnswerFile(con, answers, errors);
    if (!errors.empty()) con.write(errors);
    con.out().flush();
    return static_cast<int>(stop.status());
  }
}

}  // namespace

std::string answerFileName(std::string_view listFile) {
  std::string name = std::filesystem::path(std::string(trim(listFile))).filename().string();
  return name.substr(0, name.find('.')) + "_answers.txt";
}

int runProgram(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err, int terminal) {
  if (args.empty()) return runDialogue(in, out, terminal, {});
  if (args.size() == 1) {
    if (const std::optional<GraphsChoice> graphs = graphsOption(args.front()))
      return runDialogue(in, out, terminal, *graphs);
  }
  auto known = [](const std::string& a) {
    return a == "--help" || a == "-h" || a == "--version" || graphsOption(a).has_value();
  };
  if (args.size() == 1 && known(args.front())) {
    if (args.front() == "--version")
      out << "Sylvanex " << SYLVANEX_VERSION << " (" << kVersionTag << ")\n";
    else
      out << kUsage;
    return static_cast<int>(ExitStatus::kNormal);
  }
  const auto unknown = std::find_if_not(args.begin(), args.end(), known);
  if (unknown != args.end() && unknown->starts_with("--graphs"))
    err << "sylvanex: \"" << *unknown
        << "\": --graphs takes one of screen, none, pdf, png, svg, ps\n\n";
  else if (unknown != args.end())
    err << "sylvanex: unknown argument \"" << *unknown
        << "\" (the program reads its answers from standard input)\n\n";
  else
    err << "sylvanex: one option at a time\n\n";
  err << kUsage;
  return static_cast<int>(ExitStatus::kUsage);
}

}  // namespace sylvanex
