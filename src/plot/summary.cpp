#include "plot/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/limits.h"
#include "plot/graphfile.h"
#include "plot/layout.h"

namespace sylvanex {

namespace {

// Colours of map 0 (the protocol's black, PLplot's own red, blue and grey).
constexpr int kInk = 15;
constexpr int kRed = 1;
constexpr int kBlue = 9;
constexpr int kGrey = 7;
// Line styles: continuous and the short dashes of threshold lines.
constexpr int kSolid = 1;
constexpr int kDashed = 3;

// The PNG of every data set: 2000 by 1500 pixels at 300 dots per inch, the
// figure printed 6.7 inches (170 mm) wide, the text width of a journal page
// (the PDF is the same figure for any other size). The 3000 pixels of a
// 10-inch page would take a third more of a default run of a data set such
// as ca667: cairo draws and compresses the page on the run's own thread.
constexpr int kSummaryPngWidth = 2000;

// Margins of the page and the sizes of its texts.
constexpr double kMargin = 0.02;
constexpr double kTitleScale = 1.0;
constexpr double kChoicesScale = 0.8;
constexpr double kPanelTextScale = 0.8;
// The parts of the page below the texts: the chronology gets the most.
constexpr double kChronologyShare = 0.48, kDepthShare = 0.22, kEpsShare = 0.30;

bool hasValue(float v) {
  return std::isfinite(v) && v != kMissing;
}

// The range of the values that are not missing, or nothing.
struct Span {
  double lo = 0.0, hi = 0.0;
  bool any = false;
  void take(float v) {
    if (!hasValue(v)) return;
    lo = any ? std::min(lo, double(v)) : v;
    hi = any ? std::max(hi, double(v)) : v;
    any = true;
  }
};

// Equal ends (one year, a constant chronology) are moved apart: PLplot
// refuses an empty window.
void widen(double& lo, double& hi) {
  if (hi > lo) return;
  const double d = lo == 0.0 ? 1.0 : std::fabs(lo) / 10.0;
  lo -= d;
  hi += d;
}

Axis axisOver(double lo, double hi, std::string label, bool numbers = true) {
  widen(lo, hi);
  return {lo, hi, std::move(label), false, numbers};
}

// y against the years from `first`, in pieces between missing values.
void yearLine(Canvas& c, int first, std::span<const float> y) {
  std::vector<float> xs, ys;
  auto flush = [&] {
    if (!xs.empty()) c.plline(xs, ys);
    xs.clear();
    ys.clear();
  };
  for (std::size_t k = 0; k < y.size(); ++k) {
    if (!hasValue(y[k])) {
      flush();
      continue;
    }
    xs.push_back(static_cast<float>(first + static_cast<int>(k)));
    ys.push_back(y[k]);
  }
  flush();
}

void horizontal(Canvas& c, double xmin, double xmax, float y) {
  const float xs[2] = {static_cast<float>(xmin), static_cast<float>(xmax)};
  const float ys[2] = {y, y};
  c.plline(xs, ys);
}

// Lines of text centred on the page from `top` down; returns the height
// they took.
double centredLines(Canvas& c, const FittedText& text, double top) {
  const double h = text.scale * kCharHeight;
  constexpr double kPitch = kTextAbove + kTextBelow + 0.15;
  c.plvpor(0.0, 1.0, 0.0, 1.0);
  c.plschr(text.scale);
  double y = top - kTextAbove * h;
  for (const std::string& line : text.lines) {
    c.plmtex("t", (y - 1.0) / h, 0.5, 0.5, line);
    y -= kPitch * h;
  }
  return static_cast<double>(text.lines.size()) * kPitch * h;
}

std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string number(double value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The legends of the three panels.
std::vector<LegendEntry> chronologyLegend(const SummaryFigure& f) {
  std::vector<LegendEntry> legend{{f.chronologyLegend, kInk, 1, kSolid}};
  if (!f.smooth.empty())
    legend.push_back({std::to_string(f.splineYears) + "-year smoothing spline", kRed, 2, kSolid});
  legend.push_back({"mean 1", kInk, 1, kDashed});
  return legend;
}

std::vector<LegendEntry> epsLegend(const SummaryFigure& f) {
  if (f.eps.empty()) return {{"No running EPS: the running RBAR window is 0.", kInk, 0, kSolid}};
  std::vector<LegendEntry> legend{
      {"Running EPS (" + std::to_string(f.rbarWindow) + "-year window)", kBlue, 1, kSolid}};
  if (std::all_of(f.eps.begin(), f.eps.end(), [](float v) { return std::isnan(v); })) {
    legend.push_back({"EPS 0.85 line", kRed, 1, kDashed});
    legend.push_back({"No running EPS: no " + std::to_string(f.rbarWindow) +
                          "-year window holds three positively correlated series.",
                      kInk, 0, kSolid});
    return legend;
  }
  const std::optional<int> from = epsReliableFrom(f.eps, f.firstYear);
  legend.push_back(
      {from ? "EPS \u2265 0.85 from " + std::to_string(*from) : "EPS 0.85 line", kRed, 1, kDashed});
  return legend;
}

// A panel's legend at the top of its part of the page, the panel's plan
// below it.
PanelPlan planBelowLegend(Canvas& c, const Box& part, std::span<const LegendEntry> legend,
                          const Axis& x, const Axis& y) {
  const double used = drawLegend(c, part, legend, kPanelTextScale);
  return planPanel({part.x0, part.y0, part.x1, part.y1 - used}, x, y,
                   {.grid = false, .textScale = kPanelTextScale});
}

}  // namespace

std::vector<std::string> choicePhrases(const SummaryChoices& c) {
  std::vector<std::string> phrases;
  phrases.push_back((c.regional ? "regional curve: " : "curve of each series: ") + c.curve);
  if (c.regional)
    phrases.push_back(c.pithSeries < 0 ? std::string("no pith offsets")
                                       : "pith offsets for " + std::to_string(c.pithSeries) +
                                             " of " + std::to_string(c.series) + " series");
  phrases.push_back(c.indices);
  if (c.radialRemoved) phrases.push_back("radial growth differences taken out");
  if (c.constant > 0.0f)
    phrases.push_back(
        number(c.constant, c.constant * 10.0f == std::round(c.constant * 10.0f) ? 1 : 3) +
        " added to every measurement");
  phrases.push_back(c.mean);
  phrases.push_back(c.rbarWindow == 0
                        ? std::string("no variance stabilization")
                        : "running RBAR over " + std::to_string(c.rbarWindow) + " years" +
                              (c.stabilization.empty() ? std::string() : ", " + c.stabilization));
  if (c.regional)
    phrases.push_back(c.finalDetrending == 0
                          ? std::string("no final detrending")
                          : "final detrending: a " + std::to_string(c.finalDetrending) +
                                "-year spline taken out");
  if (c.iterations > 0)
    phrases.push_back(std::to_string(c.iterations) + " signal-free iterations" +
                      (c.converged ? ", converged (change < " + number(c.tolerance, 4) + ")"
                                   : ", not converged"));
  return phrases;
}

std::optional<int> epsReliableFrom(std::span<const float> eps, int firstYear) {
  std::optional<int> from;
  for (std::size_t k = 0; k < eps.size(); ++k) {
    if (std::isnan(eps[k])) continue;
    if (eps[k] < kEpsThreshold)
      from.reset();
    else if (!from)
      from = firstYear + static_cast<int>(k);
  }
  return from;
}

void drawSummary(Canvas& c, const SummaryFigure& f) {
  const int years = static_cast<int>(f.chronology.size());
  const double x0 = f.firstYear, x1 = f.firstYear + std::max(years - 1, 0);
  c.pladv(0);
  c.plcol0(kInk);
  c.plwid(1);
  c.pllsty(kSolid);

  // The data set, then every choice that made its chronology.
  const double width = 1.0 - 2.0 * kMargin;
  double top = 1.0 - kMargin;
  top -= centredLines(c, fitTitle(f.title, width, kTitleScale), top);
  std::string choices;
  for (const std::string& phrase : choicePhrases(f.choices))
    choices += (choices.empty() ? capitalized(phrase) : "; " + phrase);
  top -= centredLines(c, fitTitle(choices + ".", width, kChoicesScale), top);
  top -= 0.3 * kCharHeight;

  // Three parts of the page, each a legend over its panel.
  const Box body{kMargin, kMargin, 1.0 - kMargin, top};
  const double h = body.height();
  const Box parts[3] = {{body.x0, body.y1 - kChronologyShare * h, body.x1, body.y1},
                        {body.x0, body.y0 + kEpsShare * h, body.x1, body.y1 - kChronologyShare * h},
                        {body.x0, body.y0, body.x1, body.y0 + kEpsShare * h}};

  Span y;
  for (float v : f.chronology) y.take(v);
  for (float v : f.smooth) y.take(v);
  if (!y.any) y = {0.0, 2.0, true};
  const double margin = (y.hi - y.lo) * 0.05;
  int most = 0;
  for (int d : f.depth) most = std::max(most, d);

  const std::vector<LegendEntry> legends[3] = {
      chronologyLegend(f), {{"Sample depth: series in each year", kGrey, 4, kSolid}}, epsLegend(f)};
  // A little room above 1, so that an EPS near 1 stays clear of the frame.
  const Axis yAxes[3] = {axisOver(y.lo - margin, y.hi + margin, "Index"),
                         axisOver(0.0, std::max(1.0, most * 1.1), "Series"),
                         axisOver(0.0, 1.05, "EPS")};
  PanelPlan plans[3] = {
      planBelowLegend(c, parts[0], legends[0], axisOver(x0, x1, "", false), yAxes[0]),
      planBelowLegend(c, parts[1], legends[1], axisOver(x0, x1, "", false), yAxes[1]),
      planBelowLegend(c, parts[2], legends[2], axisOver(x0, x1, "Year"), yAxes[2])};
  alignPanels(plans);

  // The chronology over the mean level 1, its spline over it.
  drawPanel(c, plans[0]);
  c.pllsty(kDashed);
  horizontal(c, x0, x1, 1.0f);
  c.pllsty(kSolid);
  yearLine(c, f.firstYear, f.chronology);
  if (!f.smooth.empty()) {
    c.plcol0(kRed);
    c.plwid(2);
    yearLine(c, f.firstYear, f.smooth);
    c.plwid(1);
  }

  // Sample depth: a step for every year, from half a year before it to half
  // a year after.
  drawPanel(c, plans[1]);
  std::vector<float> xs, ys;
  xs.reserve(2 * f.depth.size() + 2);
  ys.reserve(2 * f.depth.size() + 2);
  for (std::size_t k = 0; k < f.depth.size(); ++k) {
    const float year = static_cast<float>(f.firstYear + static_cast<int>(k));
    if (k == 0) {
      xs.push_back(year - 0.5f);
      ys.push_back(0.0f);
    }
    for (float edge : {year - 0.5f, year + 0.5f}) {
      xs.push_back(edge);
      ys.push_back(static_cast<float>(f.depth[k]));
    }
    if (k + 1 == f.depth.size()) {
      xs.push_back(year + 0.5f);
      ys.push_back(0.0f);
    }
  }
  c.plcol0(kGrey);
  c.plfill(xs, ys);
  c.plcol0(kInk);
  c.plline(xs, ys);
  c.plbox("bc", 0.0, 0, "bc", 0.0, 0);  // the frame again, over the area

  // EPS with the 0.85 line.
  drawPanel(c, plans[2]);
  if (!f.eps.empty()) {
    c.plcol0(kRed);
    c.pllsty(kDashed);
    horizontal(c, x0, x1, kEpsThreshold);
    c.pllsty(kSolid);
    c.plcol0(kBlue);
    yearLine(c, f.firstYear, f.eps);
  }
  c.plcol0(kInk);
}

std::string summaryPdfName(std::string_view stem) {
  return std::string(stem) + "_summary.pdf";
}

std::string summaryPngName(std::string_view stem) {
  return std::string(stem) + "_summary.png";
}

void saveSummary(Canvas& canvas, const SummaryFigure& figure, std::string_view stem) {
  const std::string base = std::string(stem) + "_summary";
  for (GraphFormat format : {GraphFormat::kPdf, GraphFormat::kPng}) {
    beginGraphFile(canvas, format, base, kSummaryPngWidth);
    drawSummary(canvas, figure);
    canvas.plend();
  }
}

}  // namespace sylvanex
