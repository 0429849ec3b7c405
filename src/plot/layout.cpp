#include "plot/layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "plot/protocol.h"

namespace sylvanex {

namespace {

// Advance widths of DejaVu Sans for the characters 32 to 126, in 1/2048 of
// its em.
constexpr std::array<int, 95> kAdvance = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// The em of the cairo devices' font is 1.27 character heights; a little more
// leaves room for rounding and for fonts a little wider.
constexpr double kEmPerCharHeight = 1.30;

// Margins of the page, in page units.
constexpr double kSideMargin = 0.02;
constexpr double kTopMargin = 0.015;
// Text sizes of the page's title and legend.
constexpr double kTitleScale = 1.0;
constexpr double kLegendScale = 0.9;
// The colour of grid lines (an entry of colour map 0 no graph uses
// otherwise).
constexpr int kGridColour = 7;
// Distance between the lines of a text block, in its character heights:
// more than the height of a text's box, so lines never touch.
constexpr double kLinePitch = kTextAbove + kTextBelow + 0.15;

double heightOf(double scale) {
  return scale * kCharHeight;
}
double widthUnit(double scale) {
  return scale * kCharHeight / kPageAspect;
}

// Writes `text` on the whole page with its middle at height y, at x with
// justification `just` (0 left, 0.5 centred, 1 right).
void pageText(Canvas& c, double x, double y, double just, double scale, std::string_view text) {
  c.plvpor(0.0, 1.0, 0.0, 1.0);
  c.plschr(scale);
  c.plmtex("t", (y - 1.0) / heightOf(scale), x, just, text);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t blank = text.find(' ', at);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Pieces of `word` each at most `width` character heights wide (at least
// one character each).
std::vector<std::string> brokenWord(const std::string& word, double width) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t at = 0;
  while (at < word.size()) {
    // One UTF-8 character.
    std::size_t next = at + 1;
    while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
    const std::string ch = word.substr(at, next - at);
    if (!piece.empty() && textWidth(piece + ch) > width) {
      pieces.push_back(piece);
      piece.clear();
    }
    piece += ch;
    at = next;
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// `text` in lines at most `width` character heights wide, broken between
// words (inside a word only when the word alone is wider).
std::vector<std::string> wrapped(std::string_view text, double width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words(text)) {
    std::vector<std::string> pieces =
        textWidth(word) > width ? brokenWord(word, width) : std::vector<std::string>{word};
    for (const std::string& piece : pieces) {
      const std::string joined = line.empty() ? piece : line + " " + piece;
      if (!line.empty() && textWidth(joined) > width) {
        lines.push_back(line);
        line = piece;
      } else {
        line = joined;
      }
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// Two lines split after the data set's ": " when both fit: the graph's
// name on a line of its own reads better than a split in its middle.
std::vector<std::string> wrappedAtName(std::string_view text, double width) {
  const std::size_t colon = text.find(": ");
  if (colon != std::string_view::npos) {
    const std::string first(text.substr(0, colon + 1)), second(text.substr(colon + 2));
    if (textWidth(first) <= width && textWidth(second) <= width) return {first, second};
  }
  return wrapped(text, width);
}

std::string formatted(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string s = buffer;
  if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-') s.erase(0, 1);
  return s;
}

// A decade's number: 10^k as a decimal number, or as 1e-7 far from 1.
std::string decadeLabel(double exponent) {
  const double value = std::pow(10.0, exponent);
  if (exponent >= -4.0 && exponent <= 5.0) {
    const int decimals = std::max(0, static_cast<int>(std::ceil(-exponent - 1e-9)));
    return formatted(value, decimals);
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0e", value);
  std::string s = buffer;  // "1e-07": the exponent without its leading zero
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e), exp = s.substr(e + 1);
  const bool negative = exp.front() == '-';
  exp.erase(0, exp.find_first_not_of("+-0"));
  return mantissa + "e" + (negative ? "-" : "") + exp;
}

double widest(const std::vector<std::string>& texts) {
  double w = 0.0;
  for (const std::string& t : texts) w = std::max(w, textWidth(t));
  return w;
}

}  // namespace

double textWidth(std::string_view text) {
  double units = 0.0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 32 && byte <= 126)
      units += kAdvance[byte - 32];
    else if ((byte & 0xC0) != 0x80)  // the first byte of any other character: one em
      units += 2048;
  }
  return units / 2048.0 * kEmPerCharHeight;
}

bool Box::overlaps(const Box& o) const {
  return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
}

bool Box::inside(const Box& outer, double tolerance) const {
  return x0 >= outer.x0 - tolerance && x1 <= outer.x1 + tolerance && y0 >= outer.y0 - tolerance &&
         y1 <= outer.y1 + tolerance;
}

Box textBox(const Box& vp, std::string_view side, double disp, double pos, double just,
            double scale, std::string_view text) {
  const double hy = heightOf(scale), hx = widthUnit(scale);
  const double length = textWidth(text);
  const bool along = side.find('v') == std::string_view::npos;
  const char edge = side.empty() ? 't' : side.front();
  if (edge == 't' || edge == 'b' || !along) {
    // Horizontal text.
    double x = 0.0, y = 0.0;
    if (edge == 't' || edge == 'b') {
      x = vp.x0 + pos * vp.width();
      y = edge == 't' ? vp.y1 + disp * hy : vp.y0 - disp * hy;
    } else {
      x = edge == 'l' ? vp.x0 - disp * hx : vp.x1 + disp * hx;
      y = vp.y0 + pos * vp.height();
    }
    const double w = length * hx;
    return {x - just * w, y - kTextBelow * hy, x + (1.0 - just) * w, y + kTextAbove * hy};
  }
  // Along a side edge, reading upwards: the tops of the characters point
  // to the left.
  const double x = edge == 'l' ? vp.x0 - disp * hx : vp.x1 + disp * hx;
  const double y = vp.y0 + pos * vp.height();
  const double h = length * hy;
  return {x - kTextAbove * hx, y - just * h, x + kTextBelow * hx, y + (1.0 - just) * h};
}

// `text` fitted into `room` character heights of scale 1, as fitTitle says.
FittedText fitText(std::string_view text, double room, double scale) {
  const double whole = textWidth(text);
  const std::string_view title = text;
  if (whole * scale <= room) return {{std::string(title)}, scale};
  const double smallest = 0.85 * scale;
  if (whole * smallest <= room) return {{std::string(title)}, room / whole};
  std::vector<std::string> lines = wrappedAtName(title, room / scale);
  if (lines.size() <= 2) return {lines, scale};
  return {wrapped(title, room / smallest), smallest};
}

FittedText fitTitle(std::string_view title, double width, double scale) {
  return fitText(title, width / widthUnit(1.0), scale);
}

Ticks axisTicks(const Axis& axis, double room, double scale, bool across) {
  Ticks t;
  const double range = axis.hi - axis.lo;
  if (!(range > 0.0) || !std::isfinite(range)) return t;
  const double hy = heightOf(scale), hx = widthUnit(scale);
  // The room one number takes along the axis, with a gap.
  auto needs = [&](const std::vector<std::string>& labels) {
    return across ? (widest(labels) + 1.2) * hx : (kTextAbove + kTextBelow + 0.3) * hy;
  };
  if (axis.logarithmic) {
    for (double k = std::ceil(axis.lo - 1e-9); k <= axis.hi + 1e-9; k += 1.0) t.at.push_back(k);
    if (t.at.size() < 3) {
      // Less than three decades: 1, 2 and 5 of each.
      t.at.clear();
      for (double k = std::floor(axis.lo); k <= axis.hi; k += 1.0)
        for (double m : {1.0, 2.0, 5.0}) {
          const double v = k + std::log10(m);
          if (v >= axis.lo - 1e-9 && v <= axis.hi + 1e-9) t.at.push_back(v);
        }
    }
    for (double v : t.at) {
      const double whole = std::round(v);
      t.labels.push_back(std::fabs(v - whole) < 1e-9
                             ? decadeLabel(whole)
                             : formatted(std::pow(10.0, v), std::max(0, -int(std::floor(v)))));
    }
    // Every other decade while they crowd each other.
    while (t.at.size() > 2 &&
           needs(t.labels) * (t.at.size() - 1) > room * (t.at.back() - t.at[0]) / range) {
      Ticks fewer;
      for (std::size_t i = 0; i < t.at.size(); i += 2) {
        fewer.at.push_back(t.at[i]);
        fewer.labels.push_back(t.labels[i]);
      }
      t = fewer;
    }
    return t;
  }
  const double raw = range / 8.0;  // at most eight steps
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  static constexpr double kMultiples[] = {1.0, 2.0, 5.0};
  std::size_t m = 0;
  while (kMultiples[m] * magnitude < raw * (1.0 - 1e-9)) {
    if (++m == std::size(kMultiples)) {
      m = 0;
      magnitude *= 10.0;
      ++exponent;
    }
  }
  for (int tries = 0; tries < 30; ++tries) {
    const double step = kMultiples[m] * magnitude;
    const int decimals = std::max(0, -exponent);
    Ticks candidate;
    candidate.step = step;
    for (double k = std::ceil(axis.lo / step - 1e-9); k * step <= axis.hi + step * 1e-9; k += 1.0) {
      const double v = k * step;
      candidate.at.push_back(v);
      candidate.labels.push_back(formatted(v, decimals));
    }
    if (candidate.at.size() <= 1 || needs(candidate.labels) <= room * step / range)
      return candidate;
    if (++m == std::size(kMultiples)) {
      m = 0;
      magnitude *= 10.0;
      ++exponent;
    }
  }
  return t;
}

double drawLegend(Canvas& c, const Box& area, std::span<const LegendEntry> legend, double scale) {
  if (legend.empty()) return 0.0;
  const double hy = heightOf(scale), hx = widthUnit(scale);
  constexpr double kSample = 2.5, kSampleGap = 0.6, kEntryGap = 2.2;  // character heights
  auto sampled = [](const LegendEntry& e) { return e.width > 0; };
  auto entryWidth = [&](const LegendEntry& e) {
    return ((sampled(e) ? kSample + kSampleGap : 0.0) + textWidth(e.text)) * hx;
  };
  // Rows of entries, each as wide as the area allows (one entry at least).
  std::vector<std::vector<const LegendEntry*>> rows(1);
  double used = 0.0;
  for (const LegendEntry& e : legend) {
    const double w = entryWidth(e);
    if (!rows.back().empty() && used + kEntryGap * hx + w > area.width()) {
      rows.emplace_back();
      used = 0.0;
    }
    used += (rows.back().empty() ? 0.0 : kEntryGap * hx) + w;
    rows.back().push_back(&e);
  }
  double y = area.y1 - kTextAbove * hy;
  for (const auto& row : rows) {
    double total = 0.0;
    for (const LegendEntry* e : row) total += entryWidth(*e);
    total += kEntryGap * hx * static_cast<double>(row.size() - 1);
    double x = area.x0 + std::max(0.0, (area.width() - total) / 2.0);
    for (const LegendEntry* e : row) {
      double textAt = x;
      if (sampled(*e)) {
        c.plvpor(0.0, 1.0, 0.0, 1.0);
        c.plwind(0.0, 1.0, 0.0, 1.0);
        c.plcol0(e->colour);
        c.plwid(e->width);
        c.pllsty(e->style);
        const float xs[2] = {static_cast<float>(x), static_cast<float>(x + kSample * hx)};
        const float ys[2] = {static_cast<float>(y), static_cast<float>(y)};
        c.plline(xs, ys);
        c.pllsty(1);
        c.plwid(1);
        c.plcol0(kBlack);
        textAt += (kSample + kSampleGap) * hx;
      }
      pageText(c, textAt, y, 0.0, scale, e->text);
      x += entryWidth(*e) + kEntryGap * hx;
    }
    y -= kLinePitch * hy;
  }
  return static_cast<double>(rows.size()) * kLinePitch * hy;
}

Box beginPage(Canvas& c, std::string_view title, std::span<const LegendEntry> legend) {
  c.pladv(0);
  c.plcol0(kBlack);
  c.plwid(1);
  c.pllsty(1);
  const double width = 1.0 - 2.0 * kSideMargin;
  const FittedText fit = fitTitle(title, width, kTitleScale);
  const double hy = heightOf(fit.scale);
  double top = 1.0 - kTopMargin;
  for (const std::string& line : fit.lines) {
    pageText(c, 0.5, top - kTextAbove * hy, 0.5, fit.scale, line);
    top -= kLinePitch * hy;
  }
  top += (kLinePitch - kTextAbove - kTextBelow) * hy;  // no gap after the last line
  top -= 0.3 * heightOf(kLegendScale);
  top -= drawLegend(c, {kSideMargin, 0.0, 1.0 - kSideMargin, top}, legend, kLegendScale);
  c.plschr(1.0);
  return {kSideMargin, kSideMargin, 1.0 - kSideMargin, top};
}

namespace {

constexpr double kNumberGap = 0.6;    // between the frame and its y numbers
constexpr double kNumbersDisp = 1.5;  // x numbers below the frame
constexpr double kLabelDisp = kNumbersDisp + kTextAbove + kTextBelow + 0.2;  // the x label
constexpr double kHeadingDisp = kTextAbove + 0.1 + kTextBelow;

// The x ticks of a plan for its frame's width, and the right edge that
// leaves half the widest x number room beyond the frame.
void placeRight(PanelPlan& plan, double areaRight) {
  const double hx = widthUnit(plan.style.textScale);
  const double s = plan.style.textScale;
  if (!plan.x.numbers) {
    plan.frame.x1 = areaRight - 0.2 * hx;
    return;
  }
  plan.xTicks = axisTicks(plan.x, areaRight - plan.frame.x0, s, true);
  plan.frame.x1 = areaRight - (widest(plan.xTicks.labels) / 2.0 + 0.2) * hx;
  plan.xTicks = axisTicks(plan.x, plan.frame.width(), s, true);
}

}  // namespace

PanelPlan planPanel(const Box& area, const Axis& x, const Axis& y, const PanelStyle& style) {
  PanelPlan plan{area, {}, x, y, style, {}, {}, {}, 0.0};
  const double s = style.textScale;
  const double hy = heightOf(s), hx = widthUnit(s);
  // Above the frame: the heading, or room for the top number of the y axis.
  const bool heading = !style.heading.empty();
  const double top = area.y1 - (heading ? (kHeadingDisp + kTextAbove) * hy : kTextAbove * hy);
  // Below: the numbers, the label under them.
  const double bottom = area.y0 + (x.numbers ? kNumbersDisp + kTextBelow : kTextBelow) * hy +
                        (x.label.empty() ? 0.0 : (kLabelDisp - kNumbersDisp) * hy);
  plan.yTicks = y.numbers ? axisTicks(y, top - bottom, s, false) : Ticks{};
  const double yNumbers = widest(plan.yTicks.labels);
  // The y label along the frame's height: smaller, or on two lines, when it
  // is longer than that.
  const double labelRoom = style.yLabelRoom > 0.0 ? style.yLabelRoom : top - bottom;
  plan.yLabel =
      y.label.empty() ? FittedText{{}, s} : fitText(y.label, labelRoom / heightOf(1.0), s);
  const double labelHeight = plan.yLabel.scale / s;  // its character height in the panel's
  plan.yLabelDisp = kNumberGap + yNumbers + 0.4 + kTextBelow * labelHeight;
  const double yLabelWidth =
      (static_cast<double>(plan.yLabel.lines.size()) - 1.0) * kLinePitch * labelHeight;
  const double left =
      area.x0 + (y.label.empty() ? yNumbers + kNumberGap + 0.2
                                 : plan.yLabelDisp + yLabelWidth + kTextAbove * labelHeight + 0.1) *
                    hx;
  plan.frame = {left, bottom, left, top};
  placeRight(plan, area.x1);
  return plan;
}

void alignPanels(std::span<PanelPlan> plans) {
  double left = 0.0, right = 1.0;
  for (const PanelPlan& p : plans) {
    left = std::max(left, p.frame.x0);
    right = std::min(right, p.frame.x1);
  }
  for (PanelPlan& p : plans) {
    p.frame.x0 = left;
    placeRight(p, p.area.x1);
    p.frame.x1 = right;
    if (p.x.numbers) p.xTicks = axisTicks(p.x, right - left, p.style.textScale, true);
  }
}

Box drawPanel(Canvas& c, const PanelPlan& plan) {
  const Axis& x = plan.x;
  const Axis& y = plan.y;
  const Box& frame = plan.frame;
  const double s = plan.style.textScale;
  const double hx = widthUnit(s);
  c.plvpor(frame.x0, frame.x1, frame.y0, frame.y1);
  c.plwind(x.lo, x.hi, y.lo, y.hi);
  c.plcol0(kBlack);
  c.plwid(1);
  c.pllsty(1);
  std::string xOptions = "bcst", yOptions = "bcst";
  if (x.logarithmic) xOptions += "l";
  if (y.logarithmic) yOptions += "l";
  if (plan.style.grid) {
    // Light grey lines at the major ticks, under the frame.
    c.plscol0(kGridColour, 210, 210, 210);
    c.plcol0(kGridColour);
    c.plbox(x.logarithmic ? "gl" : "g", plan.xTicks.step, 0, y.logarithmic ? "gl" : "g",
            plan.yTicks.step, 0);
    c.plcol0(kBlack);
  }
  c.plbox(xOptions, plan.xTicks.step, 0, yOptions, plan.yTicks.step, 0);

  c.plschr(s);
  const double xRange = x.hi - x.lo, yRange = y.hi - y.lo;
  for (std::size_t i = 0; i < plan.xTicks.at.size(); ++i)
    c.plmtex("b", kNumbersDisp, (plan.xTicks.at[i] - x.lo) / xRange, 0.5, plan.xTicks.labels[i]);
  for (std::size_t i = 0; i < plan.yTicks.at.size(); ++i)
    c.plmtex("lv", kNumberGap, (plan.yTicks.at[i] - y.lo) / yRange, 1.0, plan.yTicks.labels[i]);
  if (!x.label.empty()) c.plmtex("b", kLabelDisp, 0.5, 0.5, x.label);
  if (!plan.yLabel.lines.empty()) {
    // The lines of the label from the outside in (the first one the
    // farthest from the frame).
    const double labelHeight = plan.yLabel.scale / s;
    c.plschr(plan.yLabel.scale);
    const double n = static_cast<double>(plan.yLabel.lines.size());
    for (std::size_t i = 0; i < plan.yLabel.lines.size(); ++i)
      c.plmtex("l", plan.yLabelDisp / labelHeight + (n - 1.0 - static_cast<double>(i)) * kLinePitch,
               0.5, 0.5, plan.yLabel.lines[i]);
    c.plschr(s);
  }
  if (!plan.style.heading.empty()) {
    // One line, made smaller when the frame is too narrow for it.
    const double fits = frame.width() / (textWidth(plan.style.heading) * hx);
    const double scale = std::min(1.0, fits) * s;
    c.plschr(scale);
    c.plmtex("t", kHeadingDisp * s / scale, 0.5, 0.5, plan.style.heading);
    c.plschr(s);
  }
  return frame;
}

Box drawPanel(Canvas& c, const Box& area, const Axis& x, const Axis& y, const PanelStyle& style) {
  return drawPanel(c, planPanel(area, x, y, style));
}

std::vector<Box> stackedAreas(const Box& area, int rows, double gap) {
  std::vector<Box> out;
  const double h = (area.height() - gap * (rows - 1)) / rows;
  for (int r = 0; r < rows; ++r) {
    const double y1 = area.y1 - r * (h + gap);
    out.push_back({area.x0, y1 - h, area.x1, y1});
  }
  return out;
}

std::vector<Box> gridAreas(const Box& area, int columns, int rows, double gap) {
  std::vector<Box> out;
  const double w = (area.width() - gap * (columns - 1)) / columns;
  for (const Box& row : stackedAreas(area, rows, gap))
    for (int col = 0; col < columns; ++col) {
      const double x0 = area.x0 + col * (w + gap);
      out.push_back({x0, row.y0, x0 + w, row.y1});
    }
  return out;
}

void horizontalLine(Canvas& c, double x0, double x1, double y) {
  const float xs[2] = {static_cast<float>(x0), static_cast<float>(x1)};
  const float ys[2] = {static_cast<float>(y), static_cast<float>(y)};
  c.plline(xs, ys);
}

}  // namespace sylvanex
