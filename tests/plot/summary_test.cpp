#include "plot/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "plot/recording_canvas.h"
#include "plot_harness.h"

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
    f.choices.curve = "age-dependent spline, 50 years";
    f.choices.indices = "ratios to the curves";
    f.choices.mean = "Tukey biweight mean";
    f.choices.rbarWindow = 25;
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

std::string toLower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The texts of a drawing, joined by blanks.
std::string allTexts(const RecordedPass& pass) {
  std::string all;
  for (const auto& t : testing::contents(pass).texts) all += t.text + " ";
  return all;
}

// The curves drawn in panel `panel` in colour `colour`.
std::vector<testing::PageCurve> curvesIn(const RecordedPass& pass, int panel, int colour) {
  std::vector<testing::PageCurve> out;
  for (const testing::PageCurve& c : testing::contents(pass).curves)
    if (c.panel == panel && c.colour == colour) out.push_back(c);
  return out;
}

const RecordedPass& drawn(RecordingCanvas& canvas, const SummaryFigure& f) {
  canvas.plinit();
  drawSummary(canvas, f);
  canvas.plend();
  return canvas.passes().back();
}

TEST(SummaryFigure, ChronologyDepthAndEpsOneAboveTheOtherOnOneYearAxis) {
  const Fixture data;
  RecordingCanvas canvas;
  const RecordedPass& pass = drawn(canvas, data.figure());
  const testing::PageContents page = testing::contents(pass);

  // Three panels, top to bottom, on one horizontal extent and one year axis;
  // the years are numbered on the lowest only.
  ASSERT_EQ(page.frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const testing::PageFrame& f = page.frames[i];
    EXPECT_EQ(f.frame.x0, page.frames[0].frame.x0);
    EXPECT_EQ(f.frame.x1, page.frames[0].frame.x1);
    EXPECT_EQ(f.xmin, 1900);
    EXPECT_EQ(f.xmax, 1905);
    if (i > 0) {
      EXPECT_LT(f.frame.y1, page.frames[i - 1].frame.y0);  // below the one before
    }
  }
  const std::string texts = allTexts(pass);
  EXPECT_NE(texts.find("1902"), std::string::npos);
  EXPECT_NE(texts.find("Year"), std::string::npos);

  // The chronology in black, its spline in red, each year at its year.
  const auto red = curvesIn(pass, 0, 1);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].y, data.smooth);
  const testing::PageCurve chronology = curvesIn(pass, 0, 15).back();
  EXPECT_EQ(chronology.x, (std::vector<float>{1900, 1901, 1902, 1903, 1904, 1905}));
  EXPECT_EQ(chronology.y, data.chronology);
  // The y axis holds every value drawn.
  EXPECT_LT(page.frames[0].ymin, 0.7);
  EXPECT_GT(page.frames[0].ymax, 1.3);
  for (const char* text :
       {"site.rwl: 3 series, 1900-1905", "Curve of each series: age-dependent spline, 50 years",
        "Tukey biweight mean", "Signal-free chronology (SsfCrn)", "30-year smoothing spline"})
    EXPECT_NE(texts.find(text), std::string::npos) << text;

  // Sample depth: a step for each year, half a year on either side, from 0.
  const CanvasCall* area = nullptr;
  for (const CanvasCall* c : pass.find("plfill")) area = c;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->x,
            (std::vector<float>{1899.5f, 1899.5f, 1900.5f, 1900.5f, 1901.5f, 1901.5f, 1902.5f,
                                1902.5f, 1903.5f, 1903.5f, 1904.5f, 1904.5f, 1905.5f, 1905.5f}));
  EXPECT_EQ(area->y, (std::vector<float>{0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1, 0}));
  EXPECT_EQ(page.frames[1].ymin, 0.0);
  EXPECT_GE(page.frames[1].ymax, 3.0);

  // EPS in blue, broken where a year has no window; the dashed 0.85 line in
  // red; the year from which it stays above.
  const auto blue = curvesIn(pass, 2, 9);
  ASSERT_EQ(blue.size(), 2u);
  EXPECT_EQ(blue[0].x, (std::vector<float>{1901, 1902, 1903}));
  EXPECT_EQ(blue[0].y, (std::vector<float>{0.6f, 0.9f, 0.95f}));
  EXPECT_EQ(blue[1].x, (std::vector<float>{1905}));
  const auto threshold = curvesIn(pass, 2, 1);
  ASSERT_EQ(threshold.size(), 1u);
  EXPECT_EQ(threshold[0].y, (std::vector<float>{0.85f, 0.85f}));
  EXPECT_EQ(page.frames[2].ymin, 0.0);
  EXPECT_GE(page.frames[2].ymax, 1.0);
  EXPECT_NE(texts.find("Running EPS (25-year window)"), std::string::npos);
  EXPECT_NE(texts.find("EPS \u2265 0.85 from 1902"), std::string::npos);
  for (const std::string& fault : testing::layoutFaults(pass)) ADD_FAILURE() << fault;
}

TEST(SummaryFigure, WithoutRunningRbarTheEpsPanelSaysSoAndWithoutSplineNoRedLine) {
  Fixture data;
  SummaryFigure f = data.figure();
  f.eps = {};
  f.smooth = {};
  RecordingCanvas canvas;
  const RecordedPass& pass = drawn(canvas, f);
  EXPECT_TRUE(curvesIn(pass, 2, 9).empty());
  EXPECT_NE(allTexts(pass).find("No running EPS: the running RBAR window is 0."),
            std::string::npos);
  EXPECT_TRUE(curvesIn(pass, 0, 1).empty());
  EXPECT_EQ(allTexts(pass).find("30-year smoothing spline"), std::string::npos);
}

TEST(SummaryFigure, EpsWithoutAnyValidWindowIsSaidSo) {
  Fixture data;
  data.eps.assign(6, kNaN);
  RecordingCanvas canvas;
  const RecordedPass& pass = drawn(canvas, data.figure());
  EXPECT_TRUE(curvesIn(pass, 2, 9).empty());
  EXPECT_NE(allTexts(pass).find("No running EPS: no 25-year window holds three positively "
                                "correlated series."),
            std::string::npos);
  EXPECT_NE(allTexts(pass).find("EPS 0.85 line"), std::string::npos);
}

// Every choice that changes the chronology is stated, in words, in order.
TEST(SummaryFigure, TheSubtitleStatesEveryChoiceOfTheRun) {
  SummaryChoices regional;
  regional.regional = true;
  regional.curve = "age-dependent spline, 10 years";
  regional.series = 30;
  regional.pithSeries = 28;
  regional.indices = "residuals of power-transformed ring widths";
  regional.radialRemoved = true;
  regional.constant = 0.4f;
  regional.mean = "Tukey biweight mean";
  regional.rbarWindow = 51;
  regional.stabilization = "age-dependent spline stabilization";
  regional.finalDetrending = 100;
  regional.iterations = 12;
  regional.converged = true;
  regional.tolerance = 0.0001f;
  EXPECT_EQ(
      choicePhrases(regional),
      (std::vector<std::string>{
          "regional curve: age-dependent spline, 10 years", "pith offsets for 28 of 30 series",
          "residuals of power-transformed ring widths", "radial growth differences taken out",
          "0.4 added to every measurement", "Tukey biweight mean",
          "running RBAR over 51 years, age-dependent spline stabilization",
          "final detrending: a 100-year spline taken out",
          "12 signal-free iterations, converged (change < 0.0001)"}));
  SummaryChoices series;
  series.curve = "spline, 100 years";
  series.indices = "ratios to the curves";
  series.mean = "arithmetic mean";
  series.iterations = 100;
  EXPECT_EQ(
      choicePhrases(series),
      (std::vector<std::string>{"curve of each series: spline, 100 years", "ratios to the curves",
                                "arithmetic mean", "no variance stabilization",
                                "100 signal-free iterations, not converged"}));
  SummaryChoices bare = regional;
  bare.pithSeries = -1;
  bare.constant = 0.0f;
  bare.finalDetrending = 0;
  const std::vector<std::string> phrases = choicePhrases(bare);
  EXPECT_EQ(phrases[1], "no pith offsets");
  EXPECT_EQ(std::count(phrases.begin(), phrases.end(), "no final detrending"), 1);
  for (const std::string& p : phrases) EXPECT_EQ(p.find("added"), std::string::npos) << p;

  // On the page: all of them, wrapped to the page's width, none over
  // another, over a panel or off the page, however long the name.
  Fixture data;
  SummaryFigure f = data.figure();
  f.title = std::string(50, 'W') + ".rwl: 3001 series, -9000-1";
  f.choices = regional;
  RecordingCanvas canvas;
  const RecordedPass& pass = drawn(canvas, f);
  const std::string texts = toLower(allTexts(pass));
  for (const std::string& phrase : choicePhrases(regional))
    for (const std::string& word :
         {phrase.substr(0, phrase.find(' ')), phrase.substr(phrase.rfind(' ') + 1)})
      EXPECT_NE(texts.find(toLower(word)), std::string::npos) << word;
  for (const std::string& fault : testing::layoutFaults(pass)) ADD_FAILURE() << fault;
}

TEST(SummaryFigure, SavedAsAPdfAndAPngAtLeast2000PixelsWide) {
  const Fixture data;
  RecordingCanvas canvas;
  saveSummary(canvas, data.figure(), "../data/site");
  ASSERT_EQ(canvas.passes().size(), 2u);
  const RecordedPass& pdf = canvas.passes()[0];
  const RecordedPass& png = canvas.passes()[1];
  EXPECT_EQ(pdf.device, "pdfcairo");
  EXPECT_EQ(pdf.fileName, "../data/site_summary.pdf");
  EXPECT_EQ(std::make_pair(pdf.pageWidth, pdf.pageHeight), std::make_pair(0, 0));  // 720 by 540
  EXPECT_EQ(png.device, "pngcairo");
  EXPECT_EQ(png.fileName, "../data/site_summary.png");
  EXPECT_EQ(std::make_pair(png.pageWidth, png.pageHeight), std::make_pair(2000, 1500));
  // the same drawing on both pages (the canvas widens the lines of the larger one)
  EXPECT_EQ(png.trace(), pdf.trace());
  EXPECT_EQ(pdf.calls.back().op, "plend");
}

}  // namespace
}  // namespace sylvanex
