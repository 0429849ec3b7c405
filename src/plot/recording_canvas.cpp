/*
 * Records each Canvas call as a CanvasCall holding its operation's name, numbers, texts and
 * points. Every call goes into one list for the whole run, and calls between plinit and plend also
 * go into the current RecordedPass. plsdev, plsfnam, plsfam, plsori and plspage keep their values
 * so that plinit can stamp the new pass with the device, file name, family flag, orientation and
 * page size it opens with. plend then forgets those values, so each pass has to set them again.
 * str and trace turn calls into one line of text each, and find picks a pass's calls by name.
 */
#include "plot/recording_canvas.h"

#include <cstdio>

namespace sylvanex {

namespace {

// "%g" keeps at most six significant digits, so 0.5 gives "0.5" and 1234567 gives "1.23457e+06",
// which keeps traces short and stable to compare.
std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// A call with its name and any numbers and texts; its x and y stay empty.
CanvasCall call(std::string op, std::vector<double> numbers = {},
                std::vector<std::string> texts = {}) {
  CanvasCall c;
  c.op = std::move(op);
  c.numbers = std::move(numbers);
  c.texts = std::move(texts);
  return c;
}

// The points are copied into the call, so the record still holds them after the caller's spans go
// away.
CanvasCall withPoints(std::string op, std::span<const float> x, std::span<const float> y) {
  CanvasCall c = call(std::move(op));
  c.x.assign(x.begin(), x.end());
  c.y.assign(y.begin(), y.end());
  return c;
}

}  // namespace

std::string CanvasCall::str() const {
  std::string s = op;
  auto quoted = [&s](const std::string& t) { s.append(" \"").append(t).append("\""); };
  auto numeric = [&s](double v) { s.append(" ").append(number(v)); };
  // A line or fill is traced only by its point count, for example "plline 3" for three points; its
  // coordinates are not in the text.
  if (op == "plline" || op == "plfill") return s.append(" ").append(std::to_string(x.size()));
  // at() throws std::out_of_range when fewer than two texts are present; plmtex below always
  // records both the side and the text.
  if (op == "plmtex") {
    // side first, then the three numbers, then the text
    quoted(texts.at(0));
    for (double v : numbers) numeric(v);
    quoted(texts.at(1));
    return s;
  }
  for (double v : numbers) numeric(v);
  for (const std::string& t : texts) quoted(t);
  return s;
}

std::vector<const CanvasCall*> RecordedPass::find(std::string_view op) const {
  std::vector<const CanvasCall*> found;
  for (const CanvasCall& c : calls)
    if (c.op == op) found.push_back(&c);
  return found;
}

std::vector<std::string> RecordedPass::trace() const {
  std::vector<std::string> lines;
  for (const CanvasCall& c : calls) lines.push_back(c.str());
  return lines;
}

// The call is copied into the open pass before it is moved into the full list, because both lists
// keep it. Outside a pass, such as plsdev, plwindow and the colours set before plinit, a call goes
// only into calls_.
void RecordingCanvas::record(CanvasCall c) {
  if (open_) passes_.back().calls.push_back(c);
  calls_.push_back(std::move(c));
}

void RecordingCanvas::plsdev(std::string_view device) {
  device_ = device;
  record(call("plsdev", {}, {std::string(device)}));
}

void RecordingCanvas::plsfnam(std::string_view fileName) {
  fileName_ = fileName;
  record(call("plsfnam", {}, {std::string(fileName)}));
}

void RecordingCanvas::plsfam(bool onePerPage) {
  family_ = onePerPage;
  record(call("plsfam", {onePerPage ? 1.0 : 0.0}));
}

void RecordingCanvas::plsori(int orientation) {
  orientation_ = orientation;
  record(call("plsori", {double(orientation)}));
}

void RecordingCanvas::plspage(int width, int height) {
  pageWidth_ = width;
  pageHeight_ = height;
  record(call("plspage", {double(width), double(height)}));
}

void RecordingCanvas::plwindow(std::string_view title) {
  record(call("plwindow", {}, {std::string(title)}));
}

void RecordingCanvas::plscol0(int index, int red, int green, int blue) {
  record(call("plscol0", {double(index), double(red), double(green), double(blue)}));
}

void RecordingCanvas::plscolbg(int red, int green, int blue) {
  record(call("plscolbg", {double(red), double(green), double(blue)}));
}

// The pass is pushed and opened before plinit is recorded, so plinit is the first call of its
// pass. The device and page settings made before it appear only in calls_.
void RecordingCanvas::plinit() {
  passes_.push_back(
      RecordedPass{device_, fileName_, family_, orientation_, pageWidth_, pageHeight_, {}});
  open_ = true;
  record(call("plinit"));
}

void RecordingCanvas::plssub(int columns, int rows) {
  record(call("plssub", {double(columns), double(rows)}));
}

void RecordingCanvas::plcol0(int index) {
  record(call("plcol0", {double(index)}));
}

void RecordingCanvas::plwid(int width) {
  record(call("plwid", {double(width)}));
}

void RecordingCanvas::pllsty(int style) {
  record(call("pllsty", {double(style)}));
}

void RecordingCanvas::plfont(int font) {
  record(call("plfont", {double(font)}));
}

void RecordingCanvas::plenv(double xmin, double xmax, double ymin, double ymax, int just,
                            int axis) {
  record(call("plenv", {xmin, xmax, ymin, ymax, double(just), double(axis)}));
}

void RecordingCanvas::pllab(std::string_view xLabel, std::string_view yLabel,
                            std::string_view topLabel) {
  record(call("pllab", {}, {std::string(xLabel), std::string(yLabel), std::string(topLabel)}));
}

void RecordingCanvas::pladv(int page) {
  record(call("pladv", {double(page)}));
}

void RecordingCanvas::plvpor(double xmin, double xmax, double ymin, double ymax) {
  record(call("plvpor", {xmin, xmax, ymin, ymax}));
}

void RecordingCanvas::plwind(double xmin, double xmax, double ymin, double ymax) {
  record(call("plwind", {xmin, xmax, ymin, ymax}));
}

void RecordingCanvas::plbox(std::string_view xOptions, double xTick, int xSubticks,
                            std::string_view yOptions, double yTick, int ySubticks) {
  record(call("plbox", {xTick, double(xSubticks), yTick, double(ySubticks)},
              {std::string(xOptions), std::string(yOptions)}));
}

void RecordingCanvas::plschr(double scale) {
  record(call("plschr", {scale}));
}

void RecordingCanvas::plfill(std::span<const float> x, std::span<const float> y) {
  record(withPoints("plfill", x, y));
}

void RecordingCanvas::plline(std::span<const float> x, std::span<const float> y) {
  record(withPoints("plline", x, y));
}

void RecordingCanvas::plmtex(std::string_view side, double displacement, double position,
                             double justification, std::string_view text) {
  record(call("plmtex", {displacement, position, justification},
              {std::string(side), std::string(text)}));
}

// plend is recorded while open_ is still true, so it is the last call of its pass. The reset that
// follows means a pass opened without a new plsdev has an empty device and a zero page size.
void RecordingCanvas::plend() {
  record(call("plend"));
  open_ = false;
  device_.clear();
  fileName_.clear();
  family_ = false;
  orientation_ = 0;
  pageWidth_ = pageHeight_ = 0;
}

std::vector<std::string> RecordingCanvas::trace() const {
  std::vector<std::string> lines;
  for (const CanvasCall& c : calls_) lines.push_back(c.str());
  return lines;
}

// Brings the recorder back to the state of a new one: no calls, no passes, no open pass and no
// remembered settings.
void RecordingCanvas::clear() {
  calls_.clear();
  passes_.clear();
  device_.clear();
  fileName_.clear();
  family_ = false;
  orientation_ = 0;
  pageWidth_ = pageHeight_ = 0;
  open_ = false;
}

}  // namespace sylvanex
