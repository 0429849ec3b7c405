/*
 * Maps each graph format to its typed name, PLplot device, file extension and message label, and
 * builds file names from a base name. selectGraphFile prepares a Canvas for drawing into a file:
 * device, output file or page family, orientation and PNG size. beginGraphFile adds the colours
 * and plinit, so the caller only draws and ends the page with plend.
 */
#include "plot/graphfile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sylvanex {

namespace {

// formatInfo indexes this table by the enum's numeric value, so its rows must stay in
// GraphFormat's order: kPostScript, kPdf, kPng, kSvg.
constexpr std::array<GraphFormatInfo, 4> kFormats = {{
    {GraphFormat::kPostScript, "ps", "psc", ".ps", "PostScript"},
    {GraphFormat::kPdf, "pdf", "pdfcairo", ".pdf", "PDF"},
    {GraphFormat::kPng, "png", "pngcairo", ".png", "PNG"},
    {GraphFormat::kSvg, "svg", "svg", ".svg", "SVG"},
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
  // The name is lowercased first, so "PDF" and "Png" match the lowercase table names.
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

bool holdsPages(GraphFormat format) {
  return format == GraphFormat::kPostScript || format == GraphFormat::kPdf;
}

std::vector<std::string> graphFileNames(std::string_view base, GraphFormat format, int pages) {
  // One file when there is a single page or the format holds pages. For example, base "x" as PNG
  // with 3 pages gives x_page1.png, x_page2.png and x_page3.png.
  if (pages <= 1 || holdsPages(format)) return {graphFileName(base, format)};
  std::vector<std::string> names;
  for (int page = 1; page <= pages; ++page)
    names.push_back(graphFileName(std::string(base) + "_page" + std::to_string(page), format));
  return names;
}

void selectGraphFile(Canvas& canvas, GraphFormat format, std::string_view base, int pages,
                     int pngWidth) {
  canvas.plsdev(formatInfo(format).device);
  if (pages > 1 && !holdsPages(format)) {
    // PLplot writes each page to the file of its number.
    canvas.plsfam(true);
    // This family pattern matches the names graphFileNames predicts.
    canvas.plsfnam(graphFileName(std::string(base) + "_page%n", format));
  } else {
    canvas.plsfnam(graphFileName(base, format));
  }
  canvas.plsori(1);
  // The multiplication comes before the integer division, so the height stays close to the
  // 3000:2250 shape. For example, pngWidth 1000 gives 1000 * 2250 / 3000 = 750.
  if (format == GraphFormat::kPng) canvas.plspage(pngWidth, pngWidth * kPngHeight / kPngWidth);
}

void beginGraphFile(Canvas& canvas, GraphFormat format, std::string_view base, int pngWidth) {
  selectGraphFile(canvas, format, base, 1, pngWidth);
  // The colours are set before plinit, which opens the page with them.
  canvas.plscol0(kBackground, 255, 255, 255);
  canvas.plscol0(kInk, 0, 0, 0);
  canvas.plscolbg(255, 255, 255);
  canvas.plinit();
}

}  // namespace sylvanex
