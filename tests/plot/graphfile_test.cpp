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
