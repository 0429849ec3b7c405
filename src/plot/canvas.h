// The drawing interface of every graph: exactly the PLplot operations the
// graph routines use, as one small abstract class. PlplotCanvas draws through
// the PLplot library; RecordingCanvas keeps every call for the tests.
//
// Colours are indices of PLplot's colour map 0 (15 black, 9 blue, 1 red once
// the plot protocol has redefined 0 and 15). Coordinates are world
// coordinates of the current panel. Texts are given as they are to be read:
// PlplotCanvas protects the characters PLplot would take as its own escapes.
#pragma once

#include <span>
#include <string_view>

namespace sylvanex {

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Device for the next plinit: the screen device or "psc".
  virtual void plsdev(std::string_view device) = 0;
  // Output file of a file device.
  virtual void plsfnam(std::string_view fileName) = 0;
  // Each page of the next drawing into a file of its own: the file name
  // holds "%n", which becomes the page's number (1, 2, ...).
  virtual void plsfam(bool onePerPage) = 0;
  // Orientation of the next page on a PostScript sheet, which is portrait:
  // 1 draws the graph upright on the sheet, 0 turns it sideways. Either way
  // the graph keeps the screen's landscape page, so its texts stand where
  // they stand on the screen. Other devices draw the screen's page as it is.
  virtual void plsori(int orientation) = 0;
  // Size of the next page of a file device in its own units (points for
  // PDF and SVG, pixels for PNG); the screen's page is 720 by 540. A larger
  // page of the same shape keeps the layout and scales everything, the
  // widths of lines included. A PostScript sheet keeps its size (the page is
  // fitted onto it).
  virtual void plspage(int width, int height) = 0;
  // Title of the window of the next page (screen devices).
  virtual void plwindow(std::string_view title) = 0;
  // Redefines colour `index` of map 0.
  virtual void plscol0(int index, int red, int green, int blue) = 0;
  virtual void plscolbg(int red, int green, int blue) = 0;
  // Opens the graph on the selected device.
  virtual void plinit() = 0;
  // Sub-pages: `columns` across, `rows` down.
  virtual void plssub(int columns, int rows) = 0;
  virtual void plcol0(int index) = 0;
  // Pen width (PLplot 5.15 calls it plwidth and takes a real).
  virtual void plwid(int width) = 0;
  // Line style: 1 continuous, 3 dashed.
  virtual void pllsty(int style) = 0;
  virtual void plfont(int font) = 0;
  // Frame and axes of the next panel; advances to the next sub-page.
  // axis 0: box, ticks, labels; 2: with a grid; 20: y labels as powers of ten.
  virtual void plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) = 0;
  virtual void pllab(std::string_view xLabel, std::string_view yLabel,
                     std::string_view topLabel) = 0;
  // Starts the next page of a layout drawn with plvpor and plwind (plenv
  // does this itself).
  virtual void pladv(int page) = 0;
  // Viewport in normalized page coordinates (0..1 across and up the page).
  virtual void plvpor(double xmin, double xmax, double ymin, double ymax) = 0;
  // World coordinates of the viewport.
  virtual void plwind(double xmin, double xmax, double ymin, double ymax) = 0;
  // Frame, ticks and numbers of the viewport; options as PLplot's plbox
  // ("bcnst": frame at the bottom and top, numbers, major and minor ticks).
  virtual void plbox(std::string_view xOptions, double xTick, int xSubticks,
                     std::string_view yOptions, double yTick, int ySubticks) = 0;
  // Character height: `scale` times the default of the page.
  virtual void plschr(double scale) = 0;
  // Fills the polygon through the points in the current colour.
  virtual void plfill(std::span<const float> x, std::span<const float> y) = 0;
  // One polyline through the points (x[k], y[k]); both spans have the same size.
  virtual void plline(std::span<const float> x, std::span<const float> y) = 0;
  // Text relative to the viewport edge `side` ("b", "rv", ...).
  virtual void plmtex(std::string_view side, double displacement, double position,
                      double justification, std::string_view text) = 0;
  // Finishes the graph (closes the file of a file device).
  virtual void plend() = 0;
};

}  // namespace sylvanex
