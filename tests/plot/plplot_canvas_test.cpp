#include "plot/plplot_canvas.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/textfile.h"
#include "plot/graphfile.h"
#include "plot/graphs.h"
#include "plot_harness.h"
#include "png_decode.h"
#include "postscript_page.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;
using testing::columns;
using testing::haveGhostscript;
using testing::PageText;
using testing::PostScriptPage;
using testing::readPostScriptPage;
using testing::Rect;
using testing::Routine;
using testing::routinesWithMenu;
using testing::yearTable;

TEST(ScreenDevice, WindowDeviceOnlyWithADisplayAndAnInstalledDriver) {
  const std::vector<std::string> all{"ps", "psc", "null", "qtwidget", "xcairo"};
  const std::vector<std::string> qtOnly{"psc", "null", "qtwidget"};
  const std::vector<std::string> none{"psc", "null"};
  struct Case {
    const char* display;
    const std::vector<std::string>* devices;
    const char* device;
  };
  const Case cases[] = {
      {nullptr, &all, "null"},     {"", &all, "null"},           {":0", &all, "xcairo"},
      {":0", &qtOnly, "qtwidget"}, {"host:10.0", &none, "null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screenDeviceFor(c.display, *c.devices), c.device)
        << (c.display ? c.display : "(unset)");
}

TEST(ScreenDevice, InstalledPlplotOffersTheDevicesWeName) {
  const std::vector<std::string> devices = plplotDevices();
  for (const char* needed : {"psc", "null"})
    EXPECT_NE(std::find(devices.begin(), devices.end(), needed), devices.end()) << needed;
}

TEST(ScreenDevice, NoDisplayMeansTheNullDevice) {
  const char* saved = std::getenv("DISPLAY");
  const std::string keep = saved ? saved : "";
  ::unsetenv("DISPLAY");
  EXPECT_EQ(chooseScreenDevice(), "null");
  if (saved) ::setenv("DISPLAY", keep.c_str(), 1);
}

TEST(PlplotText, EscapeCharacterIsDoubledAndNothingElseChanges) {
  struct Case {
    const char* typed;
    const char* given;
  };
  const Case cases[] = {
      {"Iteration #  1", "Iteration ##  1"},
      {"#u#d#g", "##u##d##g"},
      {"##", "####"},
      {"Original & Signal Free (Iter = 7) <50%>", "Original & Signal Free (Iter = 7) <50%>"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plplotText(c.typed), c.given) << c.typed;
}

// The head of a page as PLplot's "psc" device writes it (the prologue lines
// that place the page on the sheet), around one line of the graph.
std::string plplotPostScript() {
  return "%!PS-Adobe-2.0 EPSF-2.0\n"
         "%%BoundingBox: 33 177 537 566\n"
         "%%Title: PLplot Graph\n"
         "%%CreationDate: Sun Dec 13 09:48:03 2026\n"
         "%%Pages: (atend)\n"
         "%%EndComments\n"
         "/@hsize   {/hs exch def} def\n"
         "/XScale\n   {hs 3600 div} def\n"
         "/YScale\n   {vs 2700 div} def\n"
         "720 @hsize\n540 @vsize\n32 @hoffset\n32 @voffset\n@SetPlot\n"
         "2384 504 M 2384 3284 D Z\n";
}

TEST(FinishedPages, PostScriptIsTurnedUprightOntoTheSheetAndBoxedByItsPage) {
  // PLplot's grid is 3600 by 2700 units, 0.2 point each, on a sheet of 540 by
  // 720 points from (32, 32). The landscape page (3600 units wide, 2700
  // high) scaled to the sheet's width is 0.15 point per unit: 540 by 405
  // points, centred: from y = 32 + (720 - 405) / 2 = 189.5. A unit (u, v)
  // goes to (32 + 0.15 v, 189.5 + 0.15 (2700 - u)); relative to the
  // prologue's own scale of 0.2 that is the matrix [0 -0.75 0.75 0 0 2812.5].
  std::string upright = plplotPostScript();
  finishPostScript(upright, true);
  EXPECT_NE(upright.find("@SetPlot\n[0 -0.75 0.75 0 0 2812.5] concat\n2384"), std::string::npos)
      << upright;
  EXPECT_NE(upright.find("%%BoundingBox: 32 189 572 595\n"), std::string::npos);
  EXPECT_EQ(upright.find("CreationDate"), std::string::npos);
  EXPECT_EQ(upright.find("33 177 537 566"), std::string::npos);

  // Sideways: no turn, the whole sheet.
  std::string sideways = plplotPostScript();
  finishPostScript(sideways, false);
  EXPECT_EQ(sideways.find("concat"), std::string::npos);
  EXPECT_NE(sideways.find("%%BoundingBox: 32 32 572 752\n"), std::string::npos);

  // Text that is not PLplot's page is left as it is.
  for (std::string other : {std::string("%!PS\nnewpath\n"), std::string("not PostScript")}) {
    const std::string before = other;
    finishPostScript(other, true);
    EXPECT_EQ(other, before);
  }
}

TEST(FinishedPages, PdfCreationDateIsBlankedInPlace) {
  const std::string head = "<< /Producer (cairo)\n   ";
  const std::string date = "/CreationDate (D:20261213094803+01'00)";
  std::string pdf = head + date + "\n>>\nxref 1234";
  finishPdf(pdf);
  EXPECT_EQ(pdf, head + std::string(date.size(), ' ') + "\n>>\nxref 1234");
  std::string without = "<< /Producer (cairo) >>";
  finishPdf(without);
  EXPECT_EQ(without, "<< /Producer (cairo) >>");
}

TEST(FinishedPages, SvgSurfacesAreNumberedFromOneInTheirOrder) {
  std::string svg =
      "<g id=\"surface58\"><use xlink:href=\"#surface61\"/>"
      "<g id=\"surface61\"/></g> surface";
  finishSvg(svg);
  EXPECT_EQ(svg,
            "<g id=\"surface1\"><use xlink:href=\"#surface2\"/><g id=\"surface2\"/></g> surface");
}

TEST(PlplotFailure, ADisplayThatCannotBeOpenedStopsTheRunTheOrdinaryWay) {
  // PLplot would end the process itself; the canvas turns it into the
  // program's stop with status 1 and a message. (In a child process: PLplot
  // is not usable afterwards.)
  const std::vector<std::string> devices = plplotDevices();
  if (std::find(devices.begin(), devices.end(), "xcairo") == devices.end())
    GTEST_SKIP() << "PLplot's xcairo driver is not installed";
  EXPECT_EXIT(
      {
        ::setenv("DISPLAY", ":65000", 1);
        PlplotCanvas canvas;
        try {
          canvas.plsdev("xcairo");
          canvas.plinit();
        } catch (const FatalStop& stop) {
          for (const std::string& line : stop.lines()) std::fprintf(stderr, "%s\n", line.c_str());
          std::fflush(stderr);
          std::_Exit(static_cast<int>(stop.status()));
        }
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitStatus::kDataError)),
      "Graphs cannot go on: the plot library stopped: .*display");
}

// Runs the test in a fresh directory, where the PostScript files go.
class RealPlplot : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::path(::testing::TempDir()) /
           ("sylvanex_plot_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Renders a PostScript file to a PNG with ghostscript; the PNG's size.
  static std::uintmax_t render(const fs::path& ps) {
    const fs::path png = ps.string() + ".png";
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r30 -sOutputFile=" + png.string() + " " +
        ps.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(png)) return 0;
    return fs::file_size(png);
  }

  // A run of routines through PLplot on the null screen device, with the
  // given console answers; returns what PLplot wrote to standard error.
  template <class Draw>
  std::string run(const std::string& answers, Draw&& draw) {
    std::istringstream in(answers);
    std::ostringstream out;
    Console con(in, out);
    PlotContext ctx{canvas_, con, "null"};
    ::testing::internal::CaptureStderr();
    draw(ctx);
    console_ = out.str();
    return ::testing::internal::GetCapturedStderr();
  }

  PlplotCanvas canvas_;
  std::string console_;

 private:
  fs::path previous_;
  fs::path dir_;
};

TEST_F(RealPlplot, EverySaveWritesPostScriptThatGhostscriptRenders) {
  // Null and psc passes follow each other in one process, as in a run.
  for (const Routine& r : routinesWithMenu()) {
    SCOPED_TRACE(r.name);
    fs::remove(r.file);
    const std::string errors = run("s\nc\n", r.draw);
    EXPECT_EQ(errors.find("PLPLOT ERROR"), std::string::npos) << errors;
    ASSERT_TRUE(fs::exists(r.file));
    const std::string ps = read(r.file);
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_NE(ps.find("%%EOF"), std::string::npos);  // plend closed the file
    if (haveGhostscript()) {
      EXPECT_GT(render(r.file), 0u);
    }
  }
  if (!haveGhostscript()) GTEST_SKIP() << "ghostscript (gs) is not installed; files not rendered";
}

TEST_F(RealPlplot, SavedPageIsUprightShowsTextsAsTypedAndCarriesNoDate) {
  const std::vector<float> a{1, 2, 3}, b{3, 2, 1};
  auto saveOnce = [&] {
    run("s\nc\n", [&](PlotContext& c) {
      plot1(c, a, b, 3, 1900, {}, {"Years", "Y", "Iteration #  1", "#u legend", "50% ## b"});
    });
    return read("Iteration1.ps");
  };
  const std::string ps = saveOnce();
  // PostScript strings of the texts as they are drawn
  for (const char* shown : {"(Iteration #  1)", "(#u legend)", "(50% ## b)"})
    EXPECT_NE(ps.find(shown), std::string::npos) << shown;
  // upright: the drawing is wider than high on the page
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const std::size_t box = ps.find("%%BoundingBox:");
  ASSERT_NE(box, std::string::npos);
  ASSERT_EQ(std::sscanf(ps.c_str() + box, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4);
  EXPECT_GT(x1 - x0, y1 - y0);
  // no creation date: the same graph saved again gives the same bytes
  EXPECT_EQ(ps.find("%%CreationDate"), std::string::npos);
  ::sleep(1);
  EXPECT_EQ(saveOnce(), ps);
}

TEST_F(RealPlplot, SecondSaveReplacesTheFile) {
  { std::ofstream("initial_regional_curve.ps") << "an older file\n"; }
  const std::vector<float> a{1, 2, 3}, b{3, 2, 1};
  run("s\ns\nc\n", [&](PlotContext& c) { plt1(c, a, b, 1, 3, kMissing, "Initial RC", 0); });
  const std::string ps = read("initial_regional_curve.ps");
  EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
  EXPECT_EQ(ps.find("older"), std::string::npos);
  // the two menus after the screen and the first file pass, and the last one
  std::size_t menus = 0;
  for (std::size_t at = 0; (at = console_.find("enter option number", at)) != std::string::npos;
       ++at)
    ++menus;
  EXPECT_EQ(menus, 3u);
}

TEST_F(RealPlplot, ScreenPassesAfterASaveWriteNoFile) {
  // plend closes the file and PLplot forgets device and file name: the next
  // graphs draw on the screen device only.
  const std::vector<float> a{1, 2, 3}, b{3, 2, 1};
  run("s\nc\n", [&](PlotContext& c) { plt1(c, a, b, 1, 3, kMissing, "saved", 0); });
  const std::string saved = read("initial_regional_curve.ps");
  run("\nr\n\n", [&](PlotContext& c) {
    plt1(c, b, a, 1, 3, kMissing, "screen only", 0);
    plot1(c, a, b, 3, 1900, {}, {"x", "y", "screen only", "a", "b"});
  });
  EXPECT_EQ(read("initial_regional_curve.ps"), saved);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(RealPlplot, EmptyAndDegenerateRangesNeverReachPlenv) {
  // PLplot's plenv refuses equal ends; every routine widens them first.
  const std::vector<float> one{5.0f}, flat(4, 2.0f);
  const Matrix<float> flatCols = columns({flat, flat, flat});
  const Matrix<float> spectrum = columns({{0.25f}, {3.0f}, {3.0f}});
  const auto iyr = yearTable({{1900, 1}});
  const std::vector<std::string> ids{"X       "};
  const std::vector<int> pith{0};
  const std::string errors = run("\n\n\n\n\n\n\n\n\n\n", [&](PlotContext& c) {
    plot1(c, one, one, 1, 1900, {}, {"x", "y", "one value", "a", "b"});
    plot1(c, one, one, 0, 1900, {}, {"x", "y", "no value", "a", "b"});
    plt1(c, one, one, 1, 1, kMissing, "one age", 0);
    plt2(c, columns({one}), 1, iyr, kMissing);
    (void)plt3(c, one, one, one, iyr, kMissing, 1, 0, 1, ids, "t", pith, 0);
    plt4(c, flatCols, 4, 1, 0, kMissing);
    plt5(c, flatCols, 4, 1, 0, kMissing);
    plt6(c, spectrum, 1, "a", "b");
    spaghetti(c, flatCols, {}, 4, 3, 1900, {"x", "y", "flat", "a", "b"});
    linguine2(c, columns({one}), columns({one}), {}, 1, iyr, {"x", "y", "t", "a", "b"});
  });
  EXPECT_EQ(errors.find("PLPLOT ERROR"), std::string::npos) << errors;
}

TEST_F(RealPlplot, SaveIntoAMissingDirectoryDoesNotEndTheRun) {
  // PLplot retries a file it cannot open and then ends the process; the
  // protocol refuses such a save and shows the menu again.
  const std::vector<float> a{1, 2, 3};
  run("s\nc\n", [&](PlotContext& c) {
    c.fileStem = "missing-dir/site";
    plot1(c, a, a, 3, 1900, {}, {"x", "y", "graph", "a", "b"});
  });
  EXPECT_NE(console_.find("Cannot write the PostScript file missing-dir/site_graph.ps"),
            std::string::npos);
  run("s\nc\n", [&](PlotContext& c) { plt1(c, a, a, 1, 3, kMissing, "after", 0); });
  EXPECT_TRUE(fs::exists("initial_regional_curve.ps"));
}

// The page of plot1 drawn by hand into a PostScript file: frame and axis
// labels, the title and two legends placed in character heights above the
// bottom of the frame, values small enough for the "(x10^-2)" label.
void drawTitledPage(Canvas& c, const std::string& file, int orientation) {
  c.plsdev("psc");
  c.plsfnam(file);
  c.plsori(orientation);
  c.plinit();
  c.plssub(1, 1);
  c.plcol0(15);
  c.plenv(1900, 2000, 0.0, 0.019, 0, 0);
  c.pllab("Years", "RBAR", "");
  c.plmtex("b", -35.5, 0.5, 0.5, "Signal Free Indices Running Correlations");
  c.plmtex("b", -33.75, 0.06, 0.0, "Running RBAR (51 Yrs)");
  c.plmtex("b", -33.75, 0.55, 0.0, "Constant Sample RBAR");
  const std::vector<float> x{1900, 1950, 2000}, y{0.001f, 0.018f, 0.01f};
  c.plline(x, y);
  c.plend();
}

// Where a text stands in its graph: the start of its baseline as fractions
// of the frame's width and height, along the graph's own axes, and its size
// as a fraction of the frame's height.
struct InFrame {
  double across, up, size;
};

// `sideways`: the graph's x runs up the sheet and its y to the left.
InFrame inFrame(const PageText& t, const Rect& f, bool sideways) {
  if (sideways) return {(t.y - f.y0) / f.height(), (f.x1 - t.x) / f.width(), t.size() / f.width()};
  return {(t.x - f.x0) / f.width(), (t.y - f.y0) / f.height(), t.size() / f.height()};
}

TEST_F(RealPlplot, SavedPageKeepsTheLayoutOfTheScreen) {
  // PLplot lays out the landscape page of the screen when it draws sideways
  // on the sheet; the upright page must be that layout turned, text for
  // text. (PLplot's own portrait mode lays the page out anew with smaller
  // characters: the title then falls inside the frame.)
  if (!haveGhostscript()) GTEST_SKIP() << "ghostscript (gs) is not installed";
  drawTitledPage(canvas_, "upright.ps", 1);
  drawTitledPage(canvas_, "sideways.ps", 0);
  const PostScriptPage upright = readPostScriptPage("upright.ps");
  const PostScriptPage sideways = readPostScriptPage("sideways.ps");
  ASSERT_TRUE(upright.read && sideways.read);
  ASSERT_EQ(upright.texts.size(), sideways.texts.size());
  const Rect frame = upright.frame(), reference = sideways.frame();
  EXPECT_GT(frame.width(), frame.height());  // a landscape graph, upright on the sheet
  for (std::size_t i = 0; i < upright.texts.size(); ++i) {
    const PageText& t = upright.texts[i];
    SCOPED_TRACE(t.text);
    ASSERT_EQ(t.text, sideways.texts[i].text);
    const InFrame got = inFrame(t, frame, false),
                  want = inFrame(sideways.texts[i], reference, true);
    EXPECT_NEAR(got.across, want.across, 0.005);
    EXPECT_NEAR(got.up, want.up, 0.005);
    EXPECT_NEAR(got.size, want.size, 0.0005);
  }
  // The texts of the issue: the title and the legends stand above the frame.
  for (const char* text : {"Signal Free Indices Running Correlations", "Running RBAR (51 Yrs)",
                           "Constant Sample RBAR"}) {
    const PageText* t = upright.find(text);
    ASSERT_NE(t, nullptr) << text;
    EXPECT_TRUE(t->upright()) << text;
    EXPECT_GT(t->y, frame.y1) << text;
  }
}

TEST_F(RealPlplot, SavedPageHoldsEveryTextAndLineInsideItsBox) {
  if (!haveGhostscript()) GTEST_SKIP() << "ghostscript (gs) is not installed";
  const std::vector<float> a{0.001f, 0.018f, 0.01f}, b{0.004f, 0.012f, 0.002f};
  run("s\nc\n", [&](PlotContext& c) {
    plot1(c, a, b, 3, 1900, {}, {"Years", "RBAR", "Small Values", "Running RBAR", "Constant"});
  });
  const PostScriptPage page = readPostScriptPage("SmallValues.ps");
  ASSERT_TRUE(page.read);
  const Rect& box = page.box;
  EXPECT_GT(box.width(), box.height());
  for (const testing::PageStroke& s : page.strokes) {
    EXPECT_TRUE(box.holds(s.x0 - s.width / 2, s.y0 - s.width / 2));
    EXPECT_TRUE(box.holds(s.x1 + s.width / 2, s.y1 + s.width / 2));
  }
  const Rect frame = page.frame();
  for (const PageText& t : page.texts) {
    SCOPED_TRACE(t.text);
    for (auto [x, y] : t.corners()) EXPECT_TRUE(box.holds(x, y)) << x << " " << y;
    // Nothing is written over the curves.
    EXPECT_FALSE(frame.holds(t.x, t.y, -1.0)) << t.x << " " << t.y;
  }
  // Small values are numbered as they are, without an exponent above the
  // axis that could run into the legend.
  EXPECT_NE(page.find("0.015"), nullptr);
  EXPECT_EQ(page.find("(x10"), nullptr);
  // No text runs into another.
  for (std::size_t i = 0; i < page.texts.size(); ++i)
    for (std::size_t j = i + 1; j < page.texts.size(); ++j)
      EXPECT_FALSE(overlap(page.texts[i], page.texts[j]))
          << page.texts[i].text << " and " << page.texts[j].text;
}

// The width and height of a file's page: the PDF's media box, the PNG's
// header, the SVG's root element.
std::pair<double, double> pageSize(GraphFormat format, const std::string& bytes) {
  double w = 0, h = 0;
  if (format == GraphFormat::kPdf) {
    const std::size_t at = bytes.find("/MediaBox [");
    if (at != std::string::npos) std::sscanf(bytes.c_str() + at, "/MediaBox [ 0 0 %lf %lf", &w, &h);
  } else if (format == GraphFormat::kPng && bytes.size() > 24) {
    auto be32 = [&](std::size_t at) {
      return double((static_cast<unsigned char>(bytes[at]) << 24) |
                    (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                    (static_cast<unsigned char>(bytes[at + 2]) << 8) |
                    static_cast<unsigned char>(bytes[at + 3]));
    };
    w = be32(16);
    h = be32(20);
  } else if (format == GraphFormat::kSvg) {
    const std::size_t at = bytes.find("<svg");
    if (at != std::string::npos) {
      std::sscanf(bytes.c_str() + bytes.find("width=\"", at), "width=\"%lfpt\"", &w);
      std::sscanf(bytes.c_str() + bytes.find("height=\"", at), "height=\"%lfpt\"", &h);
    }
  }
  return {w, h};
}

TEST_F(RealPlplot, EveryFormatDrawsTheScreensPageAndRepeatsItsBytes) {
  struct Case {
    GraphFormat format;
    std::string file;
    std::string_view magic;
  };
  const Case cases[] = {
      {GraphFormat::kPdf, "graph.pdf", "%PDF"},
      {GraphFormat::kPng, "graph.png", "\x89PNG"},
      {GraphFormat::kSvg, "graph.svg", "<?xml"},
      {GraphFormat::kPostScript, "graph.ps", "%!PS"},
  };
  auto save = [this](const Case& c) {
    beginGraphFile(canvas_, c.format, "graph");
    canvas_.plssub(1, 1);
    canvas_.plenv(1900, 2000, 0.0, 2.0, 0, 0);
    canvas_.plmtex("b", -35.5, 0.5, 0.5, "Title # 1");
    canvas_.plend();
    return read(c.file);
  };
  std::vector<std::string> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string& bytes = first.emplace_back(save(c));
    EXPECT_EQ(bytes.rfind(c.magic, 0), 0u);
    EXPECT_FALSE(fs::exists(c.file + ".part"));
    if (c.format == GraphFormat::kPng) {
      // 300 dots per inch on the page of 10 by 7.5 inches, and it says so:
      // 11811 dots per metre across and down.
      EXPECT_EQ(pageSize(c.format, bytes), std::make_pair(3000.0, 2250.0));
      const std::size_t phys = bytes.find("pHYs");
      ASSERT_NE(phys, std::string::npos);
      EXPECT_EQ(bytes.substr(phys + 4, 9), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
    } else if (c.format != GraphFormat::kPostScript) {
      EXPECT_EQ(pageSize(c.format, bytes), std::make_pair(720.0, 540.0));
    }
    if (c.format == GraphFormat::kSvg) {
      // the title as text a reader can edit and search
      EXPECT_NE(bytes.find("<text"), std::string::npos);
      EXPECT_NE(bytes.find("&#x54;&#x69;&#x74;&#x6c;&#x65;"), std::string::npos);  // "Title"
    }
    if (c.format == GraphFormat::kPdf) {
      EXPECT_NE(bytes.find("/FontFile"), std::string::npos);  // its font embedded
    }
  }
  ::sleep(1);  // a creation date would change now
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(save(cases[i]), first[i]) << cases[i].file;
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);
}

TEST_F(RealPlplot, ALargerPageKeepsItsShape) {
  auto page = [this](const std::string& file, int width, int height) {
    canvas_.plsdev("pngcairo");
    canvas_.plsfnam(file);
    if (width > 0) canvas_.plspage(width, height);
    canvas_.plinit();
    canvas_.plssub(1, 1);
    canvas_.plenv(0, 1, 0, 1, 0, 0);
    canvas_.plend();
    return pageSize(GraphFormat::kPng, read(file));
  };
  EXPECT_EQ(page("big.png", 2000, 1500), std::make_pair(2000.0, 1500.0));
  // Any PNG is to be printed at 300 dots per inch (11811 per metre), this
  // one 6.7 inches wide.
  const std::string bytes = read("big.png");
  const std::size_t phys = bytes.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  EXPECT_EQ(bytes.substr(phys + 4, 9), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
  // PLplot forgets the size at plend: the next page is the screen's again.
  EXPECT_EQ(page("next.png", 0, 0), std::make_pair(720.0, 540.0));
}

// A PNG of one page with its size given is drawn into memory and written by
// the program's own encoder; without a size it is the plot library's own PNG.
// Both must show the same pixels.
TEST_F(RealPlplot, APngDrawnIntoMemoryShowsThePixelsOfThePlotLibrarysOwnPng) {
  auto draw = [this](const std::string& file, bool sized) {
    canvas_.plsdev("pngcairo");
    canvas_.plsfnam(file);
    if (sized) canvas_.plspage(720, 540);
    canvas_.plscol0(kWhite, 255, 255, 255);
    canvas_.plscol0(kBlack, 0, 0, 0);
    canvas_.plscolbg(255, 255, 255);
    canvas_.plinit();
    canvas_.plssub(1, 1);
    canvas_.plcol0(kBlack);
    canvas_.plenv(0, 10, -1.5, 1.5, 0, 0);
    canvas_.pllab("Year", "Index", "A title # with text");
    std::vector<float> x, y;
    for (int k = 0; k <= 200; ++k) {
      x.push_back(k * 0.05f);
      y.push_back(std::sin(k * 0.3f));
    }
    canvas_.plcol0(kRed);
    canvas_.plline(x, y);
    canvas_.plend();
    return testing::decodePng(read(file));
  };
  const testing::DecodedPng own = draw("memory.png", true), library = draw("library.png", false);
  ASSERT_TRUE(own.ok) << own.error;
  ASSERT_TRUE(library.ok) << library.error;
  EXPECT_EQ(own.width, 720);
  EXPECT_EQ(own.height, 540);
  EXPECT_EQ(own.dotsPerMetre, 11811u);
  EXPECT_EQ(own.rgb, library.rgb);
  // Something was drawn in red, and the page is white around it.
  bool red = false;
  for (std::size_t k = 0; k + 2 < own.rgb.size(); k += 3)
    red = red || (own.rgb[k] > 200 && own.rgb[k + 1] < 60 && own.rgb[k + 2] < 60);
  EXPECT_TRUE(red);
  EXPECT_EQ(own.rgb[0], 255);
  EXPECT_FALSE(fs::exists("memory.png.part"));
}

// A pass on the null device (the screen without a display) reaches nothing
// of the plot library: a graph saved after it is the same file as alone.
TEST_F(RealPlplot, APassOnTheNullDeviceLeavesTheNextSavedGraphAsItWouldBe) {
  auto save = [this] {
    beginGraphFile(canvas_, GraphFormat::kPdf, "graph");
    canvas_.plssub(1, 1);
    canvas_.plenv(0, 1, 0, 1, 0, 0);
    canvas_.plmtex("t", 1.0, 0.5, 0.5, "Saved");
    canvas_.plend();
    return read("graph.pdf");
  };
  const std::string alone = save();
  canvas_.plsdev("null");
  canvas_.plscolbg(255, 255, 255);
  canvas_.plinit();
  canvas_.plssub(2, 2);
  canvas_.plenv(5, 6, 7, 8, 0, 0);
  canvas_.plline(std::vector<float>{0, 1}, std::vector<float>{0, 1});
  canvas_.plend();
  EXPECT_EQ(save(), alone);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(RealPlplot, AGraphOfSeveralPagesInAFormatOfOnePageLeavesAFileAPage) {
  for (GraphFormat format : {GraphFormat::kPng, GraphFormat::kSvg, GraphFormat::kPdf}) {
    SCOPED_TRACE(formatInfo(format).name);
    selectGraphFile(canvas_, format, "pages", 3);
    canvas_.plinit();
    for (int p = 0; p < 3; ++p) {
      canvas_.pladv(0);
      canvas_.plvpor(0.1, 0.9, 0.1, 0.9);
      canvas_.plwind(0, 1, 0, 1);
      canvas_.plbox("bc", 0, 0, "bc", 0, 0);
    }
    canvas_.plend();
    for (const std::string& file : graphFileNames("pages", format, 3)) {
      EXPECT_TRUE(fs::exists(file)) << file;
      EXPECT_FALSE(fs::exists(file + ".part")) << file;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 7);
}

TEST_F(RealPlplot, APageCutShortByAFullDiskLeavesNoFileAndStopsTheRunNamingIt) {
  // A full disk, as a limit on the size of the files this process writes:
  // PLplot does not check its writes, so its file ends early.
  for (GraphFormat format :
       {GraphFormat::kPostScript, GraphFormat::kPdf, GraphFormat::kPng, GraphFormat::kSvg}) {
    const std::string file = graphFileName("graph", format);
    SCOPED_TRACE(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{2048, 2048};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      int status = 3;
      try {
        beginGraphFile(canvas_, format, "graph");
        canvas_.plssub(1, 1);
        canvas_.plenv(1900, 2000, 0.0, 2.0, 0, 0);
        canvas_.pllab("Years", "Indices", "A graph longer than the disk allows");
        canvas_.plend();
      } catch (const FatalStop& stop) {
        // the file, the reason and what to do
        const std::vector<std::string>& lines = stop.lines();
        status = lines.size() == 3 &&
                         lines[1] == " Error writing output file: " + file + " (" +
                                         std::strerror(EFBIG) + ")" &&
                         lines[2].starts_with(" No space is left for the file")
                     ? 0
                     : 4;
      }
      std::_Exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file + ".part"));
  }
}

TEST_F(RealPlplot, AFileThatCannotBeCreatedStopsTheRunNamingIt) {
  EXPECT_THROW(
      {
        try {
          beginGraphFile(canvas_, GraphFormat::kPdf, "no-such-folder/graph");
        } catch (const FatalStop& stop) {
          EXPECT_EQ(stop.status(), ExitStatus::kDataError);
          ASSERT_EQ(stop.lines().size(), 3u);
          EXPECT_EQ(stop.lines()[1], " Cannot create output file: no-such-folder/graph.pdf (" +
                                         std::string(std::strerror(ENOENT)) + ")");
          EXPECT_EQ(stop.lines()[2], " " + writeAdvice(ENOENT));
          throw;
        }
      },
      FatalStop);
}

}  // namespace
}  // namespace sylvanex
