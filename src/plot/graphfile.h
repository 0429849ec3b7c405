// The formats a graph can be saved in, and one page drawn into a file
// without a window or a menu (the summary figure; the save menu and a run
// that saves every graph go through the same function).
//
// Every format draws the screen's page: landscape, 720 by 540 units, with
// the texts where the screen has them. PostScript is PLplot's "psc" device
// (the page upright on a portrait sheet); PDF and PNG are its cairo devices,
// the family of the screen's window device: the PDF page is 720 by 540
// points (10 by 7.5 inches) with its fonts embedded, the PNG the same page at
// 300 dots per inch (3000 by 2250 pixels, and it says so, so that a report
// places it at 10 by 7.5 inches). SVG is PLplot's own SVG device, which
// writes every text as text (a label can be edited and searched). See
// PlplotCanvas for how the files are completed (written beside their name
// and renamed into place, no creation dates).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/canvas.h"

namespace sylvanex {

enum class GraphFormat { kPostScript, kPdf, kPng, kSvg };

struct GraphFormatInfo {
  GraphFormat format;
  std::string_view name;       // as typed: "ps", "pdf", "png", "svg"
  std::string_view device;     // PLplot's device
  std::string_view extension;  // of the file: ".ps", ".pdf", ".png", ".svg"
  std::string_view label;      // in messages: "PostScript", "PDF", "PNG", "SVG"
};

const GraphFormatInfo& formatInfo(GraphFormat format);

// The format called `name` ("ps", "pdf", "png" or "svg", in any case).
std::optional<GraphFormat> graphFormatNamed(std::string_view name);

// Dots per inch of a PNG, and its page in pixels: the screen's page of 10 by
// 7.5 inches (720 by 540 points).
inline constexpr int kPngDotsPerInch = 300;
inline constexpr int kPngWidth = 720 * kPngDotsPerInch / 72;
inline constexpr int kPngHeight = 540 * kPngDotsPerInch / 72;

// The file of a graph saved in `format`: its base name (the saved name
// without an extension: "pine_regional_curves", "pine_power_spectra_2") with
// the format's extension ("pine_regional_curves.pdf"). Every saved graph has
// an extension.
std::string graphFileName(std::string_view base, GraphFormat format);

// Whether `format` holds a graph of several pages in one file (PostScript,
// PDF); PNG and SVG hold one page each.
bool holdsPages(GraphFormat format);

// The files a graph of `pages` pages is saved as: one (graphFileName), or in
// a format of one page each page's own: base + "_page1", "_page2", ... with
// the extension.
std::vector<std::string> graphFileNames(std::string_view base, GraphFormat format, int pages);

// Selects `format` and the file(s) of a graph of `pages` pages named by
// `base` for the next drawing: the device, the file (or the family of page
// files, graphFileNames), the page upright (PostScript) and the PNG's size.
// What the save menu does before it draws the graph again into the file.
// A PNG is `pngWidth` pixels wide (and three quarters of that high).
void selectGraphFile(Canvas& canvas, GraphFormat format, std::string_view base, int pages = 1,
                     int pngWidth = kPngWidth);

// Opens a page in `format` into the file `base` + the format's extension:
// selectGraphFile, the protocol's colours (0 white, 15 black on white),
// plinit. The caller draws and ends the page with plend.
void beginGraphFile(Canvas& canvas, GraphFormat format, std::string_view base,
                    int pngWidth = kPngWidth);

}  // namespace sylvanex
