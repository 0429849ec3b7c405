// Where the texts and frames of a graph page stand, so that no text runs into
// another, over a curve or off the page, whatever the length of a title.
//
// Coordinates are PLplot's normalized page coordinates (plvpor): 0..1 across
// and 0..1 up the page. Every page is the screen's 4:3 page (720 by 540; each
// file format draws that page, larger or smaller), and PLplot's default
// character height is a hundredth of the mean of the page's width and height,
// so a character is kCharHeight of the page's height tall on every device.
//
// A text written with plmtex(side, disp, pos, just) stands with the middle of
// its capitals `disp` character heights from the edge of the viewport; its box
// reaches kTextAbove character heights above that line and kTextBelow below
// (ascenders, descenders). Its width is textWidth(): the advance widths of
// DejaVu Sans, the widest of the fonts the devices use (the cairo devices
// draw DejaVu Sans, PostScript Helvetica, SVG the viewer's sans-serif), with
// a little to spare.
//
// A page: the title at the top (shrunk, then wrapped, until it fits the
// page's width: never cut), the legend on a line of its own below it (more
// lines when its entries do not fit one), then the panels: each with its
// frame, its tick numbers (written here, so that their room is known) and
// its axis labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/canvas.h"

namespace sylvanex {

inline constexpr double kPageAspect = 4.0 / 3.0;                    // width over height
inline constexpr double kCharHeight = (kPageAspect + 1.0) / 100.0;  // of the page's height
inline constexpr double kTextAbove = 0.6;  // character heights above a text's middle
inline constexpr double kTextBelow = 0.8;  // and below it

// Width of `text` in character heights of its own size.
double textWidth(std::string_view text);

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  // Whether the interiors meet (boxes that only touch do not).
  bool overlaps(const Box& other) const;
  bool inside(const Box& outer, double tolerance = 1e-9) const;
};

inline constexpr Box kWholePage{0.0, 0.0, 1.0, 1.0};

// The box of a text written with plmtex in `viewport` at `scale` times the
// default character height. Sides: "t", "b" (horizontal text above or below
// the frame), "l", "r" (text along the edge, reading upwards on the left,
// downwards on the right), "lv", "rv" (horizontal text left or right of it).
Box textBox(const Box& viewport, std::string_view side, double disp, double pos, double just,
            double scale, std::string_view text);

// A curve's entry in a legend: a short line in its colour, width and style,
// and its text.
struct LegendEntry {
  std::string text;
  int colour = 15;
  int width = 1;  // 0: the text alone (a note in the legend's line)
  int style = 1;  // 1 continuous, 2 dotted, 3 dashed ... (pllsty)
};

// An axis of a panel: its range as the graph routine computed it, its label,
// and how its numbers are written.
struct Axis {
  double lo = 0.0, hi = 1.0;
  std::string label = {};
  bool logarithmic = false;  // values are log10: numbers at the decades, as 0.01, 1, 100
  bool numbers = true;
};

// How a panel's frame is drawn.
struct PanelStyle {
  bool grid = false;  // lines at the major ticks
  double textScale = 0.9;
  std::string heading = {};  // a title of the panel, above its frame (left out when empty)
  // The height (page units) the y label is fitted into; 0: the frame's.
  // Panels of one grid give the lowest of theirs, so their labels match.
  double yLabelRoom = 0.0;
};

// The title lines and their size for a page `width` wide (page units): the
// title whole at `scale` when it fits; else shrunk down to 0.85 of it; else
// wrapped between words (after ": " first) at `scale`, or at 0.85 of it when
// that takes more than two lines. A word longer than a line is broken.
struct FittedText {
  std::vector<std::string> lines;
  double scale = 1.0;
};
FittedText fitTitle(std::string_view title, double width, double scale = 1.0);
// The same for a room of `room` character heights of scale 1, in any
// direction (a y label along its frame).
FittedText fitText(std::string_view text, double room, double scale);

// The major ticks of an axis and the numbers written at them.
struct Ticks {
  double step = 0.0;  // 0: PLplot's own (logarithmic axes)
  std::vector<double> at;
  std::vector<std::string> labels;
};
// Ticks at a "nice" step (1, 2 or 5 times a power of ten), about six of them
// and never more than `room` (page units) holds for numbers `across` (widths
// along the axis) or stacked (one text height each).
Ticks axisTicks(const Axis& axis, double room, double scale, bool across);

// Starts a page: pladv, then the title and the legend at the top. Returns
// the part of the page left for the panels.
Box beginPage(Canvas& c, std::string_view title, std::span<const LegendEntry> legend);

// Draws the legend in `area` (centred rows of entries at `scale`) and returns
// the height it took. Used by beginPage; the viewport is the whole page after
// it.
double drawLegend(Canvas& c, const Box& area, std::span<const LegendEntry> legend, double scale);

// Where a panel drawn in `area` stands: its frame, with room around it for
// its heading, its numbers and its labels, and the numbers of its axes.
struct PanelPlan {
  Box area;
  Box frame;
  Axis x, y;
  PanelStyle style;
  Ticks xTicks, yTicks;
  FittedText yLabel;
  double yLabelDisp = 0.0;  // the y label's distance from the frame (its character heights)
};
PanelPlan planPanel(const Box& area, const Axis& x, const Axis& y, const PanelStyle& style);
// Panels one above the other brought to one horizontal extent, the narrowest
// that leaves each its room, so that they share one x axis.
void alignPanels(std::span<PanelPlan> plans);

// Draws a planned panel: frame, ticks, numbers, labels, heading; the viewport
// and the world coordinates are the panel's afterwards, so the caller draws
// its curves. Returns the frame.
Box drawPanel(Canvas& c, const PanelPlan& plan);
// The same for a panel planned in `area`.
Box drawPanel(Canvas& c, const Box& area, const Axis& x, const Axis& y, const PanelStyle& style);

// `area` cut into `rows` equal parts, top first.
std::vector<Box> stackedAreas(const Box& area, int rows, double gap = 0.0);
// `area` cut into `columns` by `rows` equal cells, row by row from the top left.
std::vector<Box> gridAreas(const Box& area, int columns, int rows, double gap = 0.0);

// A horizontal line across the world x range of the current panel at y.
void horizontalLine(Canvas& c, double x0, double x1, double y);

}  // namespace sylvanex
