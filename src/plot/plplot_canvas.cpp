#include "plot/plplot_canvas.h"

#include <plplot/plplot.h>

// plplot.h maps the short names to the c_ functions with macros; the member
// functions keep the short names and call the c_ functions themselves.
#undef plsdev
#undef plsfnam
#undef plsori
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

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/fatal.h"

namespace sylvanex {

namespace {

// PLplot ends the process when it cannot go on, and Xlib does when the
// connection to the display breaks, unless the handlers they call never
// return. Ours jump back to the PLplot call in progress (PlplotCanvas::guarded),
// which turns the failure into the program's ordinary stop. The handlers take
// no argument of ours, so what they need is kept here, for the one PLplot
// stream of the process.
std::jmp_buf* resumePoint = nullptr;  // the call in progress; null between calls
std::string failure;                  // what went wrong, for the message

constexpr const char* kDisplayLost = "the connection to the display was lost";

int plplotGivesUp(const char* message) {
  failure = message != nullptr ? message : "";
  while (!failure.empty() && std::isspace(static_cast<unsigned char>(failure.back())))
    failure.pop_back();
  if (resumePoint != nullptr) std::longjmp(*resumePoint, 1);
  return 1;  // not inside a call of ours: PLplot ends the process as it would
}

int displayLost(void* /*display*/) {
  failure = kDisplayLost;
  if (resumePoint != nullptr) std::longjmp(*resumePoint, 1);
  return 0;  // Xlib ends the process
}

// Sets displayLost as Xlib's handler of a broken connection. Xlib is loaded
// with PLplot's window driver, so it is looked up in the process rather than
// linked: a build without X needs nothing of it.
void watchDisplay() {
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (void* set = ::dlsym(x11, "XSetIOErrorHandler"))
    reinterpret_cast<SetHandler>(set)(&displayLost);
  ::dlclose(x11);  // the driver keeps the library loaded
}

bool isPostScript(const std::string& device) {
  return device == "ps" || device == "psc";
}

bool isWindow(const std::string& device) {
  return !device.empty() && !isPostScript(device) && device != "null";
}

// PLplot writes a saved graph beside its file (name + ".part"). This removes
// the "%%CreationDate:" comment from its head and renames it to the file,
// only when it is complete (it ends with "%%EOF"): a failed write (a full
// disk) leaves nothing under the file's name, and the run stops naming it.
void finishSavedGraph(const std::string& fileName) {
  const std::string part = fileName + ".part";
  std::string text;
  {
    std::ifstream in(part, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto fail = [&] {
    std::remove(part.c_str());
    throw FatalStop({"", " Error writing output file: " + fileName}, ExitStatus::kDataError);
  };
  if (text.find("%%EOF") == std::string::npos) fail();
  const std::size_t header = text.find("%%EndComments");
  const std::size_t at = text.find("\n%%CreationDate:");
  if (at != std::string::npos && header != std::string::npos && at < header) {
    const std::size_t end = text.find('\n', at + 1);
    text.erase(at, end - at);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail();
  }
  if (std::rename(part.c_str(), fileName.c_str()) != 0) fail();
}

}  // namespace

std::string plplotText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    if (c == '#') escaped += '#';
  }
  return escaped;
}

PlplotCanvas::PlplotCanvas() {
  ::plsexit(&plplotGivesUp);
}

template <class Call>
void PlplotCanvas::guarded(Call call) {
  // Nothing with a destructor may live between here and the handler's jump:
  // callers prepare their texts before they pass them in.
  std::jmp_buf resume;
  resumePoint = &resume;
  if (setjmp(resume) == 0) {
    call();
    resumePoint = nullptr;
    return;
  }
  resumePoint = nullptr;
  const std::string what = failure == kDisplayLost
                               ? std::string(kDisplayLost) + " while a graph was shown"
                               : "the plot library stopped: " + failure;
  throw FatalStop({"", " Graphs cannot go on: " + what + ".",
                   " The run stops here; the files written so far are kept."},
                  ExitStatus::kDataError);
}

void PlplotCanvas::plsdev(std::string_view device) {
  device_ = device;
  const char* name = device_.c_str();
  guarded([name] { ::c_plsdev(name); });
}

void PlplotCanvas::plsfnam(std::string_view fileName) {
  fileName_ = fileName;
  const std::string written = fileName_ + ".part";  // renamed by plend when complete
  const char* name = written.c_str();
  guarded([name] { ::c_plsfnam(name); });
}

void PlplotCanvas::plsori(int orientation) {
  guarded([orientation] { ::c_plsori(orientation); });
}

void PlplotCanvas::plscol0(int index, int red, int green, int blue) {
  guarded([=] { ::c_plscol0(index, red, green, blue); });
}

void PlplotCanvas::plscolbg(int red, int green, int blue) {
  guarded([=] { ::c_plscolbg(red, green, blue); });
}

void PlplotCanvas::plinit() {
  guarded([] { ::c_plinit(); });
  if (isWindow(device_)) watchDisplay();
}

void PlplotCanvas::plssub(int columns, int rows) {
  guarded([=] { ::c_plssub(columns, rows); });
}

void PlplotCanvas::plcol0(int index) {
  guarded([=] { ::c_plcol0(index); });
}

void PlplotCanvas::plwid(int width) {
  guarded([=] { ::c_plwidth(static_cast<PLFLT>(width)); });
}

void PlplotCanvas::pllsty(int style) {
  guarded([=] { ::c_pllsty(style); });
}

void PlplotCanvas::plfont(int font) {
  guarded([=] { ::c_plfont(font); });
}

void PlplotCanvas::plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  guarded([=] { ::c_plenv(xmin, xmax, ymin, ymax, just, axis); });
}

void PlplotCanvas::pllab(std::string_view xLabel, std::string_view yLabel,
                         std::string_view topLabel) {
  const std::string x = plplotText(xLabel), y = plplotText(yLabel), top = plplotText(topLabel);
  const char* texts[3] = {x.c_str(), y.c_str(), top.c_str()};
  guarded([&texts] { ::c_pllab(texts[0], texts[1], texts[2]); });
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
  const double* px = x_.data();
  const double* py = y_.data();
  guarded([=] { ::c_plline(static_cast<PLINT>(n), px, py); });
}

void PlplotCanvas::plmtex(std::string_view side, double displacement, double position,
                          double justification, std::string_view text) {
  const std::string where(side), what = plplotText(text);
  const char* texts[2] = {where.c_str(), what.c_str()};
  guarded([&texts, displacement, position, justification] {
    ::c_plmtex(texts[0], displacement, position, justification, texts[1]);
  });
}

void PlplotCanvas::plend() {
  guarded([] { ::c_plend(); });
  const std::string device = std::exchange(device_, {});
  const std::string file = std::exchange(fileName_, {});
  if (isPostScript(device) && !file.empty()) finishSavedGraph(file);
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
