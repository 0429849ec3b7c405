// The drawing interface over the PLplot C library, and the choice of the
// screen device.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plot/canvas.h"

namespace sylvanex {

// Draws through PLplot's single default stream. PLplot keeps one global
// stream, so one PlplotCanvas serves the whole run.
//
// Texts reach PLplot through plplotText, so they show as typed on every
// device.
//
// Files: the graph is drawn on the screen's landscape page (720 by 540 units,
// or the size plspage gives, its lines as much wider as the page is; a pen
// width of 1 is a point in every format) with
// any file device: "psc" (PostScript), "pdfcairo", "pngcairo", "svg" (and
// "svgcairo"). PLplot writes it beside its name (the name + ".part"); at
// plend the page is finished there and renamed into place, so no
// half-written file ever carries the name. A PostScript page is turned
// upright on its sheet when plsori(1) asked for it, its bounding box
// encloses the whole page, and it carries no creation date; a PDF carries no
// creation date either (PNG and SVG have none), a PNG says its resolution
// (300 dots per inch for the page of 3000 pixels), and a cairo SVG's surface
// names are renumbered. So a repeated run writes the same bytes. With
// plsfam(true) every page is a file of its own, each finished so. A file that
// cannot be written stops the run with a message naming the file, the reason
// and what to do (FatalStop, ExitStatus::kDataError).
//
// When PLplot cannot go on (it would end the process: a display that cannot
// be opened, a file it cannot write) or the connection to the display is
// lost while a graph is shown (Xlib would end the process), the call throws
// FatalStop with ExitStatus::kDataError and a message saying what happened,
// so the run ends the documented way with its files closed. PLplot is not
// used again after that.
//
// PLplot's "null" device (the screen without a display) is not handed to
// PLplot at all: a pass on it calls nothing of the library, which would
// only have worked out every line and text for no output (on the largest
// data sets a fifth of the run).
//
// A PNG of one page whose size is given (plspage) is drawn by PLplot's
// "extcairo" device into a cairo surface in memory, with the same pixels as
// PLplot's own PNG device, and written by encodePng (pngencode.h), several
// times faster than PLplot's writer at its strongest compression.
class PlplotCanvas final : public Canvas {
 public:
  PlplotCanvas();
  ~PlplotCanvas() override;
  PlplotCanvas(const PlplotCanvas&) = delete;
  PlplotCanvas& operator=(const PlplotCanvas&) = delete;

  void plsdev(std::string_view device) override;
  void plsfnam(std::string_view fileName) override;
  void plsfam(bool onePerPage) override;
  void plsori(int orientation) override;
  void plspage(int width, int height) override;
  void plwindow(std::string_view title) override;
  void plscol0(int index, int red, int green, int blue) override;
  void plscolbg(int red, int green, int blue) override;
  void plinit() override;
  void plssub(int columns, int rows) override;
  void plcol0(int index) override;
  void plwid(int width) override;
  void pllsty(int style) override;
  void plfont(int font) override;
  void plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) override;
  void pllab(std::string_view xLabel, std::string_view yLabel, std::string_view topLabel) override;
  void pladv(int page) override;
  void plvpor(double xmin, double xmax, double ymin, double ymax) override;
  void plwind(double xmin, double xmax, double ymin, double ymax) override;
  void plbox(std::string_view xOptions, double xTick, int xSubticks, std::string_view yOptions,
             double yTick, int ySubticks) override;
  void plschr(double scale) override;
  void plfill(std::span<const float> x, std::span<const float> y) override;
  void plline(std::span<const float> x, std::span<const float> y) override;
  void plmtex(std::string_view side, double displacement, double position, double justification,
              std::string_view text) override;
  void plend() override;

 private:
  // Runs one PLplot call; throws FatalStop when PLplot gives up or the
  // display is lost during it.
  template <class Call>
  void guarded(Call call);
  // The pass is on the null device: nothing reaches PLplot.
  bool drawsNothing() const { return device_ == "null"; }
  // Copies the points into x_ and y_; returns their number.
  std::size_t points(std::span<const float> x, std::span<const float> y);

  // PLplot draws in double precision; the points are converted here into
  // buffers that grow to the longest polyline seen.
  std::vector<double> x_;
  std::vector<double> y_;
  // Device, file, orientation and size of the page being drawn (PLplot
  // forgets them at plend).
  std::string device_;
  std::string fileName_;
  std::string partName_;  // what PLplot writes: fileName_ + ".part"
  int orientation_ = 0;
  int pageWidth_ = 0;  // 0: the device's own
  int pageHeight_ = 0;
  bool family_ = false;     // a file per page
  int pages_ = 0;           // pages begun since plinit
  double lineScale_ = 1.0;  // pen widths on a larger page of pixels
  std::string window_;      // title of the next window
  // The page of a PNG being drawn into memory (none otherwise), and the
  // background it starts as.
  struct MemoryPage;
  std::unique_ptr<MemoryPage> memory_;
  std::array<int, 3> background_{255, 255, 255};
};

// `text` as PLplot is to be given it so that it shows as typed: "#" starts
// PLplot's text escapes ("#u" superscript, "#g" Greek, "# " nothing at all in
// PostScript), and "##" is a "#" on every device.
std::string plplotText(std::string_view text);

// The finishing of a page PLplot's PostScript device ("psc") has written:
// its creation date removed; with `upright`, the landscape page that PLplot
// draws sideways on the portrait sheet turned upright and scaled to the
// sheet's width; the bounding box set to the page, which holds everything
// drawn. A text that is not PLplot's PostScript is left as it is.
void finishPostScript(std::string& page, bool upright);

// The creation date of a PDF written by PLplot's cairo device blanked in
// place (the file keeps its length, so its cross-references hold).
void finishPdf(std::string& page);

// `page`, a PNG, with its resolution said: `dotsPerInch` in a pHYs chunk
// after its header (one there before is replaced). Something that is not a
// PNG is left as it is.
void setPngResolution(std::string& page, int dotsPerInch);

// The names cairo gives the drawing surfaces of an SVG ("surface" + a
// count kept for the whole process) renumbered from 1, so that a graph gives
// the same file whatever was drawn before it.
void finishSvg(std::string& page);

// Whether `device` is one of PLplot's cairo file devices ("pdfcairo",
// "pngcairo", "svgcairo", "pscairo", "epscairo").
bool isCairoFile(std::string_view device);

// The devices this PLplot installation offers (keywords such as "psc",
// "xcairo", "null").
std::vector<std::string> plplotDevices();

// The screen device of the run. With a display (the environment variable
// DISPLAY set and not empty) it is PLplot's interactive window device
// "xcairo" (or, where that driver is not installed, "qtwidget" or "xwin"):
// the finished graph stays in its window until it is acknowledged there
// (click or key), and the console menu follows. Without a display, or when
// no window device is installed, it is PLplot's "null" device, which draws
// nothing, so scripted runs, tests and CI never block and never fail for want
// of a window; the menu and PostScript saves ("psc") work the same.
// An uninstalled device is never named, because PLplot would then ask for a
// device on standard input and eat the answers meant for the program.
std::string chooseScreenDevice();

// Whether the X display `display` (DISPLAY's value) can be opened: a
// connection is made and closed again. True where the X library cannot be
// loaded (the window device would say what is wrong).
bool displayOpens(const char* display);

// The choice itself, for a given DISPLAY value (null when unset) and list of
// installed devices.
std::string screenDeviceFor(const char* display, const std::vector<std::string>& devices);

}  // namespace sylvanex
