/*
 * Tests how saved graph files are named and opened. graphFileName adds a format's extension to a
 * stem, and graphFormatNamed finds a format by its name. beginGraphFile opens a page on a
 * RecordingCanvas. graphFileNames and selectGraphFile decide whether a graph of several pages
 * becomes one file or a family of per-page files. RecordingCanvas stands in for the plotting
 * calls: each plinit to plend span is kept as a pass with its device, file name, orientation, page
 * size and family flag, plus a trace of the calls, which the tests read back afterwards.
 */
#include "plot/graphfile.h"

#include <gtest/gtest.h>

#include "plot/recording_canvas.h"

namespace sylvanex {
namespace {

TEST(GraphFile, NamesKeepTheirStemAndTakeTheFormatsExtension) {
  struct Case {
    const char* name;
    GraphFormat format;
    const char* file;
  };
  // In the last case the stem carries a folder part; the folder is kept and the extension goes
  // only at the very end.
  const Case cases[] = {
      {"pine_fig11", GraphFormat::kPdf, "pine_fig11.pdf"},
      {"pine_fig1b_2", GraphFormat::kPng, "pine_fig1b_2.png"},
      {"StandardIndicesRunningAverageCorrelations", GraphFormat::kSvg,
       "StandardIndicesRunningAverageCorrelations.svg"},
      {"fig1", GraphFormat::kPostScript, "fig1.ps"},  // every saved name has an extension
      {"../data/site_fig1", GraphFormat::kPdf, "../data/site_fig1.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(graphFileName(c.name, c.format), c.file) << c.name;
}

TEST(GraphFile, FormatsByTheirNames) {
  EXPECT_EQ(graphFormatNamed("pdf"), GraphFormat::kPdf);
  EXPECT_EQ(graphFormatNamed("PNG"), GraphFormat::kPng);
  EXPECT_EQ(graphFormatNamed("svg"), GraphFormat::kSvg);
  EXPECT_EQ(graphFormatNamed("ps"), GraphFormat::kPostScript);
  // Letter case is the only leeway. A trailing blank, an empty string or a format not in the table
  // all give nullopt, so no trimming is done.
  for (const char* other : {"", "eps", "jpg", "pdf ", "screen"})
    EXPECT_EQ(graphFormatNamed(other), std::nullopt) << other;
  // Each format's name leads back to that format, and its extension is that name behind a dot,
  // e.g. "pdf" gives ".pdf".
  for (GraphFormat f :
       {GraphFormat::kPostScript, GraphFormat::kPdf, GraphFormat::kPng, GraphFormat::kSvg}) {
    EXPECT_EQ(graphFormatNamed(formatInfo(f).name), f);
    EXPECT_EQ("." + std::string(formatInfo(f).name), formatInfo(f).extension);
  }
}

TEST(GraphFile, APageOpensOnTheFormatsDeviceUprightInTheProtocolsColours) {
  RecordingCanvas canvas;
  for (auto [format, base] :
       {std::pair{GraphFormat::kSvg, "graph"}, std::pair{GraphFormat::kPng, "big"},
        std::pair{GraphFormat::kPdf, "paper"}}) {
    // Each page is ended with plend before the next begins, so the canvas holds three separate
    // passes in the order opened.
    beginGraphFile(canvas, format, base);
    canvas.plend();
  }
  ASSERT_EQ(canvas.passes().size(), 3u);
  const RecordedPass& svg = canvas.passes()[0];
  EXPECT_EQ(svg.device, "svg");  // PLplot's own SVG: texts as text
  EXPECT_EQ(svg.fileName, "graph.svg");
  EXPECT_EQ(svg.orientation, 1);
  EXPECT_EQ(svg.pageWidth, 0);  // the screen's page
  // A PNG is the screen's page of 10 by 7.5 inches at 300 dots per inch.
  const RecordedPass& png = canvas.passes()[1];
  EXPECT_EQ(png.device, "pngcairo");
  EXPECT_EQ(png.pageWidth, 3000);
  EXPECT_EQ(png.pageHeight, 2250);
  EXPECT_EQ(canvas.passes()[2].pageWidth, 0);
  const std::vector<std::string> trace = canvas.trace();
  // The fourth to seventh recorded calls of the first page set colour map entry 0 to white, entry
  // 15 to black and the background to white, and all of this happens before plinit.
  const std::vector<std::string> colours(trace.begin() + 3, trace.begin() + 7);
  EXPECT_EQ(colours, (std::vector<std::string>{"plscol0 0 255 255 255", "plscol0 15 0 0 0",
                                               "plscolbg 255 255 255", "plinit"}));
}

TEST(GraphFile, AGraphOfSeveralPagesIsOneFileOrAFileAPage) {
  struct Case {
    GraphFormat format;
    int pages;
    std::vector<std::string> files;
  };
  // PDF and PostScript hold any number of pages in one file. PNG and SVG do so only for a single
  // page; with more, each page gets its own file with _pageN before the extension.
  const Case cases[] = {
      {GraphFormat::kPdf, 3, {"a_b.pdf"}},
      {GraphFormat::kPostScript, 2, {"a_b.ps"}},
      {GraphFormat::kPng, 1, {"a_b.png"}},
      {GraphFormat::kPng, 2, {"a_b_page1.png", "a_b_page2.png"}},
      {GraphFormat::kSvg, 3, {"a_b_page1.svg", "a_b_page2.svg", "a_b_page3.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    EXPECT_EQ(graphFileNames("a_b", c.format, c.pages), c.files);
    RecordingCanvas canvas;
    selectGraphFile(canvas, c.format, "a_b", c.pages);
    canvas.plinit();
    const RecordedPass& pass = canvas.passes().at(0);
    // The family flag is set exactly when more than one file is expected. Its file name then holds
    // the %n placeholder for the page number instead of a page's own name.
    EXPECT_EQ(pass.family, c.files.size() > 1);
    EXPECT_EQ(pass.fileName, c.files.size() > 1
                                 ? "a_b_page%n" + std::string(formatInfo(c.format).extension)
                                 : c.files[0]);
  }
}

}  // namespace
}  // namespace sylvanex
