#include "plot/sidebyside.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/fatal.h"
#include "common/parallel.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;

class SideBySide : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("sylvanex_sbs_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(SideBySide, BothDrawingsAreDoneWhenItReturns) {
  // A pool is installed here; its workers are not in the child, whose loops
  // must still finish.
  ThreadPool pool(2);
  const UseThreadPool use(pool);
  drawSideBySide([&] { std::ofstream(path("here.txt")) << "here"; },
                 [&] {
                   int sum = 0;
                   parallelFor(100, [&](int i, int) { sum += i; });
                   std::ofstream(path("child.txt")) << "child " << sum;
                 });
  EXPECT_EQ(read(path("here.txt")), "here");
  EXPECT_EQ(read(path("child.txt")), "child 4950");
}

TEST_F(SideBySide, AStopInEitherIsThrownHereWithItsLinesAndStatus) {
  // The child's stop (a file it cannot write) comes back with its words.
  try {
    drawSideBySide([&] { std::ofstream(path("here.txt")) << "here"; },
                   [] {
                     throw FatalStop({"", " Error writing output file: x_summary.png", " why"},
                                     ExitStatus::kDataError);
                   });
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.lines(),
              (std::vector<std::string>{"", " Error writing output file: x_summary.png", " why"}));
    EXPECT_EQ(stop.status(), ExitStatus::kDataError);
  }
  EXPECT_EQ(read(path("here.txt")), "here");  // this side finished all the same

  // A stop here is thrown once the child has finished its file.
  EXPECT_THROW(drawSideBySide([] { throw FatalStop({"here"}, ExitStatus::kDataError); },
                              [&] {
                                ::usleep(100000);
                                std::ofstream(path("late.txt")) << "late";
                              }),
               FatalStop);
  EXPECT_EQ(read(path("late.txt")), "late");

  // A child that dies says so.
  try {
    drawSideBySide([] {}, [] { std::raise(SIGKILL); });
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    ASSERT_GE(stop.lines().size(), 2u);
    EXPECT_NE(stop.lines()[1].find("ended by signal 9"), std::string::npos) << stop.lines()[1];
  }
}

}  // namespace
}  // namespace sylvanex
