#include "driver/program.h"

#include <fstream>
#include <string>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fixedfmt.h"
#include "common/text.h"
#include "driver/context.h"
#include "driver/listloop.h"
#include "plot/plplot_canvas.h"

namespace sylvanex {

namespace {

// Longest data file name of a list line.
constexpr std::size_t kMaxDataFileName = 50;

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

// Asks for the list file until one can be opened.
std::ifstream openListFile(Console& con) {
  for (;;) {
    std::string answer = con.ask("Signal Free list file name", 45);
    std::string name(trim(answer.substr(0, 50)));
    std::ifstream list;
    if (!name.empty() && !isDirectory(name)) list.open(name);
    if (list.is_open()) {
      con.say("Signal Free list file opened: " + name);
      return list;
    }
    con.say("Signal Free list file not found: " + name);
  }
}

}  // namespace

int runProgram(std::istream& in, std::ostream& out) {
  Console con(in, out);
  RunWideFiles runFiles;
  try {
    printBanner(con);
    printWarning(con);
    runFiles.open();
    std::ifstream list = openListFile(con);
    PlplotCanvas canvas;
    PlotContext plots{canvas, con, chooseScreenDevice()};
    DriverContext context{con, runFiles, plots, {}, {}, 0, 0, {}};
    std::string line;
    while (std::getline(list, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A line names one data file in at most 50 characters. Blank lines
      // (such as an empty last line) name nothing and are passed over; a
      // longer name is not cut to a name that may not exist: its data set is
      // skipped with a message, before any of its files is made.
      const std::string dfile(trim(line));
      if (dfile.empty()) continue;
      if (dfile.size() > kMaxDataFileName) {
        ++context.nset;
        con.put();
        con.say("Data set number " + fmtI(context.nset, 3) + " skipped: its name is longer than " +
                std::to_string(kMaxDataFileName) + " characters (" + std::to_string(dfile.size()) +
                "):");
        con.say(dfile);
        continue;
      }
      processDataSet(context, dfile);
    }
    con.say("Normal termination of program Sylvanex_" + std::string(kVersionTag));
    con.put();
    std::string errors;
    runFiles.closeAll(&errors);
    if (!errors.empty()) {
      con.write(errors);
      return static_cast<int>(ExitStatus::kDataError);
    }
    con.pause(" Hit RETURN to Quit");
    return static_cast<int>(ExitStatus::kNormal);
  } catch (const FatalStop& stop) {
    for (const std::string& line : stop.lines()) con.put(line);
    std::string errors;
    runFiles.closeAll(&errors);
    if (!errors.empty()) con.write(errors);
    if (!stop.pauseText().empty()) con.pause(stop.pauseText());
    con.out().flush();
    return static_cast<int>(stop.status());
  }
}

}  // namespace sylvanex
