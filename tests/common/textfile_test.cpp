#include "common/textfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// Every line of a stop, one after another.
std::string stopText(const FatalStop& stop) {
  std::string text;
  for (const std::string& line : stop.lines()) text += line + "\n";
  return text;
}

// Runs `body` in a child process (which may lower its rights or its limits)
// and returns its exit status.
template <typename Body>
int inChild(Body body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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
    // the file and the reason, then what to do
    ASSERT_EQ(stop.lines().size(), 3u);
    EXPECT_EQ(stop.lines()[1],
              " Error writing output file: " + name + " (" + std::strerror(ENOENT) + ")");
    EXPECT_EQ(stop.lines()[2], " " + writeAdvice(ENOENT));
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
      status = stop.lines().size() == 3 && stop.lines()[1].find(big) != std::string::npos &&
                       stop.lines()[2].starts_with(" No space is left")
                   ? 0
                   : 4;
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

// A file that cannot be written is named with the system's reason and what
// to do: a folder the user may not write to, a full disk.
TEST(OutputFile, AFileThatCannotBeWrittenSaysWhyAndWhatToDo) {
  const fs::path folder = freshFolder("rights");
  const std::string locked = (folder / "locked" / "STD_Crns.txt").string();
  fs::create_directories(folder / "locked");
  fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  const std::string full = (folder / "SSF_Crns.txt").string();
  fs::create_symlink("/dev/full", OutputFile::partName(full));
  struct Case {
    const char* what;
    std::string name;
    const char* reason;
    const char* advice;
  };
  const Case cases[] = {
      {"a folder that cannot be written", locked, "Cannot create output file: ",
       "run the program from a folder you can write to (copy the list and data files there)"},
      {"a full disk", full, "Error writing output file: ",
       "No space is left for the file: free some space, or run the program from a folder on "
       "another disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = inChild([&c] {
      // Root may write anywhere: the child gives up its rights first.
      if (::geteuid() == 0 && ::setuid(65534) != 0) return 5;
      try {
        OutputFile out(c.name);
        out.line(std::string(5000, 'x'));
        out.close();
      } catch (const FatalStop& stop) {
        const std::string text = stopText(stop);
        if (text.find(c.reason + c.name + " (") == std::string::npos) return 2;
        return text.find(c.advice) == std::string::npos ? 3 : 0;
      }
      return 4;  // written after all
    });
    EXPECT_EQ(status, 0);
  }
  EXPECT_FALSE(fs::exists(full));
  fs::permissions(folder / "locked", fs::perms::owner_all);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sylvanex
