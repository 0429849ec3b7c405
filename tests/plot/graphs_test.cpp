#include "plot/graphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/limits.h"
#include "plot_harness.h"

namespace sylvanex {
namespace {

using testing::columns;
using testing::PlotHarness;
using testing::Routine;
using testing::routinesWithMenu;
using testing::standardMenu;
using testing::yearTable;
using Trace = std::vector<std::string>;

constexpr float M = kMissing;

// y range (ymin, ymax) of the i-th plenv of the first pass.
std::pair<double, double> yRange(const PlotHarness& h, std::size_t i = 0) {
  const CanvasCall& env = *h.pass().find("plenv").at(i);
  return {env.numbers[2], env.numbers[3]};
}
std::pair<double, double> xRange(const PlotHarness& h, std::size_t i = 0) {
  const CanvasCall& env = *h.pass().find("plenv").at(i);
  return {env.numbers[0], env.numbers[1]};
}

// ---------------------------------------------------------------- plot1

const GraphTexts kPlot1Texts{"Years", "Indices", "Standard Chronology", "  Original STD", "Stable"};

TEST(Plot1, OnePassDrawsFrameThresholdTextsAndBothSeries) {
  PlotHarness h("\n");
  const std::vector<float> a{0.6f, 1.0f, 1.4f}, b{1.2f, 0.8f, 1.1f}, c{1.0f, 1.0f, 1.0f};
  plot1(h.ctx, a, b, 3, 1900, c, kPlot1Texts, {.a = 2, .b = 1, .c = 1});
  EXPECT_EQ(h.canvas.trace(), (Trace{
                                  "plsdev \"null\"",
                                  "plscol0 0 255 255 255",
                                  "plscol0 15 0 0 0",
                                  "plscolbg 255 255 255",
                                  "plinit",
                                  "plssub 1 1",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 1900 1902 0.6 1.4 0 0",
                                  "plwid 1",
                                  "plline 3",
                                  "plfont 1",
                                  "plwid 1",
                                  "pllab \"Years\" \"Indices\" \"\"",
                                  "plmtex \"b\" -35.5 0.5 0.5 \"Standard Chronology\"",
                                  "pllsty 1",
                                  "plcol0 9",
                                  "plwid 2",
                                  "plline 3",
                                  "plwid 1",
                                  "plmtex \"b\" -33.75 0.06 0 \"  Original STD\"",
                                  "plcol0 1",
                                  "plwid 1",
                                  "plline 3",
                                  "plwid 1",
                                  "plmtex \"b\" -33.75 0.55 0 \"Stable\"",
                                  "plend",
                              }));
  const CanvasCall& seriesA = *h.pass().find("plline").at(1);
  EXPECT_EQ(seriesA.x, (std::vector<float>{1900, 1901, 1902}));
  EXPECT_EQ(seriesA.y, a);
  EXPECT_EQ(h.out.str(), standardMenu("Standard Chronology"));
}

TEST(Plot1, AxisRangesOfTheWorkedCases) {
  struct Case {
    const char* name;
    std::vector<float> a, b, c;
    int widthC;
    double ymin, ymax;
  };
  const std::vector<float> noC{kNoSeries};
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
    plot1(h.ctx, c.a, c.b, 2, 1950, c.c, kPlot1Texts, {.a = 1, .b = 1, .c = c.widthC});
    EXPECT_NEAR(yRange(h).first, c.ymin, 1e-6);
    EXPECT_NEAR(yRange(h).second, c.ymax, 1e-6);
    EXPECT_EQ(xRange(h), std::make_pair(1950.0, 1951.0));
  }
}

TEST(Plot1, ThresholdIsDashedAndAnAbsentSeriesIsNotDrawn) {
  const std::vector<float> a{0.2f, 0.4f}, b{0.5f, 0.6f};
  PlotHarness threshold("\n");
  plot1(threshold.ctx, a, b, 2, 1950, std::vector<float>{0.85f, 0.85f}, kPlot1Texts,
        {.a = 1, .b = 1, .c = 2});
  Trace t = threshold.pass().trace();
  EXPECT_EQ(Trace(t.begin() + 5, t.begin() + 8), (Trace{"plwid 2", "pllsty 3", "plline 2"}));

  for (std::vector<float> absent : {std::vector<float>{kNoSeries}, std::vector<float>{}}) {
    PlotHarness h("\n");
    plot1(h.ctx, a, b, 2, 1950, absent, kPlot1Texts);
    EXPECT_EQ(h.pass().find("plline").size(), 2u);
    EXPECT_TRUE(h.pass().find("pllsty").size() == 1);  // only the reset to continuous
  }
}

// Values that are not numbers are years without a value: the line breaks
// there, and the y axis spans the values that are drawn (0 to 1 when none).
TEST(Plot1, GapsBreakTheLineAndStayOutOfTheAxis) {
  constexpr float gap = std::numeric_limits<float>::quiet_NaN();
  PlotHarness h("\n");
  const std::vector<float> a{0.4f, gap, gap, 0.5f, 0.6f}, b{gap, 0.3f, 0.7f, gap, gap};
  plot1(h.ctx, a, b, 5, 1900, {}, kPlot1Texts);
  EXPECT_EQ(yRange(h), std::make_pair(double{0.3f}, double{0.7f}));
  std::vector<std::vector<float>> xs, ys;
  for (const CanvasCall* line : h.pass().find("plline")) {
    xs.push_back(line->x);
    ys.push_back(line->y);
  }
  EXPECT_EQ(xs, (std::vector<std::vector<float>>{{1900}, {1903, 1904}, {1901, 1902}}));
  EXPECT_EQ(ys, (std::vector<std::vector<float>>{{0.4f}, {0.5f, 0.6f}, {0.3f, 0.7f}}));

  PlotHarness none("\n");
  const std::vector<float> nothing(3, gap);
  plot1(none.ctx, nothing, nothing, 3, 1900, std::vector<float>(3, 0.85f), kPlot1Texts);
  EXPECT_EQ(yRange(none), std::make_pair(0.0, 1.0));
  ASSERT_EQ(none.pass().find("plline").size(), 1u);  // the threshold line alone
}

TEST(Plot1, LegendsWithFiveLeadingBlanksAreLeftOut) {
  PlotHarness h("\n");
  const std::vector<float> a{1, 2}, b{2, 3};
  plot1(h.ctx, a, b, 2, 1950, {}, {"Years", "Years", "T", "     late text", "    B"});
  const auto texts = h.pass().find("plmtex");
  ASSERT_EQ(texts.size(), 2u);  // the title and legend B
  EXPECT_EQ(texts[1]->texts[1], "    B");
}

TEST(Plot1, SingleYearOfConstantValuesStillGetsAFrame) {
  // plenv refuses equal ends: one year and one value are widened.
  PlotHarness h("\n");
  const std::vector<float> a{5.0f}, b{5.0f};
  plot1(h.ctx, a, b, 1, 1990, {}, kPlot1Texts);
  EXPECT_EQ(xRange(h), std::make_pair(1989.0, 1991.0));
  EXPECT_EQ(yRange(h), std::make_pair(4.5, 5.5));
}

// ---------------------------------------------------------------- plt1

TEST(Plt1, OnePassDrawsTheCurvesAsFarAsBHasValues) {
  PlotHarness h("\n");
  const std::vector<float> a{5, 4, 3, 2}, b{4.5f, 3.5f, 2.5f, M};
  plt1(h.ctx, a, b, 1, 4, M, "Initial RC and MVF fit        ", 0);
  EXPECT_EQ(h.pass().trace(), (Trace{
                                  "plinit",
                                  "plssub 1 1",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 0 4 2 5 0 2",
                                  "pllab \"Biological Year\" \"Y\" \"Initial RC and MVF fit\"",
                                  "plcol0 1",
                                  "plwid 1",
                                  "plline 3",
                                  "plcol0 9",
                                  "plwid 2",
                                  "plline 3",
                                  "plend",
                              }));
  const CanvasCall& curveB = *h.pass().find("plline").at(1);
  EXPECT_EQ(curveB.x, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(curveB.y, (std::vector<float>{4.5f, 3.5f, 2.5f}));
}

TEST(Plt1, OffsetAgesAreDrawnAndFramed) {
  // Ages 1 and 2 precede the youngest pith offset; the curves of ages 3..5
  // are drawn at x = 3..5 and the frame holds all of their values.
  PlotHarness h("\n");
  const std::vector<float> a{M, M, 5, 4, 3}, b{M, M, 4, 3, 2};
  plt1(h.ctx, a, b, 1, 3, M, "t", 2);
  EXPECT_EQ(xRange(h), std::make_pair(0.0, 5.0));
  EXPECT_EQ(yRange(h), std::make_pair(2.0, 5.0));
  EXPECT_EQ(h.pass().find("plline").at(0)->x, (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(h.pass().find("plline").at(0)->y, (std::vector<float>{5, 4, 3}));
}

// ---------------------------------------------------------------- plt2

TEST(Plt2, SeriesOnTopAndTheirYearlyMeanBelow) {
  PlotHarness h("\n");
  // Series 1: 1901-1903; series 2: 1905-1907 with a missing value in 1906.
  const Matrix<float> m = columns({{1, 2, 3}, {5, M, 3}});
  const auto iyr = yearTable({{1901, 3}, {1905, 3}});
  plt2(h.ctx, m, 2, iyr, M);
  EXPECT_EQ(h.pass().trace(), (Trace{
                                  "plinit",
                                  "plssub 1 2",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 1901 1907 1 5 0 2",
                                  "pllab \"Calendar Year\" \"Y\" \"First Detrending\"",
                                  "plcol0 1",
                                  "plline 3",
                                  "plline 3",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 1901 1907 1 5 0 2",
                                  "pllab \"Calendar Year\" \"Y\" \"Average Indices\"",
                                  "plcol0 1",
                                  "plline 7",
                                  "plend",
                              }));
  const auto lines = h.pass().find("plline");
  EXPECT_EQ(lines[1]->x, (std::vector<float>{1905, 1906, 1907}));
  // years without a value (1904, and 1906 with its missing value) give 0
  EXPECT_EQ(lines[2]->y, (std::vector<float>{1, 2, 3, 0, 5, 0, 3}));
  EXPECT_EQ(lines[2]->x.front(), 1901);
}

TEST(Plt2, OverlappingSeriesAreAveragedOverThoseWithAValue) {
  PlotHarness h("\n");
  const Matrix<float> m = columns({{1, 2, 3}, {3, 4, 6}, {5, 7, 8}});
  const auto iyr = yearTable({{-2, 3}, {-1, 3}, {0, 2}});  // years before 0 too
  plt2(h.ctx, m, 3, iyr, M);
  EXPECT_EQ(xRange(h), std::make_pair(-2.0, 1.0));
  EXPECT_EQ(h.pass().find("plline").back()->y, (std::vector<float>{1, 2.5f, 4, 6.5f}));
}

// ---------------------------------------------------------------- plt3

struct Plt3Fixture {
  std::vector<float> byRing{2, 3, 4};
  std::vector<float> byYear{2, 3, 4};
  std::vector<float> rc{M, M, 6, 5, 4, 3, 2, 1};  // ages 3..8
  std::vector<SeriesYears> iyr = yearTable({{1900, 4}, {1950, 3}});
  std::vector<std::string> ids{"AAA01   ", "BBB02   "};
  std::vector<int> pith{0, 5};

  int run(PlotHarness& h) {
    return plt3(h.ctx, byYear, byRing, rc, iyr, M, 6, 1, 3, ids, "Iteration #   3", pith, 2);
  }
};

TEST(Plt3, SeriesByAgeWithTheRegionalCurveAboveAndByYearBelow) {
  PlotHarness h("\n");
  Plt3Fixture f;
  EXPECT_EQ(f.run(h), 1);
  EXPECT_EQ(h.pass().trace(), (Trace{
                                  "plinit",
                                  "plssub 1 2",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 0 8 0 6 0 2",
                                  "pllab \"Biological Year\" \"Y\" \"Iteration #   3\"",
                                  "plcol0 1",
                                  "plwid 1",
                                  "plline 3",
                                  "plcol0 9",
                                  "plwid 2",
                                  "plline 6",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 1950 1952 2 4 0 2",
                                  "pllab \"Calendar Year\" \"Y\" \"BBB02\"",
                                  "plcol0 1",
                                  "plline 3",
                                  "plend",
                              }));
  const auto lines = h.pass().find("plline");
  EXPECT_EQ(lines[0]->x, (std::vector<float>{6, 7, 8}));  // pith offset 5 + 1, 2, 3
  EXPECT_EQ(lines[1]->x, (std::vector<float>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(lines[2]->x, (std::vector<float>{1950, 1951, 1952}));
}

TEST(Plt3, NoMorePlotsAnswerClearsTheFlag) {
  struct Case {
    const char* answers;
    int flag;
    std::size_t passes;
  };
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

// A store of `k` iterations of a falling curve over ages 1..rows.
Matrix<float> curveStore(int rows, int k) {
  Matrix<float> s(rows, 2 * k, M);
  for (int it = 0; it < k; ++it)
    for (int r = 0; r < rows; ++r) {
      s(r, 2 * it) = static_cast<float>(rows - r) + 0.1f * static_cast<float>(it);
      s(r, 2 * it + 1) = static_cast<float>(rows - r);
    }
  return s;
}

TEST(Plt4, PanelLayoutFollowsTheNumberOfIterations) {
  struct Case {
    int iterations, columns, rows;
  };
  const Case cases[] = {{1, 2, 4},  {8, 2, 4},  {9, 2, 5},  {10, 2, 5},
                        {11, 3, 5}, {15, 3, 5}, {16, 4, 5}, {20, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iterations);
    PlotHarness h("\n");
    plt4(h.ctx, curveStore(6, c.iterations), 6, c.iterations, 0, M);
    const CanvasCall& sub = h.first("plssub");
    EXPECT_EQ(sub.numbers, (std::vector<double>{double(c.columns), double(c.rows)}));
    const auto labels = h.pass().find("pllab");
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(c.iterations));
    EXPECT_EQ(h.pass().find("plenv").size(), static_cast<std::size_t>(c.iterations));
    EXPECT_EQ(labels.front()->texts[2], "Initial RC and Fit");
    if (c.iterations >= 2) {
      EXPECT_EQ(labels[1]->texts[2], "Iteration #  1");
    }
    if (c.iterations >= 11) {
      EXPECT_EQ(labels[10]->texts[2], "Iteration # 10");
    }
  }
}

TEST(Plt4, MoreThanTwentyIterationsGiveTheMessageAndNoGraph) {
  PlotHarness h("\n");
  plt4(h.ctx, curveStore(6, 21), 6, 21, 0, M);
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

TEST(Plt4, OnePassDrawsCurveAndFitPerPanelWhereTheCurveHasValues) {
  PlotHarness h("\n");
  plt4(h.ctx, smallStore(), 4, 2, 1, M);
  const Trace panel = {"plcol0 15", "plwid 1",  "plenv 0 4 0.5 3.5 0 2",
                       "",          "plcol0 9", "plwid 1",
                       "plline 3",  "plcol0 1", "plwid 2",
                       "plline 3"};
  Trace expected{"plinit", "plssub 2 4"};
  for (const char* title : {"Initial RC and Fit", "Iteration #  1"}) {
    for (std::string call : panel)
      expected.push_back(
          call.empty() ? "pllab \"Biological Year\" \"Y\" \"" + std::string(title) + "\"" : call);
  }
  expected.push_back("plend");
  EXPECT_EQ(h.pass().trace(), expected);
  const auto lines = h.pass().find("plline");
  EXPECT_EQ(lines[0]->x, (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(lines[1]->y, (std::vector<float>{2.9f, 2.1f, 0.9f}));
  EXPECT_EQ(lines[2]->y, (std::vector<float>{3.5f, 2, 0}));
}

TEST(Plt4, AgesBeyondTheStoreHaveNoValue) {
  // The store is sized to the data; asking for more ages than it holds
  // draws the ages it has.
  PlotHarness h("\n");
  plt4(h.ctx, smallStore(), 40, 2, 1, M);
  EXPECT_EQ(h.pass().find("plline").at(0)->x, (std::vector<float>{2, 3, 4}));
}

TEST(Plt5, AllCurvesInOnePanelFirstBlueLastRed) {
  PlotHarness h("\n");
  plt5(h.ctx, smallStore(), 4, 2, 1, M);
  EXPECT_EQ(h.pass().trace(), (Trace{
                                  "plinit",
                                  "plssub 1 1",
                                  "plcol0 15",
                                  "plwid 1",
                                  "plenv 0 14 0.5 3.5 0 2",
                                  "pllab \"Biological Year\" \"Y\" \"Regional Curves\"",
                                  "plcol0 9",
                                  "plwid 1",
                                  "plline 3",
                                  "plcol0 1",
                                  "plwid 1",
                                  "plline 3",
                                  "plcol0 9",
                                  "plmtex \"rv\" -38.4 1.065 0 \"Initial\"",
                                  "plcol0 1",
                                  "plmtex \"rv\" -34.4 1.065 0 \"/Final\"",
                                  "plend",
                              }));
}

TEST(Plt5, CurveColoursByPosition) {
  struct Case {
    int iterations;
    std::vector<double> colours;
  };
  for (const Case& c : {Case{1, {1}}, Case{2, {9, 1}}, Case{4, {9, 15, 15, 1}}}) {
    PlotHarness h("\n");
    plt5(h.ctx, curveStore(5, c.iterations), 5, c.iterations, 0, M);
    std::vector<double> colours;
    const auto& calls = h.pass().calls;
    for (std::size_t i = 1; i < calls.size(); ++i)
      if (calls[i].op == "plline") colours.push_back(calls[i - 2].numbers[0]);
    EXPECT_EQ(colours, c.colours) << c.iterations;
  }
}

// ---------------------------------------------------------------- plt6

TEST(Plt6, SpectraAsLog10BlueThenRed) {
  PlotHarness h("\n");
  const Matrix<float> table = columns({{0, 0.25f, 0.5f}, {1, 10, 100}, {1000, 10, 1}});
  plt6(h.ctx, table, 3, "STD Power Spectrum", "SSF Power Spectrum");
  Trace t = h.pass().trace();
  t[4] = "plenv";  // checked numerically below
  EXPECT_EQ(t, (Trace{
                   "plinit",
                   "plssub 1 1",
                   "plcol0 15",
                   "plwid 1",
                   "plenv",
                   "pllab \"Frequency (cycles/yr.)\" \"log10 Power\" \"\"",
                   "plmtex \"b\" -36.9 0.5 0.5 \"STD Power Spectrum and SSF Power Spectrum\"",
                   "plcol0 9",
                   "plwid 1",
                   "plline 3",
                   "plmtex \"rv\" -43.25 1.065 0 \"STD Power Spectrum\"",
                   "plcol0 1",
                   "plline 3",
                   "plmtex \"rv\" -19.25 1.065 0 \"SSF Power Spectrum\"",
                   "plend",
               }));
  const CanvasCall& env = h.first("plenv");
  EXPECT_EQ(env.numbers[0], 0.0);
  EXPECT_EQ(env.numbers[1], 0.5);
  EXPECT_NEAR(env.numbers[2], 0.0, 1e-5);
  EXPECT_NEAR(env.numbers[3], 3.0, 1e-5);
  EXPECT_EQ(env.numbers[5], 20.0);
  const auto lines = h.pass().find("plline");
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(lines[0]->y[k], std::log10(table(static_cast<int>(k), 1)), 1e-5);
    EXPECT_NEAR(lines[1]->y[k], std::log10(table(static_cast<int>(k), 2)), 1e-5);
  }
  EXPECT_EQ(lines[0]->x, (std::vector<float>{0, 0.25f, 0.5f}));
}

TEST(Plt6, IdenticalSpectraDrawRedOverBlue) {
  PlotHarness h("\n");
  const Matrix<float> table = columns({{0, 0.5f}, {2, 3}, {2, 3}});
  plt6(h.ctx, table, 2, "a", "b");
  const auto lines = h.pass().find("plline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->y, lines[1]->y);
  const auto& calls = h.pass().calls;
  const auto red = std::find_if(calls.begin(), calls.end(), [](const CanvasCall& c) {
    return c.op == "plcol0" && c.numbers[0] == 1;
  });
  EXPECT_LT(red - calls.begin(), lines[1] - calls.data());
  EXPECT_GT(red - calls.begin(), lines[0] - calls.data());
}

TEST(Plt6, PowerWithoutLogarithmBreaksTheLineAndStaysOutOfTheRange) {
  PlotHarness h("\n");
  const Matrix<float> table = columns({{0, 0.1f, 0.2f, 0.3f}, {10, 0, 100, 10}, {10, 10, 10, 10}});
  plt6(h.ctx, table, 4, "a", "b");
  const auto lines = h.pass().find("plline");
  ASSERT_EQ(lines.size(), 3u);  // blue in two pieces, red whole
  EXPECT_EQ(lines[0]->x, (std::vector<float>{0}));
  EXPECT_EQ(lines[1]->x, (std::vector<float>{0.2f, 0.3f}));
  EXPECT_NEAR(yRange(h).first, 1.0, 1e-5);
  EXPECT_NEAR(yRange(h).second, 2.0, 1e-5);
}

// ---------------------------------------------------------------- spaghetti

TEST(Spaghetti, OnePassDrawsExtraSeriesThenCurvesFirstBlueLastRed) {
  PlotHarness h("\n");
  const Matrix<float> curves = columns({{1, 2, 3, 4}, {2, M, 2, 2}, {0, 1, 1, 5}});
  const std::vector<float> extra{1, 1, 1, 1};
  spaghetti(h.ctx, curves, extra, 4, 3, 1990,
            {"Years", "Indices", "Signal Free Chronology Iterations: 10-Yr Splines",
             " Iteration:   0", "  Iteration:  5"});
  EXPECT_EQ(h.pass().trace(),
            (Trace{
                "plinit",
                "plssub 1 1",
                "plcol0 15",
                "plwid 1",
                // range 0..5 widened by a twentieth of it
                "plenv 1990 1993 -0.25 5.25 0 0",
                "plfont 1",
                "pllab \"Years\" \"Indices\" \"\"",
                "plmtex \"b\" -35.5 0.5 0.5 \"Signal Free Chronology Iterations: 10-Yr Splines\"",
                "plline 4",
                "plcol0 9",
                "plline 4",
                "plcol0 15",
                "plline 4",
                "plcol0 1",
                "plline 4",
                "plcol0 9",
                "plmtex \"b\" -33.75 0.19 0 \" Iteration:   0\"",
                "plcol0 1",
                "plmtex \"b\" -33.75 0.55 0 \"  Iteration:  5\"",
                "plend",
            }));
  // missing values stay in the drawn curve; they are left out of the range only
  EXPECT_EQ(h.pass().find("plline").at(2)->y, (std::vector<float>{2, M, 2, 2}));
  EXPECT_EQ(h.pass().find("plline").at(0)->x, (std::vector<float>{1990, 1991, 1992, 1993}));
}

// ---------------------------------------------------------------- linguine2

TEST(Linguine2, OnePassDrawsBothSetsAndTheReferenceWithoutMenu) {
  PlotHarness h("");  // no answer is read
  const auto iyr = yearTable({{1901, 3}, {1903, 3}});
  const Matrix<float> a = columns({{1, 2, 3}, {-0.5f, 2, 2}});
  const Matrix<float> b = columns({{1.5f, 2.5f, 3}, {1, 1, 1}});
  const std::vector<float> one(5, 1.0f);
  linguine2(h.ctx, a, b, one, 2, iyr,
            {"Years", "Measurements", "Original and Final Signal Free Indices", "Iteration:   0",
             "Iteration:   7"});
  EXPECT_EQ(h.pass().trace(),
            (Trace{
                "plinit",
                "plssub 1 1",
                "plcol0 15",
                "plwid 1",
                // -0.5..3 widened by a tenth of the range, the minimum raised to 0
                "plenv 1901 1905 0 3.35 0 0",
                "plfont 1",
                "pllab \"Years\" \"Measurements\" \"\"",
                "plmtex \"b\" -35.5 0.5 0.5 \"Original and Final Signal Free Indices\"",
                "plcol0 9",
                "plwid 1",
                "plline 3",
                "plline 3",
                "plcol0 1",
                "plline 3",
                "plline 3",
                "plcol0 15",
                "plwid 2",
                "plline 5",
                "plwid 1",
                "plcol0 9",
                "plmtex \"b\" -33.75 0.05 0 \"Iteration:   0\"",
                "plcol0 1",
                "plmtex \"b\" -33.75 0.72 0 \"Iteration:   7\"",
                "plend",
            }));
  EXPECT_EQ(h.pass().find("plline").at(1)->x, (std::vector<float>{1903, 1904, 1905}));
  EXPECT_EQ(h.canvas.passes().size(), 1u);
  EXPECT_EQ(h.out.str(), "");
}

TEST(Linguine2, PositiveDataKeepTheirWidenedMinimum) {
  PlotHarness h("");
  const auto iyr = yearTable({{1901, 2}});
  const Matrix<float> a = columns({{2, 4}});
  const Matrix<float> b = columns({{3, 3}});
  linguine2(h.ctx, a, b, std::vector<float>{kNoSeries}, 1, iyr, {"x", "y", "t", "a", "b"});
  EXPECT_NEAR(yRange(h).first, 1.8, 1e-6);
  EXPECT_NEAR(yRange(h).second, 4.2, 1e-6);
  EXPECT_EQ(h.pass().find("plline").size(), 2u);  // no extra series
}

// ---------------------------------------------------------------- every routine

TEST(Graphs, SaveThenContinueWritesTheRoutinesFileOnceAndReplotRedraws) {
  for (const Routine& r : routinesWithMenu()) {
    SCOPED_TRACE(r.name);
    PlotHarness saved("s\nc\n");
    r.draw(saved.ctx);
    ASSERT_EQ(saved.canvas.passes().size(), 2u);
    EXPECT_EQ(saved.pass(0).device, "null");
    EXPECT_EQ(saved.pass(1).device, "psc");
    EXPECT_EQ(saved.pass(1).fileName, r.file);
    // the file holds the same drawing as the screen
    EXPECT_EQ(saved.pass(1).trace(), saved.pass(0).trace());

    PlotHarness replot("r\n\n");
    r.draw(replot.ctx);
    ASSERT_EQ(replot.canvas.passes().size(), 2u);
    EXPECT_EQ(replot.pass(1).device, "null");
    EXPECT_EQ(replot.pass(1).trace(), replot.pass(0).trace());
  }
}

// Every title names the data set, the menu names the graph, and the saved
// file begins with the data set's stem, made portable, in the format asked
// for.
TEST(Graphs, TitlesMenusAndSavedNamesNameTheDataSet) {
  for (const Routine& r : routinesWithMenu()) {
    SCOPED_TRACE(r.name);
    PlotHarness h("pdf\n\n");
    h.ctx.dataSet = "my site.rwl";
    h.ctx.fileStem = "my site";
    r.draw(h.ctx);
    ASSERT_EQ(h.canvas.passes().size(), 2u);
    int titles = 0;
    for (const CanvasCall& c : h.pass(0).calls) {
      const std::string_view text = c.op == "pllab"    ? c.texts[2]
                                    : c.op == "plmtex" ? c.texts[1]
                                                       : std::string_view();
      if (text.starts_with("my site.rwl: ")) ++titles;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(h.pass(1).device, "pdfcairo");
    const std::string base = r.file.substr(0, r.file.size() - 3);
    EXPECT_EQ(h.pass(1).fileName, "mysite_" + base + ".pdf");
    EXPECT_EQ(h.out.str().rfind("\n Graph: my site.rwl: " + r.graph + "\n", 0), 0u) << h.out.str();
  }
}

TEST(Graphs, DataAreNotChanged) {
  Matrix<float> m = columns({{1, 2, 3}, {2, 3, 4}});
  const Matrix<float> before = m;
  std::vector<float> a{1, 2, 3};
  const auto iyr = yearTable({{1900, 3}, {1901, 3}});
  PlotHarness h("\n\n\n\n");
  plt2(h.ctx, m, 2, iyr, M);
  plot1(h.ctx, a, a, 3, 1900, {}, {"x", "y", "t", "a", "b"});
  linguine2(h.ctx, m, m, a, 2, iyr, {"x", "y", "t", "a", "b"});
  spaghetti(h.ctx, m, a, 3, 2, 1900, {"x", "y", "t", "a", "b"});
  EXPECT_EQ(std::vector<float>(m.data().begin(), m.data().end()),
            std::vector<float>(before.data().begin(), before.data().end()));
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3}));
}

}  // namespace
}  // namespace sylvanex
