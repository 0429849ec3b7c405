/*
 * Tests the graph routines (plot1, plt1 to plt6, spaghetti and linguine2) by drawing into a
 * PlotHarness. The harness gives each routine a PlotContext, scripted answers on its input stream,
 * a recording canvas and a captured output stream. The helpers at the top decode a recorded pass
 * into PageContents and pick out frames, curves inside frames and texts, so each test can check
 * colours, widths, line styles, axis ranges, legends and printed menus. The later tests run every
 * routine that has a menu through saving, replotting and naming its file. They also check layout
 * with the longest texts, and that no routine changes the data it is given.
 */
#include "plot/graphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "common/limits.h"
#include "plot/graphnames.h"
#include "plot_harness.h"

namespace sylvanex {
namespace {

using testing::columns;
using testing::contents;
using testing::layoutFaults;
using testing::PageContents;
using testing::PageCurve;
using testing::PlotHarness;
using testing::Routine;
using testing::routinesWithMenu;
using testing::standardMenu;
using testing::yearTable;
using Values = std::vector<float>;

// Short name for the missing-value marker, used in stores and series where an age or year has no
// value.
constexpr float M = kMissing;

// Decodes one pass of the harness's canvas (the first by default) into frames, curves and texts.
// Every helper below decodes again, so they are meant to be called after drawing has finished.
PageContents page(const PlotHarness& h, std::size_t pass = 0) {
  return contents(h.pass(pass));
}

// x range and y range of frame i of the first pass.
std::pair<double, double> xRange(const PlotHarness& h, std::size_t i = 0) {
  // at() throws when the pass has fewer than i + 1 frames, which fails the test instead of reading
  // beyond the frames.
  const testing::PageFrame f = page(h).frames.at(i);
  return {f.xmin, f.xmax};
}
std::pair<double, double> yRange(const PlotHarness& h, std::size_t i = 0) {
  const testing::PageFrame f = page(h).frames.at(i);
  return {f.ymin, f.ymax};
}

// The curves drawn inside the frames (legend samples left out), in order.
std::vector<PageCurve> drawn(const PlotHarness& h, std::size_t pass = 0) {
  // Legend samples carry a negative panel, so keeping panel >= 0 leaves only the data curves,
  // still in the order they were drawn.
  std::vector<PageCurve> out;
  for (const PageCurve& c : page(h, pass).curves)
    if (c.panel >= 0) out.push_back(c);
  return out;
}

std::vector<std::string> texts(const PlotHarness& h) {
  std::vector<std::string> out;
  for (const auto& t : page(h).texts) out.push_back(t.text);
  return out;
}

// Compares whole texts only. A text that merely contains `text` does not count, so the checks see
// legends and titles exactly as drawn, trimmed or wrapped.
bool shows(const PlotHarness& h, std::string_view text) {
  for (const std::string& t : texts(h))
    if (t == text) return true;
  return false;
}

// ---------------------------------------------------------------- plot1

const GraphTexts kPlot1Texts{"Years", "Indices", "Standard Chronology", "  Original STD", "Stable"};

TEST(Plot1, EachCurveIsItsSeriesInTheColourOfItsLegend) {
  // One empty answer is queued for the menu that follows the graph.
  PlotHarness h("\n");
  const Values a{0.6f, 1.0f, 1.4f}, b{1.2f, 0.8f, 1.1f}, c{1.0f, 1.0f, 1.0f};
  // Three values from 1900 put the points at x = 1900, 1901 and 1902; c is the reference series,
  // drawn before A and B.
  plot1(h.ctx, a, b, 3, 1900, c, kPlot1Texts);
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 3u);
  // the reference line first and black, then A blue, then B red over it
  EXPECT_EQ(curves[0].colour, kBlack);
  EXPECT_EQ(curves[0].y, c);
  EXPECT_EQ(curves[1].colour, kBlue);
  EXPECT_EQ(curves[1].y, a);
  EXPECT_EQ(curves[1].x, (Values{1900, 1901, 1902}));
  EXPECT_EQ(curves[2].colour, kRed);
  EXPECT_EQ(curves[2].y, b);
  // the legend names them in their colours, trimmed, under the title
  const PageContents p = page(h);
  // Only the colour of each legend sample is kept; the empty string stands in for the name, which
  // is checked separately through shows.
  std::vector<std::pair<std::string, int>> legend;
  for (const PageCurve& sample : p.curves)
    if (sample.panel < 0) legend.emplace_back("", sample.colour);
  ASSERT_EQ(legend.size(), 2u);
  EXPECT_EQ(legend[0].second, kBlue);
  EXPECT_EQ(legend[1].second, kRed);
  EXPECT_TRUE(shows(h, "Original STD"));
  EXPECT_TRUE(shows(h, "Stable"));
  EXPECT_TRUE(shows(h, "Standard Chronology"));
  EXPECT_TRUE(shows(h, "Years"));
  EXPECT_TRUE(shows(h, "Indices"));
  // The whole output must equal the standard menu for this title, so the routine prints nothing
  // else.
  EXPECT_EQ(h.out.str(), standardMenu("Standard Chronology"));
}

TEST(Plot1, ACurveOnTheOtherIsDrawnWideUnderItCurvesApartKeepTheirWidths) {
  struct Case {
    const char* name;
    Values a, b;
    int widthA;
  };
  // A difference of 0.01 still counts as lying on the other curve, so A is drawn at width 3 under
  // B. Swapping the values puts the curves apart, and A keeps width 1.
  const Case cases[] = {
      {"the same", {0.5f, 1.5f, 0.9f, 1.2f}, {0.5f, 1.5f, 0.9f, 1.2f}, 3},
      {"a hair apart", {0.5f, 1.5f, 0.9f, 1.2f}, {0.51f, 1.49f, 0.9f, 1.21f}, 3},
      {"apart", {0.5f, 1.5f, 0.9f, 1.2f}, {1.5f, 0.5f, 1.2f, 0.9f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotHarness h("\n");
    plot1(h.ctx, c.a, c.b, 4, 1900, {}, kPlot1Texts);
    const std::vector<PageCurve> curves = drawn(h);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].width, c.widthA);
    EXPECT_EQ(curves[1].width, 1);  // B on top, thin
    // the legend's sample of A as wide as A
    EXPECT_EQ(page(h).curves.front().width, c.widthA);
  }
}

TEST(Plot1, AxisRangesOfTheWorkedCases) {
  struct Case {
    const char* name;
    Values a, b, c;
    int widthC;
    double ymin, ymax;
  };
  // A single kNoSeries value marks C as absent, so only A and B decide the range.
  const Values noC{kNoSeries};
  const Case cases[] = {
      // integer range 0: no margin
      {"0.6..1.4", {0.6f, 1.0f}, {1.4f, 0.9f}, noC, 1, 0.6, 1.4},
      // integer range 25: a margin of 25 / 10 = 2 at both ends
      {"0..25", {0.0f, 12.0f}, {25.0f, 3.0f}, noC, 1, -2.0, 27.0},
      // range 9.9 truncates to 9: still no margin
      {"0.1..10", {0.1f, 5.0f}, {10.0f, 3.0f}, noC, 1, 0.1, 10.0},
      // a 0.85 threshold line ends the axis at 1.0, whatever the data reach
      {"threshold", {0.2f, 0.5f}, {0.95f, 0.4f}, {0.85f, 0.85f}, 2, 0.2, 1.0},
      {"threshold above", {0.3f, 1.3f}, {0.6f, 0.4f}, {0.85f, 0.85f}, 2, 0.3, 1.0},
      // width 0 of C starts the axis at 0 (after the margin)
      {"width 0", {5.0f, 25.0f}, {10.0f, 12.0f}, {0.0f, 0.0f}, 0, 0.0, 27.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotHarness h("\n");
    // Widths are passed as designated initializers: A and B at 1, C at the case's width. Two years
    // from 1950 always give the x range 1950..1951.
    plot1(h.ctx, c.a, c.b, 2, 1950, c.c, kPlot1Texts, {.a = 1, .b = 1, .c = c.widthC});
    EXPECT_NEAR(yRange(h).first, c.ymin, 1e-6);
    EXPECT_NEAR(yRange(h).second, c.ymax, 1e-6);
    EXPECT_EQ(xRange(h), std::make_pair(1950.0, 1951.0));
  }
}

TEST(Plot1, ThresholdIsDashedAndAnAbsentSeriesIsNotDrawn) {
  const Values a{0.2f, 0.4f}, b{0.5f, 0.6f};
  PlotHarness threshold("\n");
  // C at 0.85 with width 2 counts as a threshold: it is drawn first, in style 3 (dashed), and the
  // curves after it are continuous.
  plot1(threshold.ctx, a, b, 2, 1950, Values{0.85f, 0.85f}, kPlot1Texts, {.a = 1, .b = 1, .c = 2});
  const PageCurve line = drawn(threshold).front();
  EXPECT_EQ(line.y, (Values{0.85f, 0.85f}));
  EXPECT_EQ(line.style, 3);
  EXPECT_EQ(line.width, 2);
  EXPECT_EQ(drawn(threshold)[1].style, 1);  // the curves after it continuous

  // Both a lone kNoSeries value and an empty vector mean that there is no C, so only A and B are
  // drawn.
  for (Values absent : {Values{kNoSeries}, Values{}}) {
    PlotHarness h("\n");
    plot1(h.ctx, a, b, 2, 1950, absent, kPlot1Texts);
    EXPECT_EQ(drawn(h).size(), 2u);
  }
}

// Values that are not numbers are years without a value: the line breaks
// there, and the y axis spans the values that are drawn (0 to 1 when none).
TEST(Plot1, GapsBreakTheLineAndStayOutOfTheAxis) {
  constexpr float gap = std::numeric_limits<float>::quiet_NaN();
  PlotHarness h("\n");
  const Values a{0.4f, gap, gap, 0.5f, 0.6f}, b{gap, 0.3f, 0.7f, gap, gap};
  plot1(h.ctx, a, b, 5, 1900, {}, kPlot1Texts);
  // Drawn values run from 0.3 (B in 1901) to 0.7 (B in 1902). The expected ends are the float
  // values widened to double, so they match without rounding.
  EXPECT_EQ(yRange(h), std::make_pair(double{0.3f}, double{0.7f}));
  std::vector<Values> xs, ys;
  for (const PageCurve& line : drawn(h)) {
    xs.push_back(line.x);
    ys.push_back(line.y);
  }
  // Each run of values between NaNs is its own curve. A gives 1900 alone and then 1903..1904; B
  // gives 1901..1902.
  EXPECT_EQ(xs, (std::vector<Values>{{1900}, {1903, 1904}, {1901, 1902}}));
  EXPECT_EQ(ys, (std::vector<Values>{{0.4f}, {0.5f, 0.6f}, {0.3f, 0.7f}}));

  PlotHarness none("\n");
  const Values nothing(3, gap);
  // With no value in A or B, the axis falls back to 0..1 even though the 0.85 threshold is still
  // drawn.
  plot1(none.ctx, nothing, nothing, 3, 1900, Values(3, 0.85f), kPlot1Texts);
  EXPECT_EQ(yRange(none), std::make_pair(0.0, 1.0));
  ASSERT_EQ(drawn(none).size(), 1u);  // the threshold line alone
}

TEST(Plot1, LegendsWithFiveLeadingBlanksAreLeftOut) {
  PlotHarness h("\n");
  const Values a{1, 2}, b{2, 3};
  // The fourth text is A's legend with five leading blanks, so it is dropped together with its
  // sample. The fifth has only four blanks and is shown trimmed as "B".
  plot1(h.ctx, a, b, 2, 1950, {}, {"Years", "Years", "T", "     late text", "    B"});
  EXPECT_FALSE(shows(h, "late text"));
  EXPECT_TRUE(shows(h, "B"));
  int samples = 0;
  for (const PageCurve& c : page(h).curves) samples += c.panel < 0 ? 1 : 0;
  EXPECT_EQ(samples, 1);
}

TEST(Plot1, SingleYearOfConstantValuesStillGetsAFrame) {
  // plwind refuses equal ends: one year and one value are widened.
  PlotHarness h("\n");
  const Values a{5.0f}, b{5.0f};
  // One year and one value of 5: x is widened by a year each side to 1989..1991, and y by 0.5 each
  // side to 4.5..5.5.
  plot1(h.ctx, a, b, 1, 1990, {}, kPlot1Texts);
  EXPECT_EQ(xRange(h), std::make_pair(1989.0, 1991.0));
  EXPECT_EQ(yRange(h), std::make_pair(4.5, 5.5));
}

// ---------------------------------------------------------------- plt1

TEST(Plt1, TheFitIsDrawnWideUnderTheMeanAsFarAsItHasValues) {
  PlotHarness h("\n");
  const Values a{5, 4, 3, 2}, b{4.5f, 3.5f, 2.5f, M};
  // Ages 1 to 4 with pith offset 0. The fit has no value at age 4, so it is drawn for ages 1..3
  // only, and the mean stops with it. The frame's y range still reaches down to the mean's 2 at
  // age 4.
  plt1(h.ctx, a, b, 1, 4, M, "Initial RC and MVF fit        ", 0);
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].colour, kBlue);  // the fit
  EXPECT_EQ(curves[0].width, 3);
  EXPECT_EQ(curves[0].y, (Values{4.5f, 3.5f, 2.5f}));
  EXPECT_EQ(curves[1].colour, kRed);  // the mean by age, over it
  EXPECT_EQ(curves[1].y, (Values{5, 4, 3}));
  EXPECT_EQ(curves[1].x, (Values{1, 2, 3}));
  EXPECT_EQ(xRange(h), std::make_pair(0.0, 4.0));
  EXPECT_EQ(yRange(h), std::make_pair(2.0, 5.0));
  EXPECT_TRUE(shows(h, "Initial RC and MVF fit"));
  EXPECT_TRUE(shows(h, "Biological age (years)"));
  EXPECT_TRUE(shows(h, "Ring width (mm)"));
}

TEST(Plt1, OffsetAgesAreDrawnAndFramed) {
  // Ages 1 and 2 precede the youngest pith offset; the curves of ages 3..5
  // are drawn at x = 3..5 and the frame holds all of their values.
  PlotHarness h("\n");
  // Offset 2, and both curves are missing at ages 1 and 2. The x axis still starts at 0, and the
  // frame spans values 2..5 of ages 3..5.
  const Values a{M, M, 5, 4, 3}, b{M, M, 4, 3, 2};
  plt1(h.ctx, a, b, 1, 3, M, "t", 2);
  EXPECT_EQ(xRange(h), std::make_pair(0.0, 5.0));
  EXPECT_EQ(yRange(h), std::make_pair(2.0, 5.0));
  EXPECT_EQ(drawn(h).at(1).x, (Values{3, 4, 5}));
  EXPECT_EQ(drawn(h).at(1).y, (Values{5, 4, 3}));
}

// ---------------------------------------------------------------- plt2

TEST(Plt2, EverySeriesInItsOwnColourOnTopAndTheirYearlyMeanBelow) {
  PlotHarness h("\n");
  // Series 1: 1901-1903; series 2: 1905-1907 with a missing value in 1906.
  const Matrix<float> m = columns({{1, 2, 3}, {5, M, 3}});
  const auto iyr = yearTable({{1901, 3}, {1905, 3}});
  // The mean panel runs from 1901 to 1907, and a year with no value is drawn as 0. For example,
  // 1904 has no series, and 1906's only value is the missing marker.
  plt2(h.ctx, m, 2, iyr, M);
  const PageContents p = page(h);
  ASSERT_EQ(p.frames.size(), 2u);
  EXPECT_GT(p.frames[0].frame.y0, p.frames[1].frame.y1);  // one above the other
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0].y, (Values{1, 2, 3}));
  EXPECT_EQ(curves[0].x, (Values{1901, 1902, 1903}));
  EXPECT_EQ(curves[1].y, (Values{5, M, 3}));
  EXPECT_EQ(curves[1].x, (Values{1905, 1906, 1907}));
  EXPECT_NE(curves[0].colour, curves[1].colour);
  EXPECT_EQ(curves[0].panel, 0);
  // years without a value (1904, and 1906 with its missing value) give 0
  EXPECT_EQ(curves[2].panel, 1);
  EXPECT_EQ(curves[2].colour, kRed);
  EXPECT_EQ(curves[2].y, (Values{1, 2, 3, 0, 5, 0, 3}));
  EXPECT_EQ(curves[2].x.front(), 1901);
  // Both panels take the 1..5 range of the series' own values; the zeros drawn in the mean panel
  // do not pull the minimum down.
  EXPECT_EQ(yRange(h, 0), std::make_pair(1.0, 5.0));
  EXPECT_EQ(yRange(h, 1), std::make_pair(1.0, 5.0));
}

TEST(Plt2, OverlappingSeriesAreAveragedOverThoseWithAValue) {
  PlotHarness h("\n");
  const Matrix<float> m = columns({{1, 2, 3}, {3, 4, 6}, {5, 7, 8}});
  // Worked mean: -2 gives 1; -1 gives (2 + 3) / 2 = 2.5; 0 gives (3 + 4 + 5) / 3 = 4; 1 gives (6 +
  // 7) / 2 = 6.5, since the third series has only two years.
  const auto iyr = yearTable({{-2, 3}, {-1, 3}, {0, 2}});  // years before 0 too
  plt2(h.ctx, m, 3, iyr, M);
  EXPECT_EQ(xRange(h), std::make_pair(-2.0, 1.0));
  EXPECT_EQ(drawn(h).back().y, (Values{1, 2.5f, 4, 6.5f}));
}

// ---------------------------------------------------------------- plt3

struct Plt3Fixture {
  // The three ring values of series BBB02 (pith offset 5) are drawn at ages 6..8. Its calendar
  // years come from the year table's 1950 entry.
  Values byRing{2, 3, 4};
  Values byYear{2.5f, 3.5f, 4.5f};
  Values rc{M, M, 6, 5, 4, 3, 2, 1};  // ages 3..8
  std::vector<SeriesYears> iyr = yearTable({{1900, 4}, {1950, 3}});
  std::vector<std::string> ids{"AAA01   ", "BBB02   "};
  std::vector<int> pith{0, 5};

  int run(PlotHarness& h) {
    // The returned int is the flag the menu answer sets: 1 to keep plotting, 0 for no more plots.
    return plt3(h.ctx, byYear, byRing, rc, iyr, M, 6, 1, 3, ids, "Iteration #   3", pith, 2);
  }
};

TEST(Plt3, SeriesByAgeAgainstTheRegionalCurveAboveAndByYearBelow) {
  PlotHarness h("\n");
  Plt3Fixture f;
  EXPECT_EQ(f.run(h), 1);
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 3u);
  // the regional curve wide and blue under the series by age
  EXPECT_EQ(curves[0].colour, kBlue);
  EXPECT_EQ(curves[0].x, (Values{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(curves[0].y, (Values{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(curves[1].colour, kRed);
  EXPECT_EQ(curves[1].x, (Values{6, 7, 8}));  // pith offset 5 + 1, 2, 3
  EXPECT_EQ(curves[1].y, f.byRing);
  // below, the series by calendar year
  EXPECT_EQ(curves[2].panel, 1);
  EXPECT_EQ(curves[2].x, (Values{1950, 1951, 1952}));
  EXPECT_EQ(curves[2].y, f.byYear);
  // The upper panel's x runs from 0 to the curve's last age, 8, and its y from 0 to the curve's 6.
  // The lower panel spans only the series' own 2.5..4.5.
  EXPECT_EQ(xRange(h, 0), std::make_pair(0.0, 8.0));
  EXPECT_EQ(yRange(h, 0), std::make_pair(0.0, 6.0));
  EXPECT_EQ(yRange(h, 1), std::make_pair(2.5, 4.5));
  // Runs of blanks in the title and the id are collapsed or trimmed: "Iteration #   3" with "BBB02
  // " becomes "Iteration # 3, series BBB02".
  EXPECT_TRUE(shows(h, "Iteration # 3, series BBB02"));
  EXPECT_TRUE(shows(h, "Series BBB02"));
}

TEST(Plt3, NoMorePlotsAnswerClearsTheFlag) {
  struct Case {
    const char* answers;
    int flag;
    std::size_t passes;
  };
  // "n" or "N" stops further plots (flag 0), while "c" or an empty line goes on (flag 1). "s"
  // saves, which adds a second pass, and the menu is then asked again; here it is answered n.
  for (const Case& c : {Case{"n\n", 0, 1}, Case{"N\n", 0, 1}, Case{"c\n", 1, 1}, Case{"\n", 1, 1},
                        Case{"s\nn\n", 0, 2}}) {
    SCOPED_TRACE(c.answers);
    PlotHarness h(c.answers);
    Plt3Fixture f;
    EXPECT_EQ(f.run(h), c.flag);
    EXPECT_EQ(h.canvas.passes().size(), c.passes);
    EXPECT_NE(h.out.str().find("[n]o more plots"), std::string::npos);
  }
}

// ---------------------------------------------------------------- plt4, plt5

// A store of `k` iterations over ages 1..rows: curve k is rows - r + k, its
// fit rows - r + k + 0.5, so every column has values of its own.
Matrix<float> curveStore(int rows, int k) {
  // Worked: with rows 6, iteration 0 at row 0 holds 6 and its fit 6.5; iteration 2 at row 5 holds
  // 1 + 2 = 3 and its fit 3.5.
  Matrix<float> s(rows, 2 * k, M);
  for (int it = 0; it < k; ++it)
    for (int r = 0; r < rows; ++r) {
      s(r, 2 * it) = static_cast<float>(rows - r + it);
      s(r, 2 * it + 1) = static_cast<float>(rows - r + it) + 0.5f;
    }
  return s;
}

Values column(const Matrix<float>& m, int c) {
  return Values(m.column(c).begin(), m.column(c).end());
}

TEST(Plt4, EveryIterationInItsPanelSixToAPageAsManyPagesAsItTakes) {
  struct Case {
    int iterations, pages;
    std::vector<int> panelsOnPage;
  };
  // Six panels to a page: 7 iterations give 6 + 1, 13 give 6 + 6 + 1, and 20 give 6 + 6 + 6 + 2.
  const Case cases[] = {{1, 1, {1}},    {2, 1, {2}},        {6, 1, {6}},
                        {7, 2, {6, 1}}, {13, 3, {6, 6, 1}}, {20, 4, {6, 6, 6, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations);
    PlotHarness h("\n");
    const Matrix<float> store = curveStore(6, c.iterations);
    plt4(h.ctx, store, 6, c.iterations, 0, M);
    const PageContents p = page(h);
    EXPECT_EQ(p.pages, c.pages);
    std::vector<int> onPage(static_cast<std::size_t>(p.pages), 0);
    for (int pg : p.pageOf) ++onPage[static_cast<std::size_t>(pg)];
    EXPECT_EQ(onPage, c.panelsOnPage);
    // Panel k holds the curve (blue, thin, on top) and the fit (red, wide,
    // under it) of iteration k: columns 2k and 2k + 1 of the store.
    const std::vector<PageCurve> curves = drawn(h);
    ASSERT_EQ(curves.size(), 2u * static_cast<std::size_t>(c.iterations));
    for (int k = 0; k < c.iterations; ++k) {
      const PageCurve& fit = curves[2 * static_cast<std::size_t>(k)];
      const PageCurve& curve = curves[2 * static_cast<std::size_t>(k) + 1];
      EXPECT_EQ(fit.panel, k);
      EXPECT_EQ(curve.panel, k);
      EXPECT_EQ(fit.y, column(store, 2 * k + 1));
      EXPECT_EQ(fit.colour, kRed);
      EXPECT_GT(fit.width, curve.width);
      EXPECT_EQ(curve.y, column(store, 2 * k));
      EXPECT_EQ(curve.colour, kBlue);
    }
    EXPECT_TRUE(shows(h, "Initial RC and Fit"));
    // Panel 0 is titled "Initial RC and Fit", so a panel titled "Iteration # 10" appears only once
    // there are at least 11 iterations.
    if (c.iterations >= 11) {
      EXPECT_TRUE(shows(h, "Iteration # 10"));
    }
    if (c.pages > 1) {
      EXPECT_TRUE(shows(h, "Regional Curve and Fit of Every Iteration (page 2 of " +
                               std::to_string(c.pages) + ")"));
    }
    // layoutFaults describes each text that runs into another text, over a curve or off the page;
    // each one is reported as its own failure.
    for (const std::string& fault : layoutFaults(h.pass())) ADD_FAILURE() << fault;
  }
}

TEST(Plt4, PagesOfAFormatOfOnePageAreFilesOfTheirOwn) {
  // Answering "png" saves in that format, and the empty line then continues. Eight iterations take
  // two pages, so PNG needs a family of files whose printed names carry page1 and page2.
  PlotHarness h("png\n\n");
  h.ctx.fileStem = "larch";
  plt4(h.ctx, curveStore(6, 8), 6, 8, 0, M);
  ASSERT_EQ(h.canvas.passes().size(), 2u);
  EXPECT_TRUE(h.pass(1).family);
  EXPECT_EQ(h.pass(1).fileName, "larch_regional_curve_every_iteration_page%n.png");
  EXPECT_NE(h.out.str().find(" Graph saved as larch_regional_curve_every_iteration_page1.png\n"
                             " Graph saved as larch_regional_curve_every_iteration_page2.png\n"),
            std::string::npos)
      << h.out.str();
  PlotHarness pdf("pdf\n\n");
  pdf.ctx.fileStem = "larch";
  plt4(pdf.ctx, curveStore(6, 8), 6, 8, 0, M);
  // PDF holds both pages, so the saved pass has no family and gets a single file name.
  EXPECT_FALSE(pdf.pass(1).family);
  EXPECT_EQ(pdf.pass(1).fileName, "larch_regional_curve_every_iteration.pdf");
}

TEST(Plt4, MoreThanTwentyIterationsGiveTheMessageAndNoGraph) {
  PlotHarness h("\n");
  plt4(h.ctx, curveStore(6, 21), 6, 21, 0, M);
  // 21 is above the 20 that plt4 draws, so no call reaches the canvas. The message waits for
  // RETURN and consumes the one queued line.
  EXPECT_TRUE(h.canvas.calls().empty());
  EXPECT_EQ(h.out.str(),
            "\n"
            " Too many Regional curves to plot. Try \n"
            " plotting them outside this program.\n"
            " Hit RETURN to Continue");
  EXPECT_TRUE(h.in.peek() == EOF);  // the RETURN was read
}

// Store of two iterations over ages 1..5, drawn from age 2 (offset 1) for 4 ages.
Matrix<float> smallStore() {
  return columns({
      {M, 3, 2, 1, M},              // iteration 0: curve
      {M, 2.9f, 2.1f, 0.9f, 0.5f},  // its fit (the last age has no curve value)
      {M, 3.5f, 2, 0, M},           // iteration 1: a zero is drawn but left out of the minimum
      {M, 3.2f, 2.2f, 1.2f, M},
  });
}

TEST(Plt4, CurveAndFitWhereTheCurveHasValuesAndAgesBeyondTheStoreHaveNone) {
  for (int ages : {4, 40}) {
    PlotHarness h("\n");
    plt4(h.ctx, smallStore(), ages, 2, 1, M);
    // The minimum of 0.5 is the fit's value at age 5, while iteration 1's zero is drawn but not
    // counted. Forty ages beyond the store's five rows change nothing.
    EXPECT_EQ(yRange(h), std::make_pair(0.5, 3.5));
    const std::vector<PageCurve> curves = drawn(h);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[1].x, (Values{2, 3, 4}));
    EXPECT_EQ(curves[0].y, (Values{2.9f, 2.1f, 0.9f}));
    EXPECT_EQ(curves[3].y, (Values{3.5f, 2, 0}));
  }
}

TEST(Plt5, AllCurvesInOnePanelFirstWideBlueLastRedOnTop) {
  struct Case {
    int iterations;
    std::vector<int> colours;  // in the order drawn
    std::vector<int> columns;  // the store's column of each
  };
  // One iteration is drawn red alone. With two, the first is blue and the last red; any in between
  // are black. Only curve columns (0, 2, 4, 6) are drawn, never the fits.
  const Case cases[] = {{1, {kRed}, {0}},
                        {2, {kBlue, kRed}, {0, 2}},
                        {4, {kBlue, kBlack, kBlack, kRed}, {0, 2, 4, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations);
    PlotHarness h("\n");
    const Matrix<float> store = curveStore(5, c.iterations);
    plt5(h.ctx, store, 5, c.iterations, 0, M);
    const std::vector<PageCurve> curves = drawn(h);
    ASSERT_EQ(curves.size(), c.colours.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
      EXPECT_EQ(curves[i].colour, c.colours[i]);
      EXPECT_EQ(curves[i].y, column(store, c.columns[i]));
    }
    if (c.iterations >= 2) {
      EXPECT_GT(curves.front().width, curves.back().width);
    }
    EXPECT_EQ(xRange(h), std::make_pair(0.0, 15.0));
  }
}

// ---------------------------------------------------------------- plt6

TEST(Plt6, SpectraAsLog10OnALogarithmicAxis) {
  PlotHarness h("\n");
  // Column 0 holds the frequencies and columns 1 and 2 the two spectra. log10 of 1..1000 gives y
  // 0..3, whose decades are labelled as plain numbers.
  const Matrix<float> table = columns({{0, 0.25f, 0.5f}, {1, 10, 100}, {1000, 10, 1}});
  plt6(h.ctx, table, 3, "STD Power Spectrum", "SSF Power Spectrum");
  EXPECT_EQ(xRange(h), std::make_pair(0.0, 0.5));
  EXPECT_NEAR(yRange(h).first, 0.0, 1e-5);
  EXPECT_NEAR(yRange(h).second, 3.0, 1e-5);
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].colour, kBlue);
  EXPECT_EQ(curves[1].colour, kRed);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(curves[0].y[k], std::log10(table(static_cast<int>(k), 1)), 1e-5);
    EXPECT_NEAR(curves[1].y[k], std::log10(table(static_cast<int>(k), 2)), 1e-5);
  }
  EXPECT_EQ(curves[0].x, (Values{0, 0.25f, 0.5f}));
  // the decades written as numbers: 1, 10, 100, 1000
  for (const char* decade : {"1", "10", "100", "1000"}) EXPECT_TRUE(shows(h, decade)) << decade;
  EXPECT_TRUE(shows(h, "Power (logarithmic scale)"));
  EXPECT_TRUE(shows(h, "Frequency (cycles per year)"));
  EXPECT_TRUE(shows(h, "STD Power Spectrum and SSF Power Spectrum"));
}

TEST(Plt6, IdenticalSpectraDrawRedOverAWiderBlue) {
  PlotHarness h("\n");
  const Matrix<float> table = columns({{0, 0.5f}, {2, 3}, {2, 3}});
  plt6(h.ctx, table, 2, "a", "b");
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].y, curves[1].y);
  EXPECT_EQ(curves[0].colour, kBlue);
  EXPECT_EQ(curves[1].colour, kRed);
  // The blue curve, drawn first and wider, stays visible under the red one when both are
  // identical.
  EXPECT_GT(curves[0].width, curves[1].width);
}

TEST(Plt6, PowerWithoutLogarithmBreaksTheLineAndStaysOutOfTheRange) {
  PlotHarness h("\n");
  // The first spectrum's 0 at frequency 0.1 has no logarithm, so the blue line splits into {0} and
  // {0.2, 0.3}. The range is log10 10 = 1 to log10 100 = 2.
  const Matrix<float> table = columns({{0, 0.1f, 0.2f, 0.3f}, {10, 0, 100, 10}, {10, 10, 10, 10}});
  plt6(h.ctx, table, 4, "a", "b");
  const std::vector<PageCurve> curves = drawn(h);
  ASSERT_EQ(curves.size(), 3u);  // blue in two pieces, red whole
  EXPECT_EQ(curves[0].x, (Values{0}));
  EXPECT_EQ(curves[1].x, (Values{0.2f, 0.3f}));
  EXPECT_NEAR(yRange(h).first, 1.0, 1e-5);
  EXPECT_NEAR(yRange(h).second, 2.0, 1e-5);
}

// ---------------------------------------------------------------- spaghetti

TEST(Spaghetti, EachColumnACurveTheFirstBlueTheLastRedOverTheExtraSeries) {
  PlotHarness h("\n");
  const Matrix<float> curves = columns({{1, 2, 3, 4}, {2, M, 2, 2}, {0, 1, 1, 5}});
  const Values extra{1, 1, 1, 1};
  // The extra series is drawn first, in black. Columns then go blue for the first, black for the
  // middle and red for the last. Legends are trimmed, so " Iteration:   0" shows as "Iteration:
  // 0".
  spaghetti(h.ctx, curves, extra, 4, 3, 1990,
            {"Years", "Indices", "Signal Free Chronology Iterations: 10-Yr Splines",
             " Iteration:   0", "  Iteration:  5"});
  // range 0..5 widened by a twentieth of it
  EXPECT_EQ(yRange(h), std::make_pair(-0.25, 5.25));
  const std::vector<PageCurve> lines = drawn(h);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].y, extra);
  EXPECT_EQ(lines[0].colour, kBlack);
  const int colours[] = {kBlue, kBlack, kRed};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[static_cast<std::size_t>(k) + 1].y, column(curves, k));
    EXPECT_EQ(lines[static_cast<std::size_t>(k) + 1].colour, colours[k]);
  }
  // missing values stay in the drawn curve; they are left out of the range only
  EXPECT_EQ(lines[0].x, (Values{1990, 1991, 1992, 1993}));
  EXPECT_TRUE(shows(h, "Iteration: 0"));
  EXPECT_TRUE(shows(h, "Iteration: 5"));
}

// ---------------------------------------------------------------- linguine2

TEST(Linguine2, SetAAboveSetBBelowEachSeriesInTheSameColourInBoth) {
  // An empty input stream: linguine2 prints no menu and reads no answer.
  PlotHarness h("");  // no answer is read
  const auto iyr = yearTable({{1901, 3}, {1903, 3}});
  const Matrix<float> a = columns({{1, 2, 3}, {-0.5f, 2, 2}});
  const Matrix<float> b = columns({{1.5f, 2.5f, 3}, {1, 1.2f, 1}});
  const Values one(5, 1.0f);
  linguine2(h.ctx, a, b, one, 2, iyr,
            {"Years", "Index", "Original and Final Signal Free Indices", "Iteration:   0",
             "Iteration:   7"});
  // -0.5..3 widened by a tenth of the range, the minimum raised to 0
  EXPECT_EQ(yRange(h, 0), std::make_pair(0.0, double{3.35f}));
  EXPECT_EQ(yRange(h, 1), yRange(h, 0));
  const std::vector<PageCurve> lines = drawn(h);
  ASSERT_EQ(lines.size(), 6u);  // per panel: the extra series, then the two series
  for (int panel : {0, 1}) {
    const Matrix<float>& set = panel == 0 ? a : b;
    const std::size_t at = 3 * static_cast<std::size_t>(panel);
    EXPECT_EQ(lines[at].y, one);
    EXPECT_EQ(lines[at].colour, kBlack);
    for (int i = 0; i < 2; ++i) {
      const PageCurve& s = lines[at + 1 + static_cast<std::size_t>(i)];
      EXPECT_EQ(s.panel, panel);
      EXPECT_EQ(s.y, column(set, i));
      // Series i has the same colour in panel B as in panel A, so a series can be followed from
      // one panel to the other.
      EXPECT_EQ(s.colour, lines[1 + static_cast<std::size_t>(i)].colour);  // as in panel 0
    }
  }
  EXPECT_EQ(lines[2].x, (Values{1903, 1904, 1905}));
  EXPECT_NE(lines[1].colour, lines[2].colour);
  EXPECT_EQ(h.canvas.passes().size(), 1u);
  EXPECT_EQ(h.out.str(), "");
}

TEST(Linguine2, ThirtyFiveSeriesAreToldApartByColourAndDashes) {
  PlotHarness h("");
  std::vector<std::pair<int, int>> years;
  std::vector<Values> cols;
  for (int i = 0; i < 35; ++i) {
    years.emplace_back(1900 + i, 3);
    cols.push_back({float(i), float(i) + 0.5f, float(i)});
  }
  Matrix<float> set(3, 35);
  for (int i = 0; i < 35; ++i)
    for (int r = 0; r < 3; ++r)
      set(r, i) = cols[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)];
  std::vector<SeriesYears> iyr;
  for (auto [f, n] : years) iyr.push_back({f, f + n - 1, n});
  // One entry beyond the 35 series covers every year, 1900 to 1936, which is 37 years.
  iyr.push_back({1900, 1936, 37});
  linguine2(h.ctx, set, set, {}, 35, iyr, {"x", "y", "t", "a", "b"});
  std::set<std::pair<int, int>> pens;
  for (const PageCurve& c : drawn(h))
    if (c.panel == 0) pens.insert({c.colour, c.style});
  EXPECT_EQ(pens.size(), 33u);  // eleven colours, each continuous, dashed and finely dashed
}

TEST(Linguine2, PositiveDataKeepTheirWidenedMinimum) {
  PlotHarness h("");
  const auto iyr = yearTable({{1901, 2}});
  const Matrix<float> a = columns({{2, 4}});
  const Matrix<float> b = columns({{3, 3}});
  linguine2(h.ctx, a, b, Values{kNoSeries}, 1, iyr, {"x", "y", "t", "a", "b"});
  // Data 2..4 have a range of 2, and a tenth of it widens them to 1.8..4.2. The positive minimum
  // is not raised to 0.
  EXPECT_NEAR(yRange(h).first, 1.8, 1e-6);
  EXPECT_NEAR(yRange(h).second, 4.2, 1e-6);
  EXPECT_EQ(drawn(h).size(), 2u);  // no extra series
}

// ---------------------------------------------------------------- axis labels

TEST(AxisLabels, SayWhatIsDrawnAndItsUnit) {
  // The measurements as the run uses them, named where the engine says
  // "Measurements" and on the regional curves.
  PlotHarness h("");
  // Power-transformed ring widths that are not divided by the series mean. This label replaces the
  // engine's "Measurements" y label.
  h.ctx.measurements = measurementsLabel(true, false);
  const auto iyr = yearTable({{1901, 2}});
  const Matrix<float> a = columns({{2, 4}});
  linguine2(h.ctx, a, a, {}, 1, iyr,
            {"Years", "Measurements", "Original and Final Signal Free Raw Data", "a", "b"});
  // (on two lines when the panel is not high enough for one)
  std::string all;
  for (const std::string& t : texts(h)) all += t + " ";
  EXPECT_NE(all.find("Ring width (mm), power-transformed"), std::string::npos) << all;
  EXPECT_EQ(all.find("Measurements"), std::string::npos);
  struct Case {
    bool power, mean;
    const char* label;
  };
  for (const Case& c : {Case{false, false, "Ring width (mm)"},
                        Case{true, false, "Ring width (mm), power-transformed"},
                        Case{false, true, "Ring width / series mean"},
                        Case{true, true, "Ring width / series mean, power-transformed"}})
    EXPECT_EQ(measurementsLabel(c.power, c.mean), c.label);
}

// ---------------------------------------------------------------- every routine

TEST(Graphs, SaveThenContinueWritesTheRoutinesFileOnceAndReplotRedraws) {
  for (const Routine& r : routinesWithMenu()) {
    SCOPED_TRACE(r.name);
    // "s" saves to the routine's default file on the psc device, and "c" then continues. The saved
    // pass must repeat the screen pass call for call.
    PlotHarness saved("s\nc\n");
    r.draw(saved.ctx);
    ASSERT_EQ(saved.canvas.passes().size(), 2u);
    EXPECT_EQ(saved.pass(0).device, "null");
    EXPECT_EQ(saved.pass(1).device, "psc");
    EXPECT_EQ(saved.pass(1).fileName, r.file);
    // the file holds the same drawing as the screen
    EXPECT_EQ(saved.pass(1).trace(), saved.pass(0).trace());

    // "r" draws the same graph again on the screen device, and the empty line then ends the menu.
    PlotHarness replot("r\n\n");
    r.draw(replot.ctx);
    ASSERT_EQ(replot.canvas.passes().size(), 2u);
    EXPECT_EQ(replot.pass(1).device, "null");
    EXPECT_EQ(replot.pass(1).trace(), replot.pass(0).trace());
  }
}

// Every title names the data file (without its folder), the menu names the
// graph, and the saved file begins with the data set's stem, made portable,
// in the format asked for.
TEST(Graphs, TitlesMenusAndSavedNamesNameTheDataSet) {
  for (const Routine& r : routinesWithMenu()) {
    SCOPED_TRACE(r.name);
    // Answering "pdf" saves as PDF. The stem's blank is dropped ("my site" becomes "mysite_"), and
    // the ".ps" of the default file name is replaced by ".pdf".
    PlotHarness h("pdf\n\n");
    h.ctx.dataSet = "../sites/my site.rwl";
    h.ctx.fileStem = "my site";  // (the folder's part of saved names: protocol_test)
    r.draw(h.ctx);
    ASSERT_EQ(h.canvas.passes().size(), 2u);
    int titles = 0;
    for (const std::string& text : texts(h)) {
      EXPECT_EQ(text.find("../sites"), std::string::npos) << text;
      if (text.starts_with("my site.rwl: ")) ++titles;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(h.pass(1).device, "pdfcairo");
    const std::string base = r.file.substr(0, r.file.size() - 3);
    EXPECT_EQ(h.pass(1).fileName, "mysite_" + base + ".pdf");
    EXPECT_EQ(h.out.str().rfind("\n Graph: my site.rwl: " + r.graph + "\n", 0), 0u) << h.out.str();
  }
}

// The longest texts the program gives a graph: the longest data file name a
// list line holds (50 characters, of the widest letters), the longest title
// and legends, the longest label of the measurements.
TEST(Graphs, NoTextRunsIntoAnotherOverACurveOrOffThePageWithTheLongestTexts) {
  // 46 wide letters plus ".rwl" make the 50-character name.
  const std::string longName(46, 'W');
  std::string longestTitle;
  for (std::string_view t : titledGraphTitles())
    if (t.size() > longestTitle.size()) longestTitle = t;
  const GraphTexts longest{"Years", "Index change, 0.1 apart", longestTitle,
                           "RBAR Stablized STD Crn Running EPS (101 Yrs)",
                           "DETR Stablized STD Crn Constant Sample RBAR"};
  const Values a{0.001f, 0.012f, 0.0101f, 0.0133f}, b{1000.0f, 0.8f, 1.1f, 2.0f};
  const Matrix<float> m = columns({{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}});
  // Years near -9000, a pith offset of 9000, 9001 ages and spectra from 1e-7 to 1e5 give the
  // widest tick labels and the most decades.
  const auto iyr = yearTable({{-9000, 4}, {-8999, 3}, {-8998, 2}});
  const std::vector<std::string> ids{"WWWWWWWW", "WWWWWWWW", "WWWWWWWW"};
  const std::vector<int> pith{0, 9000, 0};
  const Matrix<float> store = curveStore(9001, 20);
  const Matrix<float> spectra = columns({{0, 0.25f, 0.5f}, {1e-7f, 1e5f, 3}, {2, 3, 4}});
  std::vector<std::pair<std::string, std::function<void(PlotContext&)>>> routines = {
      {"plot1", [&](PlotContext& c) { plot1(c, a, b, 4, -9000, {}, longest); }},
      {"plt1",
       [&](PlotContext& c) {
         plt1(c, a, b, 1, 4, M, "Iteration 9999  Regional Curve MVF ", 9000);
       }},
      {"plt2", [&](PlotContext& c) { plt2(c, m, 3, iyr, M); }},
      {"plt3",
       [&](PlotContext& c) {
         (void)plt3(c, a, a, b, iyr, M, 4, 1, 3, ids, "Iteration #  100", pith, 9000);
       }},
      {"plt4", [&](PlotContext& c) { plt4(c, store, 9001, 20, 0, M); }},
      {"plt5", [&](PlotContext& c) { plt5(c, store, 9001, 20, 0, M); }},
      {"plt6",
       [&](PlotContext& c) { plt6(c, spectra, 3, "RAW >10Yr Spectrum", "ADJ >10Yr Spectrum"); }},
      {"spaghetti", [&](PlotContext& c) { spaghetti(c, m, {}, 4, 3, -9000, longest); }},
      {"linguine2", [&](PlotContext& c) { linguine2(c, m, m, a, 3, iyr, longest); }},
  };
  for (auto& [name, draw] : routines) {
    SCOPED_TRACE(name);
    PlotHarness h("\n");
    h.ctx.dataSet = "../a folder/" + longName + ".rwl";
    h.ctx.measurements = measurementsLabel(true, true);
    draw(h.ctx);
    ASSERT_GE(h.canvas.passes().size(), 1u);
    const std::vector<std::string> faults = layoutFaults(h.pass());
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    // the title is all there, on one line or more
    std::string shown;
    // The title may wrap onto several lines, so all texts are joined before looking for the data
    // set's name.
    for (const std::string& t : texts(h)) shown += t;
    EXPECT_NE(shown.find(longName), std::string::npos);
  }
}

TEST(Graphs, DataAreNotChanged) {
  Matrix<float> m = columns({{1, 2, 3}, {2, 3, 4}});
  const Matrix<float> before = m;
  Values a{1, 2, 3};
  const auto iyr = yearTable({{1900, 3}, {1901, 3}});
  // One empty answer for each of the four routines' menus, run one after another on a single
  // harness.
  PlotHarness h("\n\n\n\n");
  plt2(h.ctx, m, 2, iyr, M);
  plot1(h.ctx, a, a, 3, 1900, {}, {"x", "y", "t", "a", "b"});
  linguine2(h.ctx, m, m, a, 2, iyr, {"x", "y", "t", "a", "b"});
  spaghetti(h.ctx, m, a, 3, 2, 1900, {"x", "y", "t", "a", "b"});
  // Compares the matrix's raw storage with the copy taken before drawing, so a change to any
  // element shows up.
  EXPECT_EQ(Values(m.data().begin(), m.data().end()),
            Values(before.data().begin(), before.data().end()));
  EXPECT_EQ(a, (Values{1, 2, 3}));
}

}  // namespace
}  // namespace sylvanex
