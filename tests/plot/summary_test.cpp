#include "plot/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/recording_canvas.h"

namespace sylvanex {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SummaryEps, ReliableFromTheYearAfterWhichItNeverFallsBelowTheThreshold) {
  struct Case {
    std::vector<float> eps;
    std::optional<int> from;
  };
  const Case cases[] = {
      {{0.9f, 0.86f, 0.95f}, 1900},              // always above
      {{0.5f, 0.85f, 0.9f}, 1901},               // 0.85 itself counts
      {{0.9f, 0.84f, 0.9f, 0.9f}, 1902},         // a dip: from after it
      {{0.9f, 0.9f, 0.8f}, std::nullopt},        // below at the end
      {{kNaN, kNaN, 0.9f, kNaN, 0.88f}, 1902},   // years without a window are passed over
      {{kNaN, 0.7f, kNaN, kNaN}, std::nullopt},  // the last value is below
      {{kNaN, kNaN}, std::nullopt},              // no window at all
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(epsReliableFrom(c.eps, 1900), c.from) << ::testing::PrintToString(c.eps);
  }
}

// A figure of six years, 1900 to 1905.
struct Fixture {
  std::vector<float> chronology{0.8f, 1.2f, 1.0f, 0.9f, 1.3f, 0.7f};
  std::vector<float> smooth{0.9f, 1.0f, 1.05f, 1.0f, 0.95f, 0.9f};
  std::vector<int> depth{1, 2, 3, 3, 2, 1};
  std::vector<float> eps{kNaN, 0.6f, 0.9f, 0.95f, kNaN, 0.9f};

  SummaryFigure figure() const {
    SummaryFigure f;
    f.title = "site.rwl: 3 series, 1900-1905";
    f.options = {"Ratios; curve fit option 8", "Tukey biweight mean"};
    f.firstYear = 1900;
    f.chronology = chronology;
    f.chronologyLegend = "Signal-free chronology (SsfCrn)";
    f.smooth = smooth;
    f.splineYears = 30;
    f.depth = depth;
    f.eps = eps;
    f.rbarWindow = 25;
    return f;
  }
};

// The calls between the n-th plvpor and the next (or the end).
std::vector<const CanvasCall*> panelCalls(const RecordingCanvas& canvas, int n) {
  std::vector<const CanvasCall*> calls;
  int seen = -1;
  for (const CanvasCall& c : canvas.calls()) {
    if (c.op == "plvpor") ++seen;
    if (seen == n) calls.push_back(&c);
  }
  return calls;
}

// The lines drawn in colour `colour` among `calls`.
std::vector<const CanvasCall*> linesIn(const std::vector<const CanvasCall*>& calls, int colour) {
  std::vector<const CanvasCall*> lines;
  int current = -1;
  for (const CanvasCall* c : calls) {
    if (c->op == "plcol0") current = static_cast<int>(c->numbers[0]);
    if (c->op == "plline" && current == colour) lines.push_back(c);
  }
  return lines;
}

bool hasText(const std::vector<const CanvasCall*>& calls, const std::string& text) {
  for (const CanvasCall* c : calls)
    if (c->op == "plmtex" && c->texts[1] == text) return true;
  return false;
}

TEST(SummaryFigure, ChronologyDepthAndEpsOneAboveTheOtherOnOneYearAxis) {
  const Fixture data;
  RecordingCanvas canvas;
  drawSummary(canvas, data.figure());

  // Three panels, top to bottom, on one horizontal extent and one year axis;
  // the years are numbered on the lowest only.
  std::vector<const CanvasCall*> ports, windows, boxes;
  for (const CanvasCall& c : canvas.calls()) {
    if (c.op == "plvpor") ports.push_back(&c);
    if (c.op == "plwind") windows.push_back(&c);
  }
  ASSERT_EQ(ports.size(), 3u);
  ASSERT_EQ(windows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ports[i]->numbers[0], ports[0]->numbers[0]);
    EXPECT_EQ(ports[i]->numbers[1], ports[0]->numbers[1]);
    EXPECT_EQ(windows[i]->numbers[0], 1900);
    EXPECT_EQ(windows[i]->numbers[1], 1905);
    EXPECT_LT(ports[i]->numbers[2], ports[i]->numbers[3]);
    if (i > 0) {
      EXPECT_LE(ports[i]->numbers[3], ports[i - 1]->numbers[2]);  // below the one before
    }
    const CanvasCall* box = nullptr;
    for (const CanvasCall* c : panelCalls(canvas, static_cast<int>(i)))
      if (c->op == "plbox" && box == nullptr) box = c;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->texts[0].find('n') != std::string::npos, i == 2) << i;
  }

  // The chronology in black, its spline in red, each year at its year.
  const auto top = panelCalls(canvas, 0);
  const auto black = linesIn(top, 15), red = linesIn(top, 1);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0]->y, data.smooth);
  const CanvasCall* chronology = black.back();
  EXPECT_EQ(chronology->x, (std::vector<float>{1900, 1901, 1902, 1903, 1904, 1905}));
  EXPECT_EQ(chronology->y, data.chronology);
  // The y axis holds every value drawn.
  EXPECT_LT(windows[0]->numbers[2], 0.7);
  EXPECT_GT(windows[0]->numbers[3], 1.3);
  for (const char* text :
       {"site.rwl: 3 series, 1900-1905", "Ratios; curve fit option 8", "Tukey biweight mean",
        "Signal-free chronology (SsfCrn)", "30-year smoothing spline"})
    EXPECT_TRUE(hasText(top, text)) << text;

  // Sample depth: a step for each year, half a year on either side, from 0.
  const auto middle = panelCalls(canvas, 1);
  const CanvasCall* area = nullptr;
  for (const CanvasCall* c : middle)
    if (c->op == "plfill") area = c;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->x,
            (std::vector<float>{1899.5f, 1899.5f, 1900.5f, 1900.5f, 1901.5f, 1901.5f, 1902.5f,
                                1902.5f, 1903.5f, 1903.5f, 1904.5f, 1904.5f, 1905.5f, 1905.5f}));
  EXPECT_EQ(area->y, (std::vector<float>{0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1, 0}));
  EXPECT_EQ(windows[1]->numbers[2], 0.0);
  EXPECT_GE(windows[1]->numbers[3], 3.0);

  // EPS in blue, broken where a year has no window; the dashed 0.85 line in
  // red; the year from which it stays above.
  const auto bottom = panelCalls(canvas, 2);
  const auto blue = linesIn(bottom, 9);
  ASSERT_EQ(blue.size(), 2u);
  EXPECT_EQ(blue[0]->x, (std::vector<float>{1901, 1902, 1903}));
  EXPECT_EQ(blue[0]->y, (std::vector<float>{0.6f, 0.9f, 0.95f}));
  EXPECT_EQ(blue[1]->x, (std::vector<float>{1905}));
  const auto threshold = linesIn(bottom, 1);
  ASSERT_EQ(threshold.size(), 1u);
  EXPECT_EQ(threshold[0]->y, (std::vector<float>{0.85f, 0.85f}));
  EXPECT_EQ(windows[2]->numbers[2], 0.0);
  EXPECT_GE(windows[2]->numbers[3], 1.0);
  EXPECT_TRUE(hasText(bottom, "Running EPS (25-year window)"));
  EXPECT_TRUE(hasText(bottom, "EPS \u2265 0.85 from 1902"));
}

TEST(SummaryFigure, WithoutRunningRbarTheEpsPanelSaysSoAndWithoutSplineNoRedLine) {
  Fixture data;
  SummaryFigure f = data.figure();
  f.eps = {};
  f.smooth = {};
  RecordingCanvas canvas;
  drawSummary(canvas, f);
  EXPECT_TRUE(linesIn(panelCalls(canvas, 2), 9).empty());
  EXPECT_TRUE(hasText(panelCalls(canvas, 2), "No running EPS: the running RBAR window is 0."));
  EXPECT_TRUE(linesIn(panelCalls(canvas, 0), 1).empty());
  EXPECT_FALSE(hasText(panelCalls(canvas, 0), "30-year smoothing spline"));
}

TEST(SummaryFigure, EpsWithoutAnyValidWindowIsSaidSo) {
  Fixture data;
  data.eps.assign(6, kNaN);
  RecordingCanvas canvas;
  drawSummary(canvas, data.figure());
  EXPECT_TRUE(linesIn(panelCalls(canvas, 2), 9).empty());
  EXPECT_TRUE(hasText(panelCalls(canvas, 2),
                      "No running EPS: no 25-year window holds three positively correlated "
                      "series."));
  EXPECT_TRUE(hasText(panelCalls(canvas, 2), "EPS 0.85 line"));
}

TEST(SummaryFigure, SavedAsAPdfAndAPngOfTwiceTheSizeWithLinesTwiceAsWide) {
  const Fixture data;
  RecordingCanvas canvas;
  saveSummary(canvas, data.figure(), "../data/site");
  ASSERT_EQ(canvas.passes().size(), 2u);
  const RecordedPass& pdf = canvas.passes()[0];
  const RecordedPass& png = canvas.passes()[1];
  EXPECT_EQ(pdf.device, "pdfcairo");
  EXPECT_EQ(pdf.fileName, "../data/site_summary.pdf");
  EXPECT_EQ(std::make_pair(pdf.pageWidth, pdf.pageHeight), std::make_pair(720, 540));
  EXPECT_EQ(png.device, "pngcairo");
  EXPECT_EQ(png.fileName, "../data/site_summary.png");
  EXPECT_EQ(std::make_pair(png.pageWidth, png.pageHeight), std::make_pair(1440, 1080));
  const auto widths = [](const RecordedPass& p) {
    std::vector<double> w;
    for (const CanvasCall* c : p.find("plwid")) w.push_back(c->numbers[0]);
    return w;
  };
  std::vector<double> doubled = widths(pdf);
  for (double& w : doubled) w *= 2;
  EXPECT_EQ(widths(png), doubled);
  EXPECT_EQ(pdf.calls.back().op, "plend");
  EXPECT_EQ(png.calls.back().op, "plend");
}

}  // namespace
}  // namespace sylvanex
