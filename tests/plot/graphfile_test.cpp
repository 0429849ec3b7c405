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
  const Case cases[] = {
      {"fig11.ps", GraphFormat::kPdf, "fig11.pdf"},
      {"fig1b_2.ps", GraphFormat::kPng, "fig1b_2.png"},
      {"StandardIndicesRunningAverageCorrelations.ps", GraphFormat::kSvg,
       "StandardIndicesRunningAverageCorrelations.svg"},
      {"fig1", GraphFormat::kPdf, "fig1.pdf"},  // the name without an extension gets one
      {"fig1_2", GraphFormat::kSvg, "fig1_2.svg"},
      {"fig1", GraphFormat::kPostScript, "fig1"},  // PostScript keeps the names as they are
      {"fig11.ps", GraphFormat::kPostScript, "fig11.ps"},
      {"IterationConvergenceStatistics,Iter=13.ps", GraphFormat::kPng,
       "IterationConvergenceStatistics,Iter=13.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(graphFileName(c.name, c.format), c.file) << c.name;
}

TEST(GraphFile, FormatsByTheirNames) {
  EXPECT_EQ(graphFormatNamed("pdf"), GraphFormat::kPdf);
  EXPECT_EQ(graphFormatNamed("PNG"), GraphFormat::kPng);
  EXPECT_EQ(graphFormatNamed("svg"), GraphFormat::kSvg);
  EXPECT_EQ(graphFormatNamed("ps"), GraphFormat::kPostScript);
  for (const char* other : {"", "eps", "jpg", "pdf ", "screen"})
    EXPECT_EQ(graphFormatNamed(other), std::nullopt) << other;
  for (GraphFormat f :
       {GraphFormat::kPostScript, GraphFormat::kPdf, GraphFormat::kPng, GraphFormat::kSvg}) {
    EXPECT_EQ(graphFormatNamed(formatInfo(f).name), f);
    EXPECT_EQ("." + std::string(formatInfo(f).name), formatInfo(f).extension);
  }
}

TEST(GraphFile, APageOpensOnTheFormatsDeviceUprightInTheProtocolsColours) {
  RecordingCanvas canvas;
  beginGraphFile(canvas, GraphFormat::kSvg, "graph.svg");
  beginGraphFile(canvas, GraphFormat::kPng, "big.png", 1440, 1080);
  ASSERT_EQ(canvas.passes().size(), 2u);
  const RecordedPass& svg = canvas.passes()[0];
  EXPECT_EQ(svg.device, "svgcairo");
  EXPECT_EQ(svg.fileName, "graph.svg");
  EXPECT_EQ(svg.orientation, 1);
  EXPECT_EQ(svg.pageWidth, 0);  // the screen's page
  const RecordedPass& png = canvas.passes()[1];
  EXPECT_EQ(png.device, "pngcairo");
  EXPECT_EQ(png.pageWidth, 1440);
  EXPECT_EQ(png.pageHeight, 1080);
  const std::vector<std::string> trace = canvas.trace();
  const std::vector<std::string> colours(trace.begin() + 3, trace.begin() + 7);
  EXPECT_EQ(colours, (std::vector<std::string>{"plscol0 0 255 255 255", "plscol0 15 0 0 0",
                                               "plscolbg 255 255 255", "plinit"}));
}

}  // namespace
}  // namespace sylvanex
