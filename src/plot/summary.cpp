#include "plot/summary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/limits.h"
#include "plot/graphfile.h"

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

// The panels in normalized page coordinates (0..1 across and up), on one
// horizontal extent: the chronology gets the most height, sample depth and
// EPS share the rest.
constexpr double kLeft = 0.11, kRight = 0.97;
// The y labels stand clear of numbers of up to five characters.
constexpr double kLabelDistance = 5.0;
struct Band {
  double bottom, top;
};
constexpr Band kChronologyBand{0.50, 0.81};
constexpr Band kDepthBand{0.30, 0.455};
constexpr Band kEpsBand{0.10, 0.255};
// Characters a little smaller than the default: three panels share the page.
constexpr double kTextScale = 0.8;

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

void panel(Canvas& c, Band band, double xmin, double xmax, double ymin, double ymax,
           bool yearNumbers) {
  widen(xmin, xmax);
  widen(ymin, ymax);
  c.plvpor(kLeft, kRight, band.bottom, band.top);
  c.plwind(xmin, xmax, ymin, ymax);
  c.plcol0(kInk);
  c.pllsty(kSolid);
  c.plbox(yearNumbers ? "bcnst" : "bcst", 0.0, 0, "bcnstv", 0.0, 0);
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

void chronologyPanel(Canvas& c, const SummaryFigure& f, double x0, double x1, int lineScale) {
  Span y;
  for (float v : f.chronology) y.take(v);
  for (float v : f.smooth) y.take(v);
  if (!y.any) y = {0.0, 2.0, true};
  const double margin = (y.hi - y.lo) * 0.05;
  panel(c, kChronologyBand, x0, x1, y.lo - margin, y.hi + margin, false);

  // The title and the options above the legends, a line each.
  const std::size_t lines = std::min<std::size_t>(f.options.size(), 2);
  double above = 0.85;  // character heights above the frame
  for (std::size_t i = lines; i-- > 0;) c.plmtex("t", above += 1.3, 0.5, 0.5, f.options[i]);
  c.plschr(1.0);
  c.plmtex("t", (above + 1.5) * kTextScale, 0.5, 0.5, f.title);
  c.plschr(kTextScale);
  c.plmtex("l", kLabelDistance, 0.5, 0.5, "Index");

  // The mean level of an index chronology.
  c.pllsty(kDashed);
  horizontal(c, x0, x1, 1.0f);
  c.pllsty(kSolid);
  c.plwid(lineScale);
  yearLine(c, f.firstYear, f.chronology);
  c.plmtex("t", 0.7, 0.0, 0.0, f.chronologyLegend);
  if (!f.smooth.empty()) {
    c.plcol0(kRed);
    c.plwid(2 * lineScale);
    yearLine(c, f.firstYear, f.smooth);
    c.plmtex("t", 0.7, 1.0, 1.0, std::to_string(f.splineYears) + "-year smoothing spline");
  }
  c.plwid(lineScale);
}

void depthPanel(Canvas& c, const SummaryFigure& f, double x0, double x1) {
  int most = 0;
  for (int d : f.depth) most = std::max(most, d);
  panel(c, kDepthBand, x0, x1, 0.0, std::max(1.0, most * 1.1), false);
  c.plmtex("l", kLabelDistance, 0.5, 0.5, "Series");
  c.plmtex("t", 0.7, 0.0, 0.0, "Sample depth");
  // A step for every year, from half a year before it to half a year after.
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
}

void epsPanel(Canvas& c, const SummaryFigure& f, double x0, double x1, int lineScale) {
  // A little room above 1, so that an EPS near 1 stays clear of the frame.
  panel(c, kEpsBand, x0, x1, 0.0, 1.05, true);
  c.plmtex("l", kLabelDistance, 0.5, 0.5, "EPS");
  c.plmtex("b", 3.0, 0.5, 0.5, "Year");
  if (f.eps.empty()) {
    c.plmtex("t", -3.0, 0.5, 0.5, "No running EPS: the running RBAR window is 0.");
    return;
  }
  c.plmtex("t", 0.7, 0.0, 0.0, "Running EPS (" + std::to_string(f.rbarWindow) + "-year window)");
  c.plcol0(kRed);
  c.pllsty(kDashed);
  horizontal(c, x0, x1, kEpsThreshold);
  c.pllsty(kSolid);
  const std::optional<int> from = epsReliableFrom(f.eps, f.firstYear);
  c.plmtex("t", 0.7, 1.0, 1.0,
           from ? "EPS \u2265 0.85 from " + std::to_string(*from) : std::string("EPS 0.85 line"));
  c.plcol0(kBlue);
  yearLine(c, f.firstYear, f.eps);
  if (std::all_of(f.eps.begin(), f.eps.end(), [](float v) { return std::isnan(v); })) {
    c.plcol0(kInk);
    c.plmtex("t", -3.0, 0.5, 0.5,
             "No running EPS: no " + std::to_string(f.rbarWindow) +
                 "-year window holds three positively correlated series.");
  }
  c.plwid(lineScale);
  c.plcol0(kInk);
}

}  // namespace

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

void drawSummary(Canvas& c, const SummaryFigure& f, int lineScale) {
  const int years = static_cast<int>(f.chronology.size());
  const double x0 = f.firstYear, x1 = f.firstYear + std::max(years - 1, 0);
  c.pladv(0);
  c.plschr(kTextScale);
  c.plwid(lineScale);
  chronologyPanel(c, f, x0, x1, lineScale);
  depthPanel(c, f, x0, x1);
  epsPanel(c, f, x0, x1, lineScale);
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
    beginGraphFile(canvas, format, base);
    drawSummary(canvas, figure);
    canvas.plend();
  }
}

}  // namespace sylvanex
