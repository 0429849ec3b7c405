#include "plot/protocol.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>

#include "common/fixedfmt.h"
#include "common/text.h"
#include "common/textfile.h"

namespace sylvanex {

namespace {

constexpr int kTitleWidth = 60;

// Why PLplot would not be able to open `fileName` for writing (errno), or
// 0. PLplot itself retries a file it cannot open and then ends the process,
// so a save into a folder that does not exist or cannot be written is
// refused beforehand.
int cannotWrite(const std::string& fileName) {
  errno = 0;
  if (::access(fileName.c_str(), F_OK) == 0)
    return ::access(fileName.c_str(), W_OK) == 0 ? 0 : errno;
  std::filesystem::path dir = std::filesystem::path(fileName).parent_path();
  if (dir.empty()) dir = ".";
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool portable(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// The format a menu answer saves in: "s" (its first character) PostScript,
// the format's name typed in full ("pdf", "PNG", ...) that format.
// ("svg" begins with "s" too; "ps" is not offered, it went on before.)
std::optional<GraphFormat> savedFormat(std::string_view answer) {
  const std::optional<GraphFormat> named = graphFormatNamed(trimRight(answer));
  if (named && *named != GraphFormat::kPostScript) return named;
  const char first = Console::first(answer);
  if (first == 's' || first == 'S') return GraphFormat::kPostScript;
  return std::nullopt;
}

}  // namespace

std::string portableFileName(std::string_view text) {
  std::string name;
  std::copy_if(text.begin(), text.end(), std::back_inserter(name), portable);
  return name;
}

std::string unsavedFileName(const std::set<std::string>& saved, std::string_view base) {
  std::string wanted(base);
  for (int k = 2; saved.contains(wanted); ++k) wanted = std::string(base) + "_" + std::to_string(k);
  return wanted;
}

std::string titleFileBase(std::string_view title) {
  // Blanks are left out as they always were (stringclean); the other
  // characters that do not travel well in a file name ("&", ",", ":", "=")
  // go too.
  const std::string name = portableFileName(fmtText(title, kTitleWidth));
  return name.empty() ? "graph" : name;
}

std::string graphFileBase(const PlotContext& ctx, std::string_view file) {
  if (ctx.fileStem.empty()) return std::string(file);
  const std::filesystem::path stem(ctx.fileStem);
  const std::string last = portableFileName(stem.filename().string());
  return (stem.parent_path() / (last + "_" + std::string(file))).string();
}

std::string titled(const PlotContext& ctx, std::string_view title) {
  if (ctx.dataSet.empty()) return std::string(title);
  return std::filesystem::path(ctx.dataSet).filename().string() + ": " + std::string(title);
}

std::string measurementsLabel(bool powerTransformed, bool dividedByMean) {
  if (dividedByMean && powerTransformed) return "Ring width / series mean, power-transformed";
  if (dividedByMean) return "Ring width / series mean";
  if (powerTransformed) return "Ring width (mm), power-transformed";
  return "Ring width (mm)";
}

std::vector<std::string> noDisplayNote(const char* display) {
  return {display == nullptr || display[0] == '\0'
              ? "No display (DISPLAY is not set): graphs are not shown."
              : "No window device of the plot library is installed: graphs are not shown.",
          "To keep a graph, type pdf, png, svg or s (PostScript) at its menu;",
          "to save every graph, run the program with --graphs=pdf."};
}

PlotSession::PlotSession(PlotContext& ctx, PlotMenu menu, GraphId id)
    : ctx_(ctx), menu_(menu), id_(std::move(id)), device_(ctx.screenDevice) {
  // Saved without a window: the first and only pass goes into the file.
  if (ctx_.mode == GraphMode::kFiles) selectFile(ctx_.fileFormat);
}

bool PlotSession::selectFile(GraphFormat format) {
  const std::string base =
      base_.empty() ? unsavedFileName(ctx_.savedFiles, graphFileBase(ctx_, id_.file)) : base_;
  const std::vector<std::string> files = graphFileNames(base, format, id_.pages);
  if (const int error = cannotWrite(files.front()); error != 0) {
    Console& con = ctx_.con;
    con.say("Cannot write the " + std::string(formatInfo(format).label) + " file " + files.front() +
            " (" + std::strerror(error) + "): the graph is not saved.");
    con.say(writeAdvice(error));
    return false;
  }
  base_ = base;
  savedAs_ = files;
  ctx_.savedFiles.insert(base);
  device_ = formatInfo(format).device;
  selectDevice_ = false;
  selectGraphFile(ctx_.canvas, format, base, id_.pages);
  return true;
}

void PlotSession::beginPass() {
  Canvas& c = ctx_.canvas;
  if (selectDevice_ && device_ == kNullDevice && ctx_.mode == GraphMode::kScreen &&
      !ctx_.toldNoDisplay) {
    ctx_.toldNoDisplay = true;
    ctx_.con.put();
    for (const std::string& line : noDisplayNote(std::getenv("DISPLAY"))) ctx_.con.say(line);
  }
  if (selectDevice_) {
    c.plsdev(device_);
    if (device_ != kNullDevice) c.plwindow("Sylvanex: " + titled(ctx_, id_.name));
  }
  c.plscol0(kWhite, 255, 255, 255);
  c.plscol0(kBlack, 0, 0, 0);
  c.plscolbg(255, 255, 255);
  c.plinit();
}

void PlotSession::endPass() {
  Console& con = ctx_.con;
  const bool toFile = !selectDevice_;
  const bool inWindow = !toFile && device_ != kNullDevice;
  if (inWindow) {
    con.say(kWindowHint);
    if (id_.pages > 1)
      con.say("This graph has " + std::to_string(id_.pages) +
              " pages: press RETURN in the window after each.");
    con.out().flush();
  }
  ctx_.canvas.plend();
  if (inWindow && con.discardTypeAhead())
    con.say("What was typed in this terminal while the graph was shown has been ignored.");
  if (toFile)
    for (const std::string& file : savedAs_) con.say("Graph saved as " + file);
  device_ = ctx_.screenDevice;
  selectDevice_ = true;
}

bool PlotSession::askAgain() {
  if (ctx_.mode == GraphMode::kFiles || menu_ == PlotMenu::kNone) return false;
  Console& con = ctx_.con;
  for (;;) {
    con.put();
    con.say("Graph: " + titled(ctx_, id_.name));
    con.say("|************* plot options menu ***************|");
    con.say("|-----------------------------------------------|");
    if (menu_ == PlotMenu::kWithNoMore)
      con.say("| [s]ave  [c]ontinue  [r]eplot  [n]o more plots |");
    else
      con.say("|       [s]ave   <[c]ontinue>   [r]eplot        |");
    con.say("|  [s]ave is PostScript; or type pdf, png, svg  |");
    con.say("|_______________________________________________|");
    con.put();
    con.write(" enter option number > ");
    const std::string answer = con.readLine("plot options menu");

    if (const std::optional<GraphFormat> format = savedFormat(answer)) {
      if (!selectFile(*format)) continue;  // the menu again
      return true;
    }
    switch (Console::first(answer)) {
      case 'r':
      case 'R':
        selectDevice_ = true;
        return true;
      case 'n':
      case 'N':
        // offered by plt3 only; elsewhere it continues like any other answer
        if (menu_ == PlotMenu::kWithNoMore) outcome_ = PlotOutcome::kNoMorePlots;
        return false;
      default:
        return false;
    }
  }
}

}  // namespace sylvanex
