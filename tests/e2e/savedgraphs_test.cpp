// Saved graphs in a whole run: every graph of a regional run of both example
// data sets saved once. No save may replace a different graph's file, each
// save says which file it wrote, and the files show the texts as typed on
// upright pages that keep the screen's layout. And the summary figure every
// data set leaves without a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "e2e/harness.h"
#include "plot/postscript_page.h"

namespace sylvanex::e2e {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SavedGraphs, EveryGraphOfARunKeepsItsOwnFile) {
  // The regional data set under a long name, as sites are often named.
  Scratch dir;
  dir.example("larch_valley_north_2019.rwl\npine.rwl\n");
  dir.write("larch_valley_north_2019.rwl", dir.read("larch.rwl"));
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst")
      .on("Opt <8> is default", "-2")       // larch regional, pine one curve per series
      .on("Graph saved as", "", -1)         // after its save, go on
      .on("enter option number", "s", -1);  // save every graph once
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;

  const std::vector<std::string> names = savedGraphNames(result.console);
  ASSERT_GT(names.size(), 20u);
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size()) << "a save replaced another graph's file";
  EXPECT_EQ(static_cast<int>(names.size()), result.count("enter option number") / 2);

  // Names that say what the graph shows, the data set's stem first; the
  // running RBAR and EPS graphs apart, in their files and their menus.
  const std::string larch = "larch_valley_north_2019_";
  for (const std::string& name : std::vector<std::string>{
           "pine_mean_segment_length_and_age.ps", "pine_standard_running_rbar.ps",
           "pine_standard_running_eps.ps", "pine_signal_free_running_rbar.ps",
           "pine_signal_free_running_eps.ps", "pine_power_spectra.ps", "pine_power_spectra_10yr.ps",
           "pine_convergence_statistics.ps", "pine_iteration_differences.ps",
           "pine_iteration_chronologies.ps", larch + "initial_regional_curve.ps",
           larch + "first_detrending.ps", larch + "regional_curve_every_iteration.ps",
           larch + "regional_curves.ps", larch + "power_spectra.ps"})
    EXPECT_TRUE(distinct.contains(name)) << name;
  EXPECT_TRUE(
      result.contains("Graph: pine.rwl: Standard Indices Running Average Correlations (RBAR)\n"));
  EXPECT_TRUE(
      result.contains("Graph: pine.rwl: Standard Indices Running Average Correlations (EPS)\n"));
  // Every name begins with its data set's stem and holds only portable
  // characters.
  for (const std::string& name : names) {
    EXPECT_TRUE(name.starts_with("pine_") || name.starts_with(larch)) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789_-."),
              std::string::npos)
        << name;
  }

  bool iterationPanels = false;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(name));
    const std::string ps = dir.read(name);
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_FALSE(contains(ps, "%%CreationDate"));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::size_t box = ps.find("%%BoundingBox:");
    ASSERT_NE(box, std::string::npos);
    ASSERT_EQ(std::sscanf(ps.c_str() + box, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4);
    EXPECT_GT(x1 - x0, y1 - y0) << "not upright";
    // panel titles of the regional curve iterations keep their "#"; their
    // 13 panels take three pages
    // the regional curves are of the measurements as the run used them:
    // the default residual indices take the power transformation
    if (name == larch + "regional_curves.ps") {
      EXPECT_TRUE(contains(ps, "(Ring width \\(mm\\), power-transformed) show"));
      EXPECT_TRUE(contains(ps, "(Biological age \\(years\\)) show"));
    }
    if (contains(name, "regional_curve_every_iteration")) {
      iterationPanels = true;
      EXPECT_TRUE(contains(ps, "(Iteration #  1)"));
      EXPECT_TRUE(contains(ps, "%%Page: 2 2"));
    }
  }
  EXPECT_TRUE(iterationPanels);

  // Where the texts stand, read from the drawing commands with the fonts'
  // own widths: inside the page's bounding box with every line, none over
  // another, and on a graph of one panel none over the curves and the title
  // above the frame, as on the screen.
  if (!testing::haveGhostscript()) GTEST_SKIP() << "ghostscript (gs) is not installed";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const testing::PostScriptPage page = testing::readPostScriptPage(dir / name);
    ASSERT_TRUE(page.read);
    for (const testing::PageText& t : page.texts)
      for (auto [x, y] : t.corners()) EXPECT_TRUE(page.box.holds(x, y)) << t.text;
    for (const testing::PageStroke& l : page.strokes) {
      EXPECT_TRUE(page.box.holds(l.x0 - l.width / 2, l.y0 - l.width / 2));
      EXPECT_TRUE(page.box.holds(l.x1 + l.width / 2, l.y1 + l.width / 2));
    }
    if (!contains(name, "regional_curve_every_iteration")) {  // pages one over the other
      for (std::size_t i = 0; i < page.texts.size(); ++i) {
        for (std::size_t j = i + 1; j < page.texts.size(); ++j) {
          EXPECT_FALSE(testing::overlap(page.texts[i], page.texts[j]))
              << page.texts[i].text << " runs into " << page.texts[j].text;
        }
      }
    }
    if (contains(name, "first_detrending") || contains(name, "every_iteration")) continue;
    const testing::Rect frame = page.frame();
    int above = 0;
    for (const testing::PageText& t : page.texts) {
      EXPECT_FALSE(frame.holds(t.x, t.y, -1.0)) << t.text << " is drawn over the curves";
      if (t.upright() && t.y > frame.y1) ++above;
    }
    EXPECT_GE(above, 1) << "no title above the frame";
  }

  // Both spectrum graphs call the standard chronology STD.
  const std::string whole = dir.read("pine_power_spectra.ps"),
                    low = dir.read("pine_power_spectra_10yr.ps");
  EXPECT_TRUE(contains(whole, "(STD Power Spectrum)"));
  EXPECT_TRUE(contains(whole, "(SSF Power Spectrum)"));
  EXPECT_TRUE(contains(low, "(STD >10Yr Spectrum)"));
  EXPECT_TRUE(contains(low, "(SSF >10Yr Spectrum)"));
  EXPECT_FALSE(contains(low, "RAW"));
}

// The text of a PDF as pdftotext gives it; empty without pdftotext.
std::string pdfText(const std::filesystem::path& pdf) {
  const std::filesystem::path text = pdf.string() + ".txt";
  const std::string command =
      "pdftotext '" + pdf.string() + "' '" + text.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(text);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(text);
  return all;
}

// The first year of the signal-free RBAR table from which EPS1 never falls
// below 0.85 again (the table's -99.900 is no value), or 0.
int epsReliableYear(const Scratch& dir, const std::string& stem) {
  int from = 0;
  const std::vector<std::string> lines = dir.lines(stem + "_Ssf_RBAR.txt");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int year = std::stoi(lines[i].substr(0, 5));
    const double eps = std::stod(lines[i].substr(20, 8));
    if (eps == -99.9) continue;
    if (eps < 0.85)
      from = 0;
    else if (from == 0)
      from = year;
  }
  return from;
}

TEST(SummaryFigures, EveryDataSetLeavesOneWithoutAQuestion) {
  Scratch dir, again;
  dir.example("pine.rwl\nlarch.rwl\n");
  again.example("pine.rwl\nlarch.rwl\n");
  Conversation talk;
  talk.on("Signal Free list file name", "run.lst");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  EXPECT_FALSE(result.contains("summary"));  // nothing asked, nothing said
  Conversation same;
  same.on("Signal Free list file name", "run.lst");
  ASSERT_EQ(same.run(again).status, 0);

  struct Site {
    std::string stem, file;
    int series, first, last;
  };
  for (const Site& site :
       {Site{"pine", "pine.rwl", 24, 1651, 2062}, Site{"larch", "larch.rwl", 30, 1701, 2041}}) {
    SCOPED_TRACE(site.stem);
    const std::string pdf = site.stem + "_summary.pdf", png = site.stem + "_summary.png";
    ASSERT_TRUE(dir.exists(pdf) && dir.exists(png));
    EXPECT_FALSE(dir.exists(pdf + ".part") || dir.exists(png + ".part"));
    const std::string pdfBytes = dir.read(pdf), pngBytes = dir.read(png);
    EXPECT_EQ(pdfBytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdfBytes.find("/MediaBox [ 0 0 720 540 ]"), std::string::npos);
    EXPECT_EQ(pngBytes.rfind("\x89PNG", 0), 0u);
    // A repeated run writes the same bytes.
    EXPECT_EQ(again.read(pdf), pdfBytes);
    EXPECT_EQ(again.read(png), pngBytes);

    // Titled with the data set; the year of reliable EPS is the table's.
    const std::string text = pdfText(dir / pdf);
    if (text.empty()) continue;  // no pdftotext
    EXPECT_NE(text.find(site.file + ": " + std::to_string(site.series) + " series, " +
                        std::to_string(site.first) + "-" + std::to_string(site.last)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Signal-free chronology (SsfCrn)"), std::string::npos);
    EXPECT_NE(text.find("30-year smoothing spline"), std::string::npos);
    // the choices of the run in words, not as menu codes
    EXPECT_NE(text.find("Curve of each series: age-dependent spline, 50 years"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Tukey biweight mean"), std::string::npos);
    EXPECT_EQ(text.find("option 8"), std::string::npos);
    const int from = epsReliableYear(dir, site.stem);
    EXPECT_NE(text.find(from != 0 ? "0.85 from " + std::to_string(from) : "EPS 0.85 line"),
              std::string::npos)
        << text;
  }
}

// A regional run with pith offsets and a final detrending: the figure shows
// the detrended chronology the run delivers and states every choice.
TEST(SummaryFigures, ARegionalRunStatesItsChoicesAndShowsItsFinalChronology) {
  Scratch dir;
  dir.example("larch.rwl\n");
  Conversation talk = larchRegionalWithPith();
  talk.on("Final RCS chronology detrending?", "Y")
      .on("Okay, enter spline detrending in years", "100");
  const RunResult result = talk.run(dir);
  ASSERT_EQ(result.status, 0) << result.console;
  ASSERT_TRUE(dir.exists("larch_summary.pdf"));
  std::string text = pdfText(dir / "larch_summary.pdf");
  if (text.empty()) GTEST_SKIP() << "pdftotext is not installed";
  std::replace(text.begin(), text.end(), '\n', ' ');
  for (const char* said :
       {"Regional curve: age-dependent spline, 10 years", "pith offsets for 29 of 30 series",
        "0.1 added to every measurement", "final detrending: a 100-year spline taken out",
        "Signal-free chronology, finally detrended (SsfStb)"})
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
}

}  // namespace
}  // namespace sylvanex::e2e
