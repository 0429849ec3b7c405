#include "plot/graphs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "common/fixedfmt.h"
#include "common/limits.h"
#include "common/text.h"
#include "plot/graphnames.h"
#include "plot/layout.h"

namespace sylvanex {

namespace {

struct Range {
  float lo;
  float hi;
  void take(float v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// A value of a curve, or `missing` beyond its end (curves are sized to the
// data, so a position past the last age simply has no value).
float at(std::span<const float> s, int index, float missing) {
  return index >= 0 && static_cast<std::size_t>(index) < s.size()
             ? s[static_cast<std::size_t>(index)]
             : missing;
}

// The number of values to draw of a series said to hold n: never beyond the
// storage.
int countIn(int n, std::span<const float> s) {
  return std::clamp(n, 0, static_cast<int>(s.size()));
}

bool present(std::span<const float> extra) {
  return !extra.empty() && extra[0] != kNoSeries;
}

// Series i of a matrix that holds each series from its first year: its
// count of values, never beyond the storage or the span of nyr years from ify.
std::span<const float> seriesValues(ColumnsView m, std::span<const SeriesYears> iyr, int i, int ify,
                                    int nyr) {
  const SeriesYears& years = iyr[static_cast<std::size_t>(i)];
  const int room = std::max(nyr - (years.first - ify), 0);
  std::span<const float> col = m.column(i);
  return col.first(static_cast<std::size_t>(countIn(std::min(years.count, room), col)));
}

// plenv refuses an empty range ("plenv: Invalid xmin and xmax arguments").
// Equal ends are moved apart by a tenth of the value's magnitude, at most 1
// (1 around 0): a single year becomes year - 1 .. year + 1, a constant index
// of 1.0 becomes 0.9 .. 1.1. Ends that are not finite (only data that are not
// numbers get there) become 0 .. 1. Reversed ends (no value at all: the
// starting values of the search) are left as they are: PLplot draws an empty
// frame.
void openRange(double& lo, double& hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0.0;
    hi = 1.0;
  } else if (lo == hi) {
    const double d = lo == 0.0 ? 1.0 : std::min(1.0, std::fabs(lo) / 10.0);
    lo -= d;
    hi += d;
  }
}

// An axis over lo..hi as the routine computed it, opened where plwind would
// get an empty range.
Axis axis(double lo, double hi, std::string label) {
  openRange(lo, hi);
  return {lo, hi, std::move(label)};
}

// Calendar years first, first + 1, ... into `x` (n values).
void fillYears(std::vector<float>& x, int first, int n) {
  if (x.size() < static_cast<std::size_t>(n)) x.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = static_cast<float>(first + k);
}

std::span<const float> head(const std::vector<float>& v, int n) {
  return std::span<const float>(v).first(static_cast<std::size_t>(n));
}

// Legends of plot1 are left out when their first five characters are blank.
bool hasLegend(std::string_view legend) {
  return !trim(legend.substr(0, std::min<std::size_t>(5, legend.size()))).empty();
}

// A caller's text as it is to be read: without the blanks that padded it
// to its field or lined it up, runs of blanks inside made one.
std::string readable(std::string_view text) {
  std::string out;
  for (char ch : trim(text)) {
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    out += ch;
  }
  return out;
}

// The y label the caller gave, with the measurements named by what they are.
std::string yLabelOf(const PlotContext& ctx, std::string_view label) {
  const std::string text = readable(label);
  return text == kMeasurementsLabel ? ctx.measurements : text;
}

// Between panels one above the other.
constexpr double kPanelGap = 0.02;

constexpr std::string_view kAgeLabel = "Biological age (years)";
constexpr std::string_view kYearLabel = "Year";
constexpr std::string_view kIndexLabel = "Index";

// Two curves that may coincide: the first is drawn this many times wider,
// under the second, so that it shows on both sides of it.
constexpr int kUnderWidth = 3;

// Whether two curves lie on each other over much of their length: their
// mean distance (over the points where both have a value) is below a
// fiftieth of the range they span. Then the first is drawn wide under the
// second; curves apart keep their own widths.
bool coincide(std::span<const float> a, std::span<const float> b) {
  double distance = 0.0;
  int count = 0;
  Range span{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    if (!std::isfinite(a[k]) || !std::isfinite(b[k])) continue;
    distance += std::fabs(double(a[k]) - double(b[k]));
    span.take(a[k]);
    span.take(b[k]);
    ++count;
  }
  return count > 0 && distance / count <= (double(span.hi) - double(span.lo)) / 50.0;
}

// Colours of the series of a data set drawn together (every series of a
// set): eleven that tell apart on white, in the entries of colour map 0 that
// no graph otherwise uses. After eleven series the colours come again with
// dashes, then with shorter dashes.
struct SeriesColour {
  int index;
  int red, green, blue;
};
constexpr SeriesColour kSeriesColours[] = {
    {2, 31, 119, 180},  {3, 255, 127, 14}, {4, 44, 160, 44},    {5, 214, 39, 40},
    {6, 148, 103, 189}, {8, 140, 86, 75},  {10, 227, 119, 194}, {11, 188, 189, 34},
    {12, 23, 190, 207}, {13, 0, 0, 128},   {14, 128, 0, 0},
};
constexpr int kSeriesColourCount = static_cast<int>(std::size(kSeriesColours));

void defineSeriesColours(Canvas& c) {
  for (const SeriesColour& s : kSeriesColours) c.plscol0(s.index, s.red, s.green, s.blue);
}

// Colour and line style of series i.
void seriesPen(Canvas& c, int i) {
  c.plcol0(kSeriesColours[i % kSeriesColourCount].index);
  static constexpr int kStyles[] = {1, 3, 2};
  c.pllsty(kStyles[(i / kSeriesColourCount) % 3]);
}

// Earliest first year and latest last year of the first nser series (0 .. 0
// without series).
Range yearSpan(std::span<const SeriesYears> iyr, int nser) {
  int lo = 0, hi = 0;
  for (int i = 0; i < nser; ++i) {
    const SeriesYears& y = iyr[static_cast<std::size_t>(i)];
    lo = i == 0 ? y.first : std::min(lo, y.first);
    hi = i == 0 ? y.last : std::max(hi, y.last);
  }
  return {static_cast<float>(lo), static_cast<float>(hi)};
}

// Regional-curve store of plt4 and plt5: curve or fit of iteration k, row r.
float stored(ColumnsView store, int iteration, int which, int row, float missing) {
  return at(store.column(2 * iteration + which), row, missing);
}

// y range of plt4 and plt5: all curves and fits, missing values left out,
// zeros left out of the minimum.
Range storeRange(ColumnsView store, int n, int iterations, int offset, float missing) {
  Range r{9999.0f, -9999.0f};
  for (int k = 0; k < iterations; ++k)
    for (int which = 0; which < 2; ++which)
      for (int j = 0; j < n; ++j) {
        const float v = stored(store, k, which, offset + j, missing);
        if (v == missing) continue;
        r.hi = std::max(r.hi, v);
        if (v != 0.0f) r.lo = std::min(r.lo, v);
      }
  return r;
}

// Points (age, curve) and (age, fit) of iteration k where the curve has a
// value, into the three workspaces; returns their number.
int curvePoints(ColumnsView store, int k, int n, int offset, float missing, std::vector<float>& x,
                std::vector<float>& curve, std::vector<float>& fit) {
  const auto size = static_cast<std::size_t>(std::max(n, 0));
  if (x.size() < size) {
    x.resize(size);
    curve.resize(size);
    fit.resize(size);
  }
  int m = 0;
  for (int j = 0; j < n; ++j) {
    const float v = stored(store, k, 0, offset + j, missing);
    if (v == missing) continue;
    const auto p = static_cast<std::size_t>(m++);
    x[p] = static_cast<float>(offset + j + 1);
    curve[p] = v;
    fit[p] = stored(store, k, 1, offset + j, missing);
  }
  return m;
}

// Draws y against x in pieces between values that are not finite.
void finiteRuns(Canvas& c, std::span<const float> x, std::span<const float> y) {
  std::size_t start = 0;
  for (std::size_t k = 0; k <= y.size(); ++k) {
    if (k == y.size() || !std::isfinite(y[k])) {
      if (k > start) c.plline(x.subspan(start, k - start), y.subspan(start, k - start));
      start = k + 1;
    }
  }
}

// A curve that may have gaps: one line when every value is finite (as
// before, also for no values), else a line for each run of finite values.
void lineWithGaps(Canvas& c, std::span<const float> x, std::span<const float> y) {
  if (std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }))
    c.plline(x, y);
  else
    finiteRuns(c, x, y);
}

}  // namespace

std::span<const float> ColumnsView::column(int c) const {
  if (rows <= 0 || c < 0 || c >= cols()) return {};
  return values.subspan(static_cast<std::size_t>(c) * static_cast<std::size_t>(rows),
                        static_cast<std::size_t>(rows));
}

void plot1(PlotContext& ctx, std::span<const float> a, std::span<const float> b, int n,
           int firstYear, std::span<const float> c, const GraphTexts& texts, LineWidths widths) {
  n = countIn(countIn(n, a), b);
  const bool withC = present(c);
  const bool threshold = withC && c[0] == 0.85f;
  const int nc = withC ? countIn(n, c) : 0;

  std::vector<float> x;  // years
  fillYears(x, firstYear, n);

  Range y{100000.0f, -100000.0f};
  bool anyValue = false;
  for (int k = 0; k < n; ++k)
    for (float v : {a[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(k)]})
      if (std::isfinite(v)) {
        y.take(v);
        anyValue = true;
      }
  // Nothing to draw (every value a gap): the frame of an index-like graph.
  if (!anyValue) y = {0.0f, 1.0f};
  // A threshold line (0.85) goes with values that cannot exceed 1.
  if (threshold) y.hi = 1.0f;
  // Margin of a tenth of the range, in whole units: none below a range of 10.
  const int d = static_cast<int>(y.hi - y.lo);
  y.hi += static_cast<float>(d / 10);
  y.lo -= static_cast<float>(d / 10);
  if (widths.c == 0) y.lo = 0.0f;

  // A wider under a thinner B where they coincide, so that both show.
  const bool under =
      coincide(a.first(static_cast<std::size_t>(n)), b.first(static_cast<std::size_t>(n)));
  const int widthA = under ? kUnderWidth * widths.a : widths.a, widthB = widths.b;
  std::vector<LegendEntry> legend;
  if (hasLegend(texts.legendA)) legend.push_back({readable(texts.legendA), kBlue, widthA});
  if (hasLegend(texts.legendB)) legend.push_back({readable(texts.legendB), kRed, widthB});
  const Axis xAxis = axis(firstYear, firstYear + n - 1, readable(texts.xLabel));
  const Axis yAxis = axis(y.lo, y.hi, yLabelOf(ctx, texts.yLabel));

  GraphId id = titledGraphId(texts.title, texts.yLabel);
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, legend);
    drawPanel(cv, area, xAxis, yAxis, {});
    if (withC) {
      cv.plcol0(kBlack);
      cv.plwid(widths.c);
      if (threshold) cv.pllsty(3);
      cv.plline(head(x, nc), c.first(static_cast<std::size_t>(nc)));
      cv.pllsty(1);
    }
    cv.plcol0(kBlue);
    cv.plwid(widthA);
    lineWithGaps(cv, head(x, n), a.first(static_cast<std::size_t>(n)));
    cv.plcol0(kRed);
    cv.plwid(widthB);
    lineWithGaps(cv, head(x, n), b.first(static_cast<std::size_t>(n)));
    cv.plwid(1);
  });
}

void plt1(PlotContext& ctx, std::span<const float> curveA, std::span<const float> curveB,
          int firstAge, int lastAge, float missing, std::string_view title, int offset) {
  std::vector<float> x, ya, yb;  // the points drawn
  const int count = std::max(lastAge - firstAge + 1, 0);
  if (x.size() < static_cast<std::size_t>(count)) {
    x.resize(static_cast<std::size_t>(count));
    ya.resize(static_cast<std::size_t>(count));
    yb.resize(static_cast<std::size_t>(count));
  }
  // The y range covers the values drawn, at ages i + offset. (Taken at ages
  // i without the offset, it would leave the drawn curve's old-age end out
  // of the frame whenever the offset is not 0.)
  Range y{9999.0f, -9999.0f};
  int drawn = 0;  // points with a value of B; missing values are expected only at the end
  for (int p = 0; p < count; ++p) {
    const int age = firstAge + p + offset;
    const float va = at(curveA, age - 1, missing);
    const float vb = at(curveB, age - 1, missing);
    if (va != missing) y.take(va);
    if (vb != missing) {
      y.take(vb);
      ++drawn;
    }
    x[static_cast<std::size_t>(p)] = static_cast<float>(age);
    ya[static_cast<std::size_t>(p)] = va;
    yb[static_cast<std::size_t>(p)] = vb;
  }

  // The fit (B) under the mean of the measurements (A), which it follows.
  const LegendEntry legend[] = {{"Mean by biological age", kRed, 1},
                                {"Fitted regional curve", kBlue, kUnderWidth}};
  const Axis xAxis = axis(0.0, offset + lastAge, std::string(kAgeLabel));
  const Axis yAxis = axis(y.lo, y.hi, ctx.measurements);
  GraphId id = regionalCurveId(title);
  const std::string heading = titled(ctx, readable(title));
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, legend);
    drawPanel(cv, area, xAxis, yAxis, {.grid = true});
    cv.plcol0(kBlue);
    cv.plwid(kUnderWidth);
    cv.plline(head(x, drawn), head(yb, drawn));
    cv.plcol0(kRed);
    cv.plwid(1);
    cv.plline(head(x, drawn), head(ya, drawn));
  });
}

void plt2(PlotContext& ctx, ColumnsView series, int nser, std::span<const SeriesYears> iyr,
          float missing) {
  nser = std::clamp(nser, 0, static_cast<int>(iyr.size()));
  const Range years = yearSpan(iyr, nser);
  const int ify = static_cast<int>(years.lo);
  const int nyr = nser > 0 ? static_cast<int>(years.hi) - ify + 1 : 0;

  // Yearly sums and counts by calendar year from the earliest first year
  // (so negative years need no special room).
  std::vector<float> mean, counts, x;
  mean.assign(static_cast<std::size_t>(nyr), 0.0f);
  counts.assign(static_cast<std::size_t>(nyr), 0.0f);
  Range y{9999.0f, -9999.0f};
  int longest = 0;
  for (int i = 0; i < nser; ++i) {
    std::span<const float> s = seriesValues(series, iyr, i, ify, nyr);
    const auto off = static_cast<std::size_t>(iyr[static_cast<std::size_t>(i)].first - ify);
    longest = std::max(longest, static_cast<int>(s.size()));
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s[k] == missing) continue;
      y.take(s[k]);
      mean[off + k] += s[k];
      counts[off + k] += 1.0f;
    }
  }
  for (int k = 0; k < nyr; ++k)
    if (counts[static_cast<std::size_t>(k)] > 0.0f)
      mean[static_cast<std::size_t>(k)] /= counts[static_cast<std::size_t>(k)];
  fillYears(x, ify, std::max(longest, nyr));

  const Axis top = axis(years.lo, years.hi, "");
  const Axis bottom = axis(years.lo, years.hi, std::string(kYearLabel));
  const Axis yAxis = axis(y.lo, y.hi, std::string(kIndexLabel));
  GraphId id = firstDetrendingId();
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, {});
    const std::vector<Box> panels = stackedAreas(area, 2, kPanelGap);
    drawPanel(cv, panels[0], top, yAxis,
              {.grid = true, .heading = "Indices of every series, each in its colour"});
    defineSeriesColours(cv);
    for (int i = 0; i < nser; ++i) {
      std::span<const float> s = seriesValues(series, iyr, i, ify, nyr);
      const int off = iyr[static_cast<std::size_t>(i)].first - ify;
      seriesPen(cv, i);
      cv.plline(std::span<const float>(x).subspan(static_cast<std::size_t>(off), s.size()), s);
    }
    cv.pllsty(1);
    drawPanel(cv, panels[1], bottom, yAxis, {.grid = true, .heading = "Average indices"});
    cv.plcol0(kRed);
    cv.plline(head(x, nyr), head(mean, nyr));
  });
}

int plt3(PlotContext& ctx, std::span<const float> byYear, std::span<const float> byRing,
         std::span<const float> regionalCurve, std::span<const SeriesYears> iyr, float missing,
         int curveLength, int series, int n, std::span<const std::string> ids,
         std::string_view title, std::span<const int> pith, int offset) {
  assert(series >= 0 && static_cast<std::size_t>(series) < iyr.size());
  const auto i = static_cast<std::size_t>(series);
  const int nRing = countIn(n, byRing);
  const int nYear = countIn(n, byYear);
  const int pithOffset = i < pith.size() ? pith[i] : 0;
  const std::string_view id = i < ids.size() ? trimRight(ids[i]) : std::string_view();

  std::vector<float> ages, years, rcAges, rcValues;  // the points drawn
  const int longest = std::max(nRing, nYear);
  if (ages.size() < static_cast<std::size_t>(longest)) {
    ages.resize(static_cast<std::size_t>(longest));
    years.resize(static_cast<std::size_t>(longest));
  }
  for (int t = 0; t < longest; ++t) {
    ages[static_cast<std::size_t>(t)] = static_cast<float>(pithOffset + t + 1);
    years[static_cast<std::size_t>(t)] = static_cast<float>(iyr[i].first + t);
  }
  const auto rcSize = static_cast<std::size_t>(std::max(curveLength, 0));
  if (rcAges.size() < rcSize) {
    rcAges.resize(rcSize);
    rcValues.resize(rcSize);
  }

  float topMax = -9999.0f;
  for (int t = 0; t < nRing; ++t)
    if (byRing[static_cast<std::size_t>(t)] != missing)
      topMax = std::max(topMax, byRing[static_cast<std::size_t>(t)]);
  int nrc = 0;
  for (int j = 1; j <= curveLength; ++j) {
    const float v = at(regionalCurve, offset + j - 1, missing);
    if (v == missing) continue;
    topMax = std::max(topMax, v);
    rcAges[static_cast<std::size_t>(nrc)] = static_cast<float>(offset + j);
    rcValues[static_cast<std::size_t>(nrc++)] = v;
  }
  Range bottom{9999.0f, -9999.0f};
  for (int t = 0; t < nYear; ++t)
    if (byYear[static_cast<std::size_t>(t)] != missing)
      bottom.take(byYear[static_cast<std::size_t>(t)]);

  const std::string seriesName = "Series " + std::string(id);
  const LegendEntry legend[] = {{seriesName, kRed, 1}, {"Regional curve", kBlue, kUnderWidth}};
  const Axis ageAxis = axis(0.0, offset + curveLength, std::string(kAgeLabel));
  const Axis topY = axis(0.0, topMax, ctx.measurements);
  const Axis yearAxis = axis(iyr[i].first, iyr[i].last, std::string(kYearLabel));
  const Axis bottomY = axis(bottom.lo, bottom.hi, ctx.measurements);
  GraphId graph = seriesAgainstCurveId(readable(title), id);
  const std::string heading = titled(ctx, graph.name);
  const PlotOutcome outcome =
      showPlot(ctx, PlotMenu::kWithNoMore, std::move(graph), [&](Canvas& cv) {
        const Box area = beginPage(cv, heading, legend);
        const std::vector<Box> panels = stackedAreas(area, 2, kPanelGap);
        drawPanel(cv, panels[0], ageAxis, topY,
                  {.grid = true, .heading = "By biological age, against the regional curve"});
        cv.plcol0(kBlue);
        cv.plwid(kUnderWidth);
        cv.plline(head(rcAges, nrc), head(rcValues, nrc));
        cv.plcol0(kRed);
        cv.plwid(1);
        cv.plline(head(ages, nRing), byRing.first(static_cast<std::size_t>(nRing)));
        drawPanel(cv, panels[1], yearAxis, bottomY, {.grid = true, .heading = "By calendar year"});
        cv.plcol0(kRed);
        cv.plline(head(years, nYear), byYear.first(static_cast<std::size_t>(nYear)));
      });
  return outcome == PlotOutcome::kNoMorePlots ? 0 : 1;
}

namespace {

// Columns and rows of a page of `panels` regional curve panels.
std::pair<int, int> panelGrid(int panels) {
  if (panels <= 1) return {1, 1};
  if (panels == 2) return {2, 1};
  if (panels <= 4) return {2, 2};
  return {3, 2};
}

}  // namespace

void plt4(PlotContext& ctx, ColumnsView store, int n, int iterations, int offset, float missing) {
  if (iterations > kMostRegionalPanels) {
    Console& con = ctx.con;
    con.put();
    con.say("Too many Regional curves to plot. Try ");
    con.say("plotting them outside this program.");
    con.pause(" Hit RETURN to Continue");
    return;
  }
  const Range y = storeRange(store, n, iterations, offset, missing);
  std::vector<float> x, curve, fit;  // the points of one iteration
  const int pages = std::max(1, (iterations + kPanelsPerPage - 1) / kPanelsPerPage);
  // The fit under the mean curve it smooths.
  const LegendEntry legend[] = {{"Mean by biological age", kBlue, 1},
                                {"Fitted regional curve", kRed, kUnderWidth}};

  GraphId id = regionalIterationsId();
  id.pages = pages;
  const std::string name = id.name;
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    for (int page = 0; page < pages; ++page) {
      const int first = page * kPanelsPerPage;
      const int count = std::min(kPanelsPerPage, iterations - first);
      const std::string heading =
          titled(ctx, pages == 1 ? name
                                 : name + " (page " + std::to_string(page + 1) + " of " +
                                       std::to_string(pages) + ")");
      const Box area = beginPage(cv, heading, legend);
      const auto [columns, rows] = panelGrid(pages == 1 ? count : kPanelsPerPage);
      const std::vector<Box> cells = gridAreas(area, columns, rows, 0.01);
      // Planned twice: the second time every y label is fitted into the
      // lowest frame of the page, so that the labels of the page match.
      std::vector<PanelPlan> plans;
      double lowest = 0.0;
      for (int round = 0; round < 2; ++round) {
        plans.clear();
        for (int p = 0; p < count; ++p) {
          const int k = first + p;
          const bool leftColumn = p % columns == 0;
          const bool bottomRow = p + columns >= count || p / columns == rows - 1;
          const Axis xAxis = axis(0.0, offset + n - 1, bottomRow ? std::string(kAgeLabel) : "");
          const Axis yAxis = axis(y.lo, y.hi, leftColumn ? ctx.measurements : "");
          plans.push_back(planPanel(
              cells[static_cast<std::size_t>(p)], xAxis, yAxis,
              {.grid = true,
               .textScale = 0.75,
               .heading = k == 0 ? std::string("Initial RC and Fit") : "Iteration #" + fmtI(k, 3),
               .yLabelRoom = lowest}));
        }
        lowest = plans.front().frame.height();
        for (const PanelPlan& plan : plans) lowest = std::min(lowest, plan.frame.height());
      }
      for (int p = 0; p < count; ++p) {
        const int k = first + p;
        drawPanel(cv, plans[static_cast<std::size_t>(p)]);
        const int m = curvePoints(store, k, n, offset, missing, x, curve, fit);
        cv.plcol0(kRed);
        cv.plwid(kUnderWidth);
        cv.plline(head(x, m), head(fit, m));
        cv.plcol0(kBlue);
        cv.plwid(1);
        cv.plline(head(x, m), head(curve, m));
      }
    }
  });
}

void plt5(PlotContext& ctx, ColumnsView store, int n, int iterations, int offset, float missing) {
  const Range y = storeRange(store, n, iterations, offset, missing);
  std::vector<float> x, curve, fit;  // the points of one iteration

  // The initial curve widest and lowest, the final one on top; the curves of
  // the iterations between them black. A single curve is the final one.
  std::vector<LegendEntry> legend;
  if (iterations >= 2) legend.push_back({"Initial", kBlue, kUnderWidth});
  if (iterations >= 3) legend.push_back({"Iterations between", kBlack, 1});
  legend.push_back({"Final", kRed, 1});
  const Axis xAxis = axis(0.0, n + 10, std::string(kAgeLabel));
  const Axis yAxis = axis(y.lo, y.hi, ctx.measurements);
  GraphId id = regionalCurvesId();
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, legend);
    drawPanel(cv, area, xAxis, yAxis, {.grid = true});
    auto draw = [&](int k, int colour, int width) {
      // Missing values are left out, as in plt4.
      const int m = curvePoints(store, k, n, offset, missing, x, curve, fit);
      cv.plcol0(colour);
      cv.plwid(width);
      cv.plline(head(x, m), head(curve, m));
    };
    if (iterations >= 2) draw(0, kBlue, kUnderWidth);
    for (int k = 1; k < iterations - 1; ++k) draw(k, kBlack, 1);
    if (iterations >= 1) draw(iterations - 1, kRed, 1);
    cv.plwid(1);
  });
}

void plt6(PlotContext& ctx, ColumnsView table, int n, std::string_view legend1,
          std::string_view legend2) {
  std::span<const float> freq = table.column(0);
  n = countIn(countIn(countIn(n, freq), table.column(1)), table.column(2));
  std::vector<float> p1, p2;  // log10 powers
  if (p1.size() < static_cast<std::size_t>(n)) {
    p1.resize(static_cast<std::size_t>(n));
    p2.resize(static_cast<std::size_t>(n));
  }
  Range x{0.0f, 0.0f};
  Range y{999.0f, -999.0f};
  for (int k = 0; k < n; ++k) {
    const auto r = static_cast<std::size_t>(k);
    if (k == 0) x = {freq[r], freq[r]};
    x.take(freq[r]);
    // log10 as the natural logarithm times 0.4342945. A power of 0 or below
    // has no logarithm: it stays out of the range and breaks the line.
    p1[r] = std::log(table.column(1)[r]) * 0.4342945f;
    p2[r] = std::log(table.column(2)[r]) * 0.4342945f;
    if (std::isfinite(p1[r])) y.take(p1[r]);
    if (std::isfinite(p2[r])) y.take(p2[r]);
  }

  // The first spectrum wider and under the second where they coincide:
  // identical spectra show as a red line inside a blue one.
  const int widthA = coincide(head(p1, n), head(p2, n)) ? kUnderWidth : 1;
  const LegendEntry legend[] = {{readable(legend1), kBlue, widthA}, {readable(legend2), kRed, 1}};
  const Axis xAxis = axis(x.lo, x.hi, "Frequency (cycles per year)");
  Axis yAxis = axis(y.lo, y.hi, "Power (logarithmic scale)");
  yAxis.logarithmic = true;
  GraphId id = spectraId(legend1, legend2);
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, legend);
    drawPanel(cv, area, xAxis, yAxis, {});
    cv.plcol0(kBlue);
    cv.plwid(widthA);
    finiteRuns(cv, freq.first(static_cast<std::size_t>(n)), head(p1, n));
    cv.plcol0(kRed);
    cv.plwid(1);
    finiteRuns(cv, freq.first(static_cast<std::size_t>(n)), head(p2, n));
  });
}

void spaghetti(PlotContext& ctx, ColumnsView curves, std::span<const float> extra, int n,
               int ncurves, int firstYear, const GraphTexts& texts) {
  ncurves = std::clamp(ncurves, 0, curves.cols());
  n = std::clamp(n, 0, curves.rows);
  std::vector<float> x;  // years
  fillYears(x, firstYear, n);

  Range y{100000.0f, -100000.0f};
  for (int k = 0; k < ncurves; ++k)
    for (float v : curves.column(k).first(static_cast<std::size_t>(n)))
      if (v != kMissing) y.take(v);
  const float margin = (y.hi - y.lo) / 20.0f;
  y.hi += margin;
  y.lo -= margin;
  const int nExtra = present(extra) ? countIn(n, extra) : 0;

  // The first curve widest and lowest, the last on top.
  const LegendEntry legend[] = {{readable(texts.legendA), kBlue, kUnderWidth},
                                {readable(texts.legendB), kRed, 1}};
  const Axis xAxis = axis(firstYear, firstYear + n - 1, readable(texts.xLabel));
  const Axis yAxis = axis(y.lo, y.hi, yLabelOf(ctx, texts.yLabel));
  GraphId id = titledGraphId(texts.title, texts.yLabel);
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kStandard, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, legend);
    drawPanel(cv, area, xAxis, yAxis, {});
    if (nExtra > 0) {
      cv.plcol0(kBlack);
      cv.plline(head(x, nExtra), extra.first(static_cast<std::size_t>(nExtra)));
    }
    for (int k = 0; k < ncurves; ++k) {
      const bool firstCurve = k == 0 && ncurves > 1;
      cv.plcol0(k == ncurves - 1 ? kRed : firstCurve ? kBlue : kBlack);
      cv.plwid(firstCurve ? kUnderWidth : 1);
      cv.plline(head(x, n), curves.column(k).first(static_cast<std::size_t>(n)));
    }
    cv.plwid(1);
  });
}

void linguine2(PlotContext& ctx, ColumnsView setA, ColumnsView setB, std::span<const float> extra,
               int nser, std::span<const SeriesYears> iyr, const GraphTexts& texts) {
  nser = std::clamp(nser, 0, static_cast<int>(iyr.size()));
  const Range years = yearSpan(iyr, nser);
  const int ify = static_cast<int>(years.lo);
  const int nyr = nser > 0 ? static_cast<int>(years.hi) - ify + 1 : 0;
  std::vector<float> x;  // calendar years from IFY
  fillYears(x, ify, nyr);

  Range y{100000.0f, -100000.0f};
  for (ColumnsView set : {setA, setB})
    for (int i = 0; i < nser; ++i)
      for (float v : seriesValues(set, iyr, i, ify, nyr))
        if (v != kMissing) y.take(v);
  const float margin = (y.hi - y.lo) / 10.0f;
  y.hi += margin;
  y.lo -= margin;
  if (y.lo < 0.0f) y.lo = 0.0f;
  const int nExtra = present(extra) ? countIn(nyr, extra) : 0;

  // Set A above, set B below on the same axes, each series in the same
  // colour in both: how each series changed, series by series.
  auto drawSet = [&](Canvas& cv, ColumnsView set) {
    if (nExtra > 0) {
      cv.plcol0(kBlack);
      cv.plwid(2);
      cv.plline(head(x, nExtra), extra.first(static_cast<std::size_t>(nExtra)));
      cv.plwid(1);
    }
    for (int i = 0; i < nser; ++i) {
      std::span<const float> s = seriesValues(set, iyr, i, ify, nyr);
      const auto off = static_cast<std::size_t>(iyr[static_cast<std::size_t>(i)].first - ify);
      seriesPen(cv, i);
      cv.plline(std::span<const float>(x).subspan(off, s.size()), s);
    }
    cv.pllsty(1);
  };
  const Axis top = axis(years.lo, years.hi, "");
  const Axis bottom = axis(years.lo, years.hi, readable(texts.xLabel));
  const Axis yAxis = axis(y.lo, y.hi, yLabelOf(ctx, texts.yLabel));
  GraphId id = titledGraphId(texts.title, texts.yLabel);
  const std::string heading = titled(ctx, id.name);
  showPlot(ctx, PlotMenu::kNone, std::move(id), [&](Canvas& cv) {
    const Box area = beginPage(cv, heading, {});
    const std::vector<Box> panels = stackedAreas(area, 2, kPanelGap);
    defineSeriesColours(cv);
    drawPanel(cv, panels[0], top, yAxis,
              {.heading = readable(texts.legendA) + ", each series in its colour"});
    drawSet(cv, setA);
    drawPanel(cv, panels[1], bottom, yAxis,
              {.heading = readable(texts.legendB) + ", the same series in the same colours"});
    drawSet(cv, setB);
  });
}

namespace {

GraphTexts textsOf(const GraphLabels& l) {
  return {l.xLabel, l.yLabel, l.title, l.legendA, l.legendB};
}

ColumnsView viewOf(const GraphColumns& c) {
  return ColumnsView(c.values, c.rows);
}

template <class... Kinds>
struct Drawers : Kinds... {
  using Kinds::operator()...;
};
template <class... Kinds>
Drawers(Kinds...) -> Drawers<Kinds...>;

}  // namespace

GraphReply showGraph(PlotContext& ctx, const Graph& graph) {
  return std::visit(
      Drawers{
          [&](const YearSeriesGraph& g) {
            plot1(ctx, g.a, g.b, g.n, g.firstYear, g.c, textsOf(g.texts),
                  {g.widthA, g.widthB, g.widthC});
            return GraphReply::kContinue;
          },
          [&](const AgeCurvesGraph& g) {
            plt1(ctx, g.mean, g.fitted, g.firstAge, g.lastAge, g.missing, g.title, g.offset);
            return GraphReply::kContinue;
          },
          [&](const SeriesPanelsGraph& g) {
            plt2(ctx, viewOf(g.series), g.nser, g.iyr, g.missing);
            return GraphReply::kContinue;
          },
          [&](const SeriesAgainstCurveGraph& g) {
            const int more = plt3(ctx, g.byYear, g.byRing, g.regionalCurve, g.iyr, g.missing,
                                  g.curveLength, g.series, g.n, g.ids, g.title, g.pith, g.offset);
            return more == 0 ? GraphReply::kNoMorePlots : GraphReply::kContinue;
          },
          [&](const RegionalHistoryGraph& g) {
            if (g.panels)
              plt4(ctx, viewOf(g.store), g.n, g.slots, g.offset, g.missing);
            else
              plt5(ctx, viewOf(g.store), g.n, g.slots, g.offset, g.missing);
            return GraphReply::kContinue;
          },
          [&](const SpectraGraph& g) {
            plt6(ctx, viewOf(g.table), g.n, g.legend1, g.legend2);
            return GraphReply::kContinue;
          },
          [&](const CurvesGraph& g) {
            spaghetti(ctx, viewOf(g.curves), g.extra, g.n, g.ncurves, g.firstYear,
                      textsOf(g.texts));
            return GraphReply::kContinue;
          },
          [&](const SeriesSetsGraph& g) {
            linguine2(ctx, viewOf(g.setA), viewOf(g.setB), g.extra, g.nser, g.iyr,
                      textsOf(g.texts));
            return GraphReply::kContinue;
          },
      },
      graph);
}

}  // namespace sylvanex
