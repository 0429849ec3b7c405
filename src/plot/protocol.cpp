#include "plot/protocol.h"

#include <unistd.h>

#include <filesystem>

#include "common/fixedfmt.h"
#include "common/text.h"

namespace sylvanex {

namespace {

constexpr int kTitleWidth = 60;

// Whether PLplot will be able to open `fileName` for writing. PLplot itself
// retries a file it cannot open and then ends the process, so a save into a
// directory that does not exist or cannot be written is refused beforehand.
bool canWrite(const std::string& fileName) {
  if (::access(fileName.c_str(), F_OK) == 0) return ::access(fileName.c_str(), W_OK) == 0;
  std::filesystem::path dir = std::filesystem::path(fileName).parent_path();
  if (dir.empty()) dir = ".";
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string unsavedFileName(const std::set<std::string>& saved, std::string_view name) {
  std::string wanted(name);
  if (!saved.contains(wanted)) return wanted;
  const bool ps = name.ends_with(".ps");
  const std::string_view stem = ps ? name.substr(0, name.size() - 3) : name;
  for (int k = 2;; ++k) {
    wanted = std::string(stem) + "_" + std::to_string(k) + (ps ? ".ps" : "");
    if (!saved.contains(wanted)) return wanted;
  }
}

std::string titleFileName(std::string_view title) {
  // The field gets one blank more than the title, because stringclean never
  // replaces its last character.
  std::string field = fmtText(title, kTitleWidth) + ' ';
  stringclean(field, kTitleWidth + 1);
  return std::string(trimRight(field)) + ".ps";
}

PlotSession::PlotSession(PlotContext& ctx, PlotMenu menu, std::string_view fileName)
    : ctx_(ctx), menu_(menu), fileName_(fileName), device_(ctx.screenDevice) {}

void PlotSession::beginPass() {
  Canvas& c = ctx_.canvas;
  if (selectDevice_) c.plsdev(device_);
  c.plscol0(kWhite, 255, 255, 255);
  c.plscol0(kBlack, 0, 0, 0);
  c.plscolbg(255, 255, 255);
  c.plinit();
}

void PlotSession::endPass() {
  Console& con = ctx_.con;
  const bool toFile = device_ == kPostScriptDevice;
  const bool inWindow = !toFile && device_ != kNullDevice;
  if (inWindow) {
    con.say(kWindowHint);
    con.out().flush();
  }
  ctx_.canvas.plend();
  if (inWindow && con.discardTypeAhead())
    con.say("What was typed in this terminal while the graph was shown has been ignored.");
  if (toFile) con.say("Graph saved as " + savedAs_);
  device_ = ctx_.screenDevice;
}

bool PlotSession::askAgain() {
  if (menu_ == PlotMenu::kNone) return false;
  Console& con = ctx_.con;
  for (;;) {
    con.put();
    con.say("|************* plot options menu ***************|");
    con.say("|-----------------------------------------------|");
    if (menu_ == PlotMenu::kWithNoMore)
      con.say("| [s]ave  [c]ontinue  [r]eplot  [n]o more plots |");
    else
      con.say("|       [s]ave   <[c]ontinue>   [r]eplot        |");
    con.say("|_______________________________________________|");
    con.put();
    con.write(" enter option number > ");
    const char answer = Console::first(con.readLine("plot options menu"));

    switch (answer) {
      case 's':
      case 'S': {
        const std::string fileName =
            savedAs_.empty() ? unsavedFileName(ctx_.savedFiles, fileName_) : savedAs_;
        if (!canWrite(fileName)) {
          con.say("Cannot write the PostScript file " + fileName + "; the graph is not saved.");
          continue;  // the menu again
        }
        savedAs_ = fileName;
        ctx_.savedFiles.insert(fileName);
        device_ = kPostScriptDevice;
        selectDevice_ = false;
        ctx_.canvas.plsdev(kPostScriptDevice);
        ctx_.canvas.plsfnam(fileName);
        ctx_.canvas.plsori(1);  // upright on the page
        return true;
      }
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
