#include "plot/plplot_canvas.h"

#include <plplot/plplot.h>

// plplot.h maps the short names to the c_ functions with macros; the member
// functions keep the short names and call the c_ functions themselves.
#undef plsdev
#undef plsfnam
#undef plscol0
#undef plscolbg
#undef plinit
#undef plssub
#undef plcol0
#undef pllsty
#undef plfont
#undef plenv
#undef pllab
#undef plline
#undef plmtex
#undef plend

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sylvanex {

namespace {

// PLplot wants NUL-terminated texts.
std::string cText(std::string_view text) {
  return std::string(text);
}

}  // namespace

void PlplotCanvas::plsdev(std::string_view device) {
  ::c_plsdev(cText(device).c_str());
}

void PlplotCanvas::plsfnam(std::string_view fileName) {
  ::c_plsfnam(cText(fileName).c_str());
}

void PlplotCanvas::plscol0(int index, int red, int green, int blue) {
  ::c_plscol0(index, red, green, blue);
}

void PlplotCanvas::plscolbg(int red, int green, int blue) {
  ::c_plscolbg(red, green, blue);
}

void PlplotCanvas::plinit() {
  ::c_plinit();
}

void PlplotCanvas::plssub(int columns, int rows) {
  ::c_plssub(columns, rows);
}

void PlplotCanvas::plcol0(int index) {
  ::c_plcol0(index);
}

void PlplotCanvas::plwid(int width) {
  ::c_plwidth(static_cast<PLFLT>(width));
}

void PlplotCanvas::pllsty(int style) {
  ::c_pllsty(style);
}

void PlplotCanvas::plfont(int font) {
  ::c_plfont(font);
}

void PlplotCanvas::plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  ::c_plenv(xmin, xmax, ymin, ymax, just, axis);
}

void PlplotCanvas::pllab(std::string_view xLabel, std::string_view yLabel,
                         std::string_view topLabel) {
  ::c_pllab(cText(xLabel).c_str(), cText(yLabel).c_str(), cText(topLabel).c_str());
}

void PlplotCanvas::plline(std::span<const float> x, std::span<const float> y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  if (x_.size() < n) {
    x_.resize(n);
    y_.resize(n);
  }
  std::copy_n(x.begin(), n, x_.begin());
  std::copy_n(y.begin(), n, y_.begin());
  ::c_plline(static_cast<PLINT>(n), x_.data(), y_.data());
}

void PlplotCanvas::plmtex(std::string_view side, double displacement, double position,
                          double justification, std::string_view text) {
  ::c_plmtex(cText(side).c_str(), displacement, position, justification, cText(text).c_str());
}

void PlplotCanvas::plend() {
  ::c_plend();
}

std::vector<std::string> plplotDevices() {
  // plgDevs fills arrays the caller provides; *count is their capacity on entry.
  constexpr int kCapacity = 128;
  std::array<const char*, kCapacity> menu{};
  std::array<const char*, kCapacity> names{};
  const char** menuPtr = menu.data();
  const char** namePtr = names.data();
  int count = kCapacity;
  ::plgDevs(&menuPtr, &namePtr, &count);
  std::vector<std::string> devices;
  for (int i = 0; i < count; ++i)
    if (names[static_cast<std::size_t>(i)] != nullptr)
      devices.emplace_back(names[static_cast<std::size_t>(i)]);
  return devices;
}

std::string screenDeviceFor(const char* display, const std::vector<std::string>& devices) {
  if (display != nullptr && display[0] != '\0') {
    for (const char* window : {"xcairo", "qtwidget", "xwin"})
      if (std::find(devices.begin(), devices.end(), window) != devices.end()) return window;
  }
  return "null";
}

std::string chooseScreenDevice() {
  return screenDeviceFor(std::getenv("DISPLAY"), plplotDevices());
}

}  // namespace sylvanex
