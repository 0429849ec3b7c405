#include "plot/plplot_canvas.h"

#include <cairo.h>
#include <plplot/plplot.h>

// plplot.h maps the short names to the c_ functions with macros; the member
// functions keep the short names and call the c_ functions themselves.
#undef plsdev
#undef plsfnam
#undef plsfam
#undef plsori
#undef plspage
#undef pladv
#undef plvpor
#undef plwind
#undef plbox
#undef plschr
#undef plfill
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
#undef pl_cmd

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "common/textfile.h"
#include "plot/graphfile.h"
#include "plot/pngencode.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of a sanitizer build: what the font library keeps for the
// cairo devices' texts (fontconfig's caches) and what PLplot's driver loader
// (libltdl) keeps for a loaded driver stay to the end of the process by
// design; they are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libltdl.so\n";
}
// Without the list of suppressions used at the end of every run, which
// would be added to the console text the tests read.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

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

// The number in `text` that stands between `after` and `key` on one line:
// "{hs 3600 div}" has 3600 between "{hs" and "div}". With `after` empty, the
// number that begins the line holding `key` ("720 @hsize"). NaN when there
// is none.
double numberAt(const std::string& text, std::string_view after, std::string_view key) {
  std::size_t from = 0, to = 0;
  if (after.empty()) {
    to = text.find(key);
    if (to == std::string::npos) return std::nan("");
    from = to == 0 ? 0 : text.rfind('\n', to - 1) + 1;  // npos + 1 is 0
  } else {
    from = text.find(after);
    if (from == std::string::npos) return std::nan("");
    from += after.size();
    to = text.find(key, from);
    if (to == std::string::npos || text.find('\n', from) < to) return std::nan("");
  }
  const std::string field = text.substr(from, to - from);
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  return end != field.c_str() && *end == '\0' ? value : std::nan("");
}

// Start of the line of `text` that begins with `key`, before `limit`; npos
// when there is none.
std::size_t lineStarting(const std::string& text, std::string_view key, std::size_t limit) {
  if (text.starts_with(key)) return 0;
  const std::size_t at = text.find("\n" + std::string(key));
  return at != std::string::npos && at < limit ? at + 1 : std::string::npos;
}

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

bool isPostScript(const std::string& device) {
  return device == "ps" || device == "psc";
}

bool isPdf(const std::string& device) {
  return device == "pdfcairo";
}

bool isSvg(const std::string& device) {
  return device == "svgcairo" || device == "svg";
}

bool isWindow(const std::string& device) {
  return !device.empty() && !isPostScript(device) && device != "null" && !isCairoFile(device) &&
         !isSvg(device);
}

std::string readFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A page that could not be written completely: the part PLplot wrote is
// probed for the reason, then removed.
[[noreturn]] void cannotWrite(const std::string& part, const std::string& fileName) {
  const int error = writeErrorOf(part);
  std::remove(part.c_str());
  stopCannotWrite("Error writing output file: " + fileName, error);
}

// Whether `page`, as PLplot has written it with `device`, is complete: PLplot
// does not check its writes, so a full disk leaves a file cut short.
bool complete(const std::string& device, const std::string& page) {
  if (isPostScript(device) || isPdf(device)) return page.find("%%EOF") != std::string::npos;
  if (isSvg(device)) return page.find("</svg>") != std::string::npos;
  if (device == "pngcairo") {
    // The last chunk of a PNG: length 0, "IEND" and its check sum.
    static constexpr char kEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";
    return page.ends_with(std::string_view(kEnd, sizeof kEnd - 1));
  }
  return true;
}

void renameIntoPlace(const std::string& part, const std::string& fileName) {
  if (std::rename(part.c_str(), fileName.c_str()) != 0) {
    const int error = errno;
    std::remove(part.c_str());
    stopCannotWrite("Error writing output file: " + fileName, error);
  }
}

// Writes the finished `page` to `part` and renames it into place; a write
// that fails stops the run naming the file and leaves neither.
void writeFinished(const std::string& page, const std::string& part, const std::string& fileName) {
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) cannotWrite(part, fileName);
  renameIntoPlace(part, fileName);
}

// Completes a saved graph: PLplot has written it to `part`, beside its
// name; a complete page is finished there (see finishPostScript, finishPdf,
// finishSvg) and renamed into place, so the file under its name is never a
// half-written one. A page cut short or a write that fails stops the run
// naming the file, and leaves neither the file nor its part.
void completeFile(const std::string& device, const std::string& part, const std::string& fileName,
                  int orientation, int dotsPerInch) {
  std::string page = readFile(part);
  if (!complete(device, page)) cannotWrite(part, fileName);
  if (isPostScript(device) || isPdf(device) || isSvg(device) || device == "pngcairo") {
    if (isPostScript(device))
      finishPostScript(page, orientation == 1);
    else if (isPdf(device))
      finishPdf(page);
    else if (isSvg(device))
      finishSvg(page);
    else
      setPngResolution(page, dotsPerInch);
    writeFinished(page, part, fileName);
    return;
  }
  renameIntoPlace(part, fileName);
}

// The name of page `number` of a family of files named `pattern` ("%n" the
// number).
std::string member(const std::string& pattern, int number) {
  std::string name = pattern;
  const std::size_t at = name.find("%n");
  if (at != std::string::npos) name.replace(at, 2, std::to_string(number));
  return name;
}

}  // namespace

void finishPostScript(std::string& page, bool upright) {
  const std::size_t header = page.find("%%EndComments");
  if (header == std::string::npos) return;
  if (const std::size_t date = lineStarting(page, "%%CreationDate:", header);
      date != std::string::npos)
    page.erase(date, page.find('\n', date) + 1 - date);

  // The sheet: PLplot's prologue scales a grid of gx by gy units onto hs by
  // vs points from the offset (ho, vo). Its device addresses the sheet in
  // portrait, u across (gy units) and v up (gx units), and draws the
  // landscape page sideways on it: the graph's x runs up the sheet (v), its
  // y to the left (-u).
  constexpr std::string_view kSetPlot = "\n@SetPlot\n";
  const std::size_t setPlot = page.find(kSetPlot);
  const double hs = numberAt(page, "", " @hsize"), vs = numberAt(page, "", " @vsize");
  const double ho = numberAt(page, "", " @hoffset"), vo = numberAt(page, "", " @voffset");
  const double gx = numberAt(page, "{hs ", " div}"), gy = numberAt(page, "{vs ", " div}");
  if (setPlot == std::string::npos) return;
  for (double value : {hs, vs, gx, gy})
    if (!(value > 0.0)) return;  // not the prologue we know: left as PLplot wrote it
  if (!std::isfinite(ho) || !std::isfinite(vo)) return;
  const double sx = hs / gx, sy = vs / gy;         // points per unit of u and of v
  const double width = gy * sx, height = gx * sy;  // the sheet

  double box[4] = {ho, vo, ho + width, vo + height};  // sideways: the whole sheet
  if (upright) {
    // The page turned upright, scaled to the sheet's width and centred on
    // it: (u, v) goes to (x0 + s v, y0 + s (gy - u)). Everything on it, the
    // texts included, scales alike, so it keeps the layout of the screen.
    const double s = std::min(width / gx, height / gy);
    const double x0 = ho + (width - gx * s) / 2.0, y0 = vo + (height - gy * s) / 2.0;
    const std::string turn = "[0 " + number(-s / sy) + " " + number(s / sx) + " 0 " +
                             number((x0 - ho) / sx) + " " + number((y0 - vo + gy * s) / sy) +
                             "] concat\n";
    page.insert(setPlot + kSetPlot.size(), turn);
    box[0] = x0;
    box[1] = y0;
    box[2] = x0 + gx * s;
    box[3] = y0 + gy * s;
  }
  // PLplot's own box encloses the end points of the lines only, so it cuts
  // through lines and texts at its edges. The page holds everything drawn
  // (PLplot clips to it).
  if (const std::size_t at = lineStarting(page, "%%BoundingBox:", header);
      at != std::string::npos) {
    const std::size_t end = page.find('\n', at);
    page.replace(at, end - at,
                 "%%BoundingBox: " + number(std::floor(box[0])) + " " + number(std::floor(box[1])) +
                     " " + number(std::ceil(box[2])) + " " + number(std::ceil(box[3])));
  }
}

void finishPdf(std::string& page) {
  // Blanked in place: the cross-reference table counts bytes, so the file
  // keeps its length, and blanks may stand anywhere between the entries of
  // a dictionary.
  constexpr std::string_view kKey = "/CreationDate (";
  const std::size_t at = page.find(kKey);
  if (at == std::string::npos) return;
  const std::size_t end = page.find(')', at + kKey.size());
  if (end == std::string::npos) return;
  page.replace(at, end + 1 - at, end + 1 - at, ' ');
}

void finishSvg(std::string& page) {
  // Cairo names each drawing surface of the process "surface" + a count, so
  // the name depends on how many surfaces were made before (windows too).
  // Renumbered from 1 in the order they appear.
  constexpr std::string_view kName = "surface";
  std::vector<std::string> seen;
  std::string out;
  out.reserve(page.size());
  std::size_t from = 0;
  for (std::size_t at = page.find(kName); at != std::string::npos; at = page.find(kName, from)) {
    std::size_t end = at + kName.size();
    while (end < page.size() && std::isdigit(static_cast<unsigned char>(page[end]))) ++end;
    out.append(page, from, at - from);
    if (end == at + kName.size()) {  // the word alone
      out.append(kName);
    } else {
      const std::string number = page.substr(at + kName.size(), end - at - kName.size());
      auto known = std::find(seen.begin(), seen.end(), number);
      if (known == seen.end()) known = seen.insert(seen.end(), number);
      out.append(kName).append(std::to_string(known - seen.begin() + 1));
    }
    from = end;
  }
  out.append(page, from);
  page = std::move(out);
}

void setPngResolution(std::string& page, int dotsPerInch) {
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // The signature, then the header chunk: length 13, "IHDR", 13 bytes, CRC.
  constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
  if (!page.starts_with(kSignature) || page.size() < kAfterHeader ||
      page.compare(12, 4, "IHDR") != 0)
    return;
  const std::string chunk = pngResolutionChunk(dotsPerInch);
  // A pHYs chunk already there (cairo writes none) is replaced: its length
  // field says 9.
  const std::size_t old = page.find("pHYs", kAfterHeader);
  if (old != std::string::npos && old >= 4 &&
      page.compare(old - 4, 4, std::string_view("\0\0\0\x09", 4)) == 0)
    page.erase(old - 4, 4 + 4 + 9 + 4);
  page.insert(kAfterHeader, chunk);
}

bool isCairoFile(std::string_view device) {
  return device == "pdfcairo" || device == "pngcairo" || device == "svgcairo" ||
         device == "pscairo" || device == "epscairo";
}

std::string plplotText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    if (c == '#') escaped += '#';
  }
  return escaped;
}

// The page of a PNG drawn into memory: a cairo image surface of 24-bit
// pixels, filled with the background, and the context PLplot's "extcairo"
// device draws with.
struct PlplotCanvas::MemoryPage {
  MemoryPage(int width, int height, std::array<int, 3> background)
      : surface(::cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
        context(::cairo_create(surface)) {
    if (::cairo_status(context) != CAIRO_STATUS_SUCCESS) {
      release();
      throw std::bad_alloc();
    }
    ::cairo_set_source_rgb(context, background[0] / 255.0, background[1] / 255.0,
                           background[2] / 255.0);
    ::cairo_paint(context);
  }
  ~MemoryPage() { release(); }
  MemoryPage(const MemoryPage&) = delete;
  MemoryPage& operator=(const MemoryPage&) = delete;
  void release() {
    ::cairo_destroy(context);
    ::cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* context;
};

PlplotCanvas::PlplotCanvas() {
  ::plsexit(&plplotGivesUp);
}

PlplotCanvas::~PlplotCanvas() = default;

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
  if (!partName_.empty()) std::remove(partName_.c_str());  // a file left unfinished
  const std::string what = failure == kDisplayLost
                               ? std::string(kDisplayLost) + " while a graph was shown"
                               : "the plot library stopped: " + failure;
  throw FatalStop({"", " Graphs cannot go on: " + what + ".",
                   " The run stops here; the files written so far are kept."},
                  ExitStatus::kDataError);
}

void PlplotCanvas::plsdev(std::string_view device) {
  device_ = device;
  if (drawsNothing()) return;
  const char* name = device_.c_str();
  guarded([name] { ::c_plsdev(name); });
}

void PlplotCanvas::plsfnam(std::string_view fileName) {
  fileName_ = fileName;
  partName_ = fileName_ + ".part";
  // PLplot tries a file it cannot open again and again and then gives up
  // with a message about tries; created here first, a folder that cannot be
  // written stops the run with the name of the file.
  const std::string first = family_ ? member(partName_, 1) : partName_;
  errno = 0;
  if (std::FILE* file = std::fopen(first.c_str(), "wb"))
    std::fclose(file);
  else
    stopCannotWrite("Cannot create output file: " + (family_ ? member(fileName_, 1) : fileName_),
                    errno);
  const char* name = partName_.c_str();
  guarded([name] { ::c_plsfnam(name); });
}

void PlplotCanvas::plsfam(bool onePerPage) {
  family_ = onePerPage;
}

void PlplotCanvas::plsori(int orientation) {
  // PLplot's own portrait mode would shrink the characters and widen the
  // frame (it lays the page out anew); the page is turned when it is
  // complete instead (finishPostScript).
  orientation_ = orientation;
}

void PlplotCanvas::plspage(int width, int height) {
  pageWidth_ = width;
  pageHeight_ = height;
}

void PlplotCanvas::plwindow(std::string_view title) {
  window_ = title;
}

void PlplotCanvas::plscol0(int index, int red, int green, int blue) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plscol0(index, red, green, blue); });
}

void PlplotCanvas::plscolbg(int red, int green, int blue) {
  if (drawsNothing()) return;
  // A page drawn into memory starts as the background (the plot library
  // draws over what it finds there).
  background_ = {red, green, blue};
  guarded([=] { ::c_plscolbg(red, green, blue); });
}

void PlplotCanvas::plinit() {
  if (drawsNothing()) return;
  // A PostScript sheet keeps its size: the page is fitted onto it.
  if (pageWidth_ > 0 && pageHeight_ > 0 && !isPostScript(device_)) {
    const int width = pageWidth_, height = pageHeight_;
    guarded([=] { ::c_plspage(0.0, 0.0, width, height, 0, 0); });
  }
  if (isWindow(device_) && !window_.empty()) {
    const char* title = window_.c_str();
    guarded([title] { ::c_plsetopt("plwindow", title); });
  }
  if (family_) guarded([] { ::c_plsfam(1, 1, 0); });
  // Pen widths in points of the 720 by 540 page: a page of pixels larger
  // than the screen's widens them with it, and the PostScript device counts
  // in fifths of a point (its grid of 3600 by 2700 on the page).
  lineScale_ = device_ == "pngcairo" && pageWidth_ > 0 ? pageWidth_ / 720.0
               : isPostScript(device_)                 ? 5.0
                                                       : 1.0;
  pages_ = 0;
  // A PNG of one page is drawn into memory and written by encodePng.
  if (device_ == "pngcairo" && !family_ && pageWidth_ > 0 && pageHeight_ > 0) {
    memory_ = std::make_unique<MemoryPage>(pageWidth_, pageHeight_, background_);
    guarded([] { ::c_plsdev("extcairo"); });
  }
  guarded([] { ::c_plinit(); });
  if (memory_) {
    cairo_t* context = memory_->context;
    guarded([context] { ::pl_cmd(PLESC_DEVINIT, context); });
  }
  const double width = lineScale_;
  guarded([=] { ::c_plwidth(width); });
  if (isWindow(device_)) watchDisplay();
}

void PlplotCanvas::plssub(int columns, int rows) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plssub(columns, rows); });
}

void PlplotCanvas::plcol0(int index) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plcol0(index); });
}

void PlplotCanvas::plwid(int width) {
  if (drawsNothing()) return;
  const double scaled = width * lineScale_;
  guarded([=] { ::c_plwidth(scaled); });
}

void PlplotCanvas::pllsty(int style) {
  if (drawsNothing()) return;
  guarded([=] { ::c_pllsty(style); });
}

void PlplotCanvas::plfont(int font) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plfont(font); });
}

void PlplotCanvas::plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plenv(xmin, xmax, ymin, ymax, just, axis); });
}

void PlplotCanvas::pllab(std::string_view xLabel, std::string_view yLabel,
                         std::string_view topLabel) {
  if (drawsNothing()) return;
  const std::string x = plplotText(xLabel), y = plplotText(yLabel), top = plplotText(topLabel);
  const char* texts[3] = {x.c_str(), y.c_str(), top.c_str()};
  guarded([&texts] { ::c_pllab(texts[0], texts[1], texts[2]); });
}

void PlplotCanvas::pladv(int page) {
  ++pages_;
  if (drawsNothing()) return;
  guarded([=] { ::c_pladv(page); });
}

void PlplotCanvas::plvpor(double xmin, double xmax, double ymin, double ymax) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plvpor(xmin, xmax, ymin, ymax); });
}

void PlplotCanvas::plwind(double xmin, double xmax, double ymin, double ymax) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plwind(xmin, xmax, ymin, ymax); });
}

void PlplotCanvas::plbox(std::string_view xOptions, double xTick, int xSubticks,
                         std::string_view yOptions, double yTick, int ySubticks) {
  if (drawsNothing()) return;
  const std::string xo(xOptions), yo(yOptions);
  const char* options[2] = {xo.c_str(), yo.c_str()};
  guarded([&options, xTick, xSubticks, yTick, ySubticks] {
    ::c_plbox(options[0], xTick, xSubticks, options[1], yTick, ySubticks);
  });
}

void PlplotCanvas::plschr(double scale) {
  if (drawsNothing()) return;
  guarded([=] { ::c_plschr(0.0, scale); });
}

std::size_t PlplotCanvas::points(std::span<const float> x, std::span<const float> y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (x_.size() < n) {
    x_.resize(n);
    y_.resize(n);
  }
  std::copy_n(x.begin(), n, x_.begin());
  std::copy_n(y.begin(), n, y_.begin());
  return n;
}

void PlplotCanvas::plfill(std::span<const float> x, std::span<const float> y) {
  if (drawsNothing()) return;
  const std::size_t n = points(x, y);
  if (n < 3) return;  // no area
  const double* px = x_.data();
  const double* py = y_.data();
  guarded([=] { ::c_plfill(static_cast<PLINT>(n), px, py); });
}

void PlplotCanvas::plline(std::span<const float> x, std::span<const float> y) {
  if (drawsNothing()) return;
  const std::size_t n = points(x, y);
  if (n == 0) return;
  const double* px = x_.data();
  const double* py = y_.data();
  guarded([=] { ::c_plline(static_cast<PLINT>(n), px, py); });
}

void PlplotCanvas::plmtex(std::string_view side, double displacement, double position,
                          double justification, std::string_view text) {
  if (drawsNothing()) return;
  const std::string where(side), what = plplotText(text);
  const char* texts[2] = {where.c_str(), what.c_str()};
  guarded([&texts, displacement, position, justification] {
    ::c_plmtex(texts[0], displacement, position, justification, texts[1]);
  });
}

void PlplotCanvas::plend() {
  if (!drawsNothing()) guarded([] { ::c_plend(); });
  // PLplot forgets the device, the file and the page at plend; so do we.
  const std::string device = std::exchange(device_, {});
  const std::string file = std::exchange(fileName_, {});
  const std::string part = std::exchange(partName_, {});
  const int orientation = std::exchange(orientation_, 0);
  // Every PNG is one to be printed at 300 dots per inch: the graphs' page of
  // 3000 pixels is 10 inches wide, the summary figure's 2000 pixels 6.7.
  const int dotsPerInch = pageWidth_ > 0 ? kPngDotsPerInch : 72;
  const bool family = std::exchange(family_, false);
  const int pages = std::max(std::exchange(pages_, 0), 1);
  const int width = std::exchange(pageWidth_, 0), height = std::exchange(pageHeight_, 0);
  lineScale_ = 1.0;
  window_.clear();
  if (const std::unique_ptr<MemoryPage> page = std::move(memory_)) {
    if (file.empty()) return;
    ::cairo_surface_flush(page->surface);
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(::cairo_image_surface_get_data(page->surface));
    const auto stride =
        static_cast<std::size_t>(::cairo_image_surface_get_stride(page->surface)) / 4;
    const std::span<const std::uint32_t> all(pixels, stride * static_cast<std::size_t>(height));
    writeFinished(encodePng(all, width, height, stride, dotsPerInch), part, file);
    return;
  }
  if (file.empty() || !(isPostScript(device) || isCairoFile(device) || isSvg(device))) return;
  if (!family) {
    completeFile(device, part, file, orientation, dotsPerInch);
    return;
  }
  for (int k = 1; k <= pages; ++k)
    completeFile(device, member(part, k), member(file, k), orientation, dotsPerInch);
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

bool displayOpens(const char* display) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY);
  if (x11 == nullptr) return true;
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  const auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
  const auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
  bool opens = true;
  if (open != nullptr && close != nullptr) {
    void* connection = open(display);
    opens = connection != nullptr;
    if (opens) close(connection);
  }
  // The library stays loaded: the window driver loads it again anyway, and
  // Xlib keeps state of its own that an unload would leave dangling.
  return opens;
}

std::string chooseScreenDevice() {
  return screenDeviceFor(std::getenv("DISPLAY"), plplotDevices());
}

}  // namespace sylvanex
