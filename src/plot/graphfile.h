// The formats a graph can be saved in, and one page drawn into a file
// without a window or a menu (the summary figure; the save menu and a run
// that saves every graph go through the same function).
//
// Every format draws the screen's page: landscape, 720 by 540 units, with
// the texts where the screen has them. PostScript is PLplot's "psc" device
// (the page upright on a portrait sheet); PDF, PNG and SVG are its cairo
// devices, the family of the screen's window device. See PlplotCanvas for
// how the files are completed (written beside their name and renamed into
// place, no creation dates).
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The file of a graph saved in `format`: its base name (the saved name
// without an extension: "pine_fig11", "pine_fig1b_2") with the format's
// extension ("pine_fig11.pdf"). Every saved graph has an extension.
std::string graphFileName(std::string_view base, GraphFormat format);

// Selects `format` and `fileName` for the next page: the device, the file
// and the page upright (PostScript). What the save menu does before it draws
// the graph again into the file.
void selectGraphFile(Canvas& canvas, GraphFormat format, std::string_view fileName);

// Opens a page in `format` into `fileName`: selectGraphFile, `width` by
// `height` units when they are given (0: the screen's 720 by 540), the
// protocol's colours (0 white, 15 black on white), plinit. The caller draws
// and ends the page with plend.
void beginGraphFile(Canvas& canvas, GraphFormat format, std::string_view fileName, int width = 0,
                    int height = 0);

}  // namespace sylvanex
