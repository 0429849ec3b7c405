// A drawing interface that draws nothing and keeps every call with its
// arguments, for tests of the graph routines and the plot protocol.
#pragma once

#include <string>
#include <vector>

#include "plot/canvas.h"

namespace sylvanex {

struct CanvasCall {
  std::string op;                  // operation name, e.g. "plenv"
  std::vector<double> numbers;     // numeric arguments in order
  std::vector<std::string> texts;  // text arguments in order
  std::vector<float> x;            // points of plline
  std::vector<float> y;

  // Compact form for comparing call sequences: the name, then the numbers
  // (%g) and the quoted texts in argument order; plline and plfill show their
  // point count.
  // Examples: "plenv 1900 1999 0 1 0 0", "pllab \"Years\" \"Y\" \"\"",
  // "plline 100", "plmtex \"b\" -33.75 0.06 0 \"A\"".
  std::string str() const;
};

// One drawing pass: the calls from plinit to plend, with the device, the
// file name, the orientation and the page size in force at plinit. Like
// PLplot, plend forgets them, so a pass opened without plsdev shows an empty
// device (and a pass without plspage the page size 0 by 0: the device's own).
struct RecordedPass {
  std::string device;
  std::string fileName;
  bool family = false;  // a file per page, fileName holding "%n"
  int orientation = 0;
  int pageWidth = 0;
  int pageHeight = 0;
  std::vector<CanvasCall> calls;  // plinit first, plend last (when reached)

  // The calls of this pass named `op`.
  std::vector<const CanvasCall*> find(std::string_view op) const;
  std::vector<std::string> trace() const;
};

class RecordingCanvas final : public Canvas {
 public:
  void plsdev(std::string_view device) override;
  void plsfnam(std::string_view fileName) override;
  void plsfam(bool onePerPage) override;
  void plsori(int orientation) override;
  void plspage(int width, int height) override;
  void plwindow(std::string_view title) override;
  void plscol0(int index, int red, int green, int blue) override;
  void plscolbg(int red, int green, int blue) override;
  void plinit() override;
  void plssub(int columns, int rows) override;
  void plcol0(int index) override;
  void plwid(int width) override;
  void pllsty(int style) override;
  void plfont(int font) override;
  void plenv(double xmin, double xmax, double ymin, double ymax, int just, int axis) override;
  void pllab(std::string_view xLabel, std::string_view yLabel, std::string_view topLabel) override;
  void pladv(int page) override;
  void plvpor(double xmin, double xmax, double ymin, double ymax) override;
  void plwind(double xmin, double xmax, double ymin, double ymax) override;
  void plbox(std::string_view xOptions, double xTick, int xSubticks, std::string_view yOptions,
             double yTick, int ySubticks) override;
  void plschr(double scale) override;
  void plfill(std::span<const float> x, std::span<const float> y) override;
  void plline(std::span<const float> x, std::span<const float> y) override;
  void plmtex(std::string_view side, double displacement, double position, double justification,
              std::string_view text) override;
  void plend() override;

  // Every call in order, inside and outside passes.
  const std::vector<CanvasCall>& calls() const { return calls_; }
  const std::vector<RecordedPass>& passes() const { return passes_; }
  // str() of every call.
  std::vector<std::string> trace() const;
  void clear();

 private:
  void record(CanvasCall call);

  std::vector<CanvasCall> calls_;
  std::vector<RecordedPass> passes_;
  std::string device_;
  std::string fileName_;
  bool family_ = false;
  int orientation_ = 0;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  bool open_ = false;
};

}  // namespace sylvanex
