#include "common/textfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/fatal.h"

namespace sylvanex {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path freshFolder(const std::string& name) {
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("textfile_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A result file stands under its name only when complete: while it is
// written, and when the run stops before it is closed, the name keeps what
// it held before. A record file (the log) is on disk line by line.
TEST(OutputFile, ResultsTakeTheirNameOnlyWhenComplete) {
  const fs::path folder = freshFolder("modes");
  const fs::path table = folder / "site_crns_col.txt";
  std::ofstream(table) << "the table of an earlier run\n";
  {
    OutputFile result(table.string());
    result.line("new table");
    result.check();
    EXPECT_EQ(readFile(table), "the table of an earlier run\n");
    // Left open, as when the run stops: thrown away.
  }
  EXPECT_EQ(readFile(table), "the table of an earlier run\n");
  EXPECT_FALSE(fs::exists(OutputFile::partName(table.string())));
  {
    OutputFile result(table.string());
    result.line("new table");
    result.close();
  }
  EXPECT_EQ(readFile(table), "new table\n");
  EXPECT_FALSE(fs::exists(OutputFile::partName(table.string())));

  OutputFile log((folder / "site_out.txt").string(), FileMode::kRecord);
  log.line("first line");
  log.check();
  EXPECT_EQ(readFile(folder / "site_out.txt"), "first line\n");
  log.close();
  fs::remove_all(folder);
}

// A folder removed while its result file is written: the message names the
// file, and nothing stands under its name.
TEST(OutputFile, AFailedWriteNamesTheFileAndLeavesNoHalfFile) {
  const fs::path folder = freshFolder("removed");
  const std::string name = (folder / "site_spectra.txt").string();
  OutputFile file(name);
  file.line("half of a table");
  fs::remove_all(folder);
  try {
    file.close();
    ADD_FAILURE() << "the close did not fail";
  } catch (const FatalStop& stop) {
    EXPECT_NE(stop.lines().back().find("Error writing output file: " + name), std::string::npos)
        << stop.lines().back();
  }
  EXPECT_FALSE(fs::exists(name));

  // A full disk, as a limit on the size of the files this process writes:
  // the write fails, and neither the file nor its part remains.
  const fs::path full = freshFolder("full");
  const std::string big = (full / "big_crns_col.txt").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int status = 3;
    try {
      OutputFile out(big);
      for (int k = 0; k < 1000; ++k) out.line(std::string(99, 'x'));
      out.close();
    } catch (const FatalStop& stop) {
      status = stop.lines().back().find(big) != std::string::npos ? 0 : 4;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(big));
  EXPECT_FALSE(fs::exists(OutputFile::partName(big)));
  fs::remove_all(full);
}

}  // namespace
}  // namespace sylvanex
