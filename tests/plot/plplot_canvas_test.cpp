#include "plot/plplot_canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "plot/graphs.h"
#include "plot_harness.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;
using testing::columns;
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

  static bool haveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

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
    return read("Iteration#1.ps");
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
  { std::ofstream("fig11.ps") << "an older file\n"; }
  const std::vector<float> a{1, 2, 3}, b{3, 2, 1};
  run("s\ns\nc\n", [&](PlotContext& c) { plt1(c, a, b, 1, 3, kMissing, "Initial RC", 0); });
  const std::string ps = read("fig11.ps");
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
  const std::string saved = read("fig11.ps");
  run("\nr\n\n", [&](PlotContext& c) {
    plt1(c, b, a, 1, 3, kMissing, "screen only", 0);
    plot1(c, a, b, 3, 1900, {}, {"x", "y", "screen only", "a", "b"});
  });
  EXPECT_EQ(read("fig11.ps"), saved);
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
    plot1(c, a, a, 3, 1900, {}, {"x", "y", "missing-dir/graph", "a", "b"});
  });
  EXPECT_NE(console_.find("Cannot write the PostScript file missing-dir/graph.ps"),
            std::string::npos);
  run("s\nc\n", [&](PlotContext& c) { plt1(c, a, a, 1, 3, kMissing, "after", 0); });
  EXPECT_TRUE(fs::exists("fig11.ps"));
}

}  // namespace
}  // namespace sylvanex
