#include "plot/graphfile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sylvanex {

namespace {

constexpr std::array<GraphFormatInfo, 4> kFormats = {{
    {GraphFormat::kPostScript, "ps", "psc", ".ps", "PostScript"},
    {GraphFormat::kPdf, "pdf", "pdfcairo", ".pdf", "PDF"},
    {GraphFormat::kPng, "png", "pngcairo", ".png", "PNG"},
    {GraphFormat::kSvg, "svg", "svgcairo", ".svg", "SVG"},
}};

// Colour map 0 as every graph has it: index 0 (the background) white, 15
// (frame and texts) black.
constexpr int kBackground = 0;
constexpr int kInk = 15;

}  // namespace

const GraphFormatInfo& formatInfo(GraphFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

std::optional<GraphFormat> graphFormatNamed(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const GraphFormatInfo& info : kFormats)
    if (info.name == lower) return info.format;
  return std::nullopt;
}

std::string graphFileName(std::string_view base, GraphFormat format) {
  return std::string(base) + std::string(formatInfo(format).extension);
}

void selectGraphFile(Canvas& canvas, GraphFormat format, std::string_view fileName) {
  canvas.plsdev(formatInfo(format).device);
  canvas.plsfnam(fileName);
  canvas.plsori(1);
}

void beginGraphFile(Canvas& canvas, GraphFormat format, std::string_view fileName, int width,
                    int height) {
  selectGraphFile(canvas, format, fileName);
  if (width > 0 && height > 0) canvas.plspage(width, height);
  canvas.plscol0(kBackground, 255, 255, 255);
  canvas.plscol0(kInk, 0, 0, 0);
  canvas.plscolbg(255, 255, 255);
  canvas.plinit();
}

}  // namespace sylvanex
