#include "common/filenames.h"

#include <gtest/gtest.h>

namespace sylvanex {
namespace {

TEST(FileNames, StemsOfDataFileNames) {
  struct Case {
    const char* dfile;
    const char* stem;
    const char* log;
    const char* spectra;
  } cases[] = {
      {"site.rwl", "site", "site_out_vTAG.txt", "site_spectra.txt"},
      {"my site.rwl", "my site", "mysite_out_vTAG.txt", "my_spectra.txt"},
      {"abc", "abc", "abc_out_vTAG.txt", "abc_spectra.txt"},
      {"a.b.c", "a", "a_out_vTAG.txt", "a_spectra.txt"},
      {"../data/site.rwl   ", "../data/site", "../data/site_out_vTAG.txt",
       "../data/site_spectra.txt"},
      {"./x.rwl", "./x", "./x_out_vTAG.txt", "./x_spectra.txt"},
      {"abcdefghijabcdefghijabcdefghijabcdefghijKLM.rwl",
       "abcdefghijabcdefghijabcdefghijabcdefghijKLM",
       "abcdefghijabcdefghijabcdefghijabcdefghijKLM_out_vTAG.txt",
       "abcdefghijabcdefghijabcdefghijabcdefghij_spectra.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataFileStem(c.dfile), c.stem) << c.dfile;
    EXPECT_EQ(logFileName(c.dfile, "TAG"), c.log) << c.dfile;
    EXPECT_EQ(spectraFileName(c.dfile), c.spectra) << c.dfile;
  }
}

}  // namespace
}  // namespace sylvanex
