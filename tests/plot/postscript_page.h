// What a saved PostScript page draws, and where: ghostscript runs the page
// with `stroke` and `show` redefined to report each line and each text in
// the page's own coordinates (points, after every transformation the file
// makes) instead of drawing it. For the tests of saved graphs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sylvanex::testing {

struct PageText {
  std::string text;
  double x = 0, y = 0;            // start of the baseline
  double baseX = 0, baseY = 0;    // the baseline for the font size: direction times size
  double upX = 0, upY = 0;        // up the characters: direction times size
  double widthX = 0, widthY = 0;  // the advance of the whole text

  double size() const { return std::hypot(upX, upY); }
  bool upright() const { return baseX > 0 && std::fabs(baseY) < 1e-6 * std::fabs(baseX); }
  // Corners of the box from a quarter size below the baseline (descenders) to
  // the size above it, along the text.
  std::vector<std::pair<double, double>> corners() const {
    std::vector<std::pair<double, double>> c;
    for (double along : {0.0, 1.0})
      for (double up : {-0.25, 1.0})
        c.emplace_back(x + along * widthX + up * upX, y + along * widthY + up * upY);
    return c;
  }
};

struct PageStroke {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box of the path
  double width = 0;                       // line width
  bool horizontal() const { return y1 - y0 < 0.01 && x1 - x0 > 0.0; }
  bool vertical() const { return x1 - x0 < 0.01 && y1 - y0 > 0.0; }
};

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool holds(double x, double y, double tolerance = 0.01) const {
    return x >= x0 - tolerance && x <= x1 + tolerance && y >= y0 - tolerance && y <= y1 + tolerance;
  }
};

struct PostScriptPage {
  bool read = false;  // ghostscript ran the page
  Rect box;           // %%BoundingBox
  std::vector<PageText> texts;
  std::vector<PageStroke> strokes;

  const PageText* find(const std::string& text) const {
    for (const PageText& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }

  // The frame of a single-panel graph: the extent of the horizontal and
  // vertical lines longer than a third of the page (the four edges of the
  // box; the data never draws one straight line that long).
  Rect frame() const {
    Rect r{1e9, 1e9, -1e9, -1e9};
    for (const PageStroke& s : strokes) {
      const bool longLine = (s.horizontal() && s.x1 - s.x0 > box.width() / 3) ||
                            (s.vertical() && s.y1 - s.y0 > box.height() / 3);
      if (!longLine) continue;
      r.x0 = std::min(r.x0, s.x0);
      r.y0 = std::min(r.y0, s.y0);
      r.x1 = std::max(r.x1, s.x1);
      r.y1 = std::max(r.y1, s.y1);
    }
    return r;
  }
};

// The extent of a text's glyphs: from its descenders (0.22 of its size
// below the baseline) to its ascenders (0.76 above), along the text, as a
// rectangle of the page (texts are horizontal or vertical).
inline Rect glyphBounds(const PageText& t) {
  Rect r{1e9, 1e9, -1e9, -1e9};
  for (double along : {0.0, 1.0})
    for (double up : {-0.22, 0.76}) {
      const double x = t.x + along * t.widthX + up * t.upX, y = t.y + along * t.widthY + up * t.upY;
      r.x0 = std::min(r.x0, x);
      r.y0 = std::min(r.y0, y);
      r.x1 = std::max(r.x1, x);
      r.y1 = std::max(r.y1, y);
    }
  return r;
}

// Whether the glyphs of two texts meet.
inline bool overlap(const PageText& a, const PageText& b) {
  const Rect ra = glyphBounds(a), rb = glyphBounds(b);
  return ra.x0 < rb.x1 && rb.x0 < ra.x1 && ra.y0 < rb.y1 && rb.y0 < ra.y1;
}

inline bool haveGhostscript() {
  return std::system("gs --version >/dev/null 2>&1") == 0;
}

inline PostScriptPage readPostScriptPage(const std::filesystem::path& file) {
  static const char* const kPrelude = R"PS(
/_d { transform matrix defaultmatrix itransform } bind def
/_dd { dtransform matrix defaultmatrix idtransform } bind def
/_n { 20 string cvs print ( ) print } bind def
/_p { _d exch _n _n } bind def
/stroke {
  { pathbbox } stopped
  { newpath }
  { /_y1 exch def /_x1 exch def /_y0 exch def /_x0 exch def
    (P ) print _x0 _y0 _p _x1 _y0 _p _x1 _y1 _p _x0 _y1 _p
    currentlinewidth 0 _dd dup mul exch dup mul add sqrt _n (\n) print newpath } ifelse
} bind def
/show {
  (T ) print currentpoint _p
  1000 0 currentfont /FontMatrix get dtransform _dd exch _n _n
  0 1000 currentfont /FontMatrix get dtransform _dd exch _n _n
  dup stringwidth _dd exch _n _n
  dup print (\n) print
  systemdict /show get exec
} bind def
)PS";
  PostScriptPage page;
  const std::filesystem::path prelude = std::filesystem::temp_directory_path() /
                                        ("sylvanex_prelude_" + std::to_string(::getpid()) + ".ps");
  { std::ofstream(prelude) << kPrelude; }
  const std::string command = "gs -q -dNODISPLAY -dBATCH -dNOPAUSE " + prelude.string() + " '" +
                              file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return page;
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  page.read = ::pclose(pipe) == 0;
  std::filesystem::remove(prelude);

  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "P") {
      double x[4], y[4], w = 0;
      for (int k = 0; k < 4; ++k) in >> x[k] >> y[k];
      in >> w;
      PageStroke s{x[0], y[0], x[0], y[0], w};
      for (int k = 1; k < 4; ++k) {
        s.x0 = std::min(s.x0, x[k]);
        s.y0 = std::min(s.y0, y[k]);
        s.x1 = std::max(s.x1, x[k]);
        s.y1 = std::max(s.y1, y[k]);
      }
      page.strokes.push_back(s);
    } else if (kind == "T") {
      PageText t;
      in >> t.x >> t.y >> t.baseX >> t.baseY >> t.upX >> t.upY >> t.widthX >> t.widthY;
      in.get();  // the blank before the text
      std::getline(in, t.text);
      page.texts.push_back(t);
    }
  }
  std::ifstream ps(file);
  for (std::string line; std::getline(ps, line);)
    if (line.rfind("%%BoundingBox:", 0) == 0) {
      std::istringstream in(line.substr(14));
      in >> page.box.x0 >> page.box.y0 >> page.box.x1 >> page.box.y1;
      break;
    }
  return page;
}

}  // namespace sylvanex::testing
