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
      // Blanks of a folder stay: only the file name loses them or is cut there.
      {"../my data/my site.rwl", "../my data/my site", "../my data/mysite_out_vTAG.txt",
       "../my data/my_spectra.txt"},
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

// Data sets of one run never share an output name: a later one whose stem,
// log or spectra name is taken gets the first free number.
TEST(FileNames, ALaterDataSetWithTheSameNamesIsNumbered) {
  OutputNameBook book;
  struct Claim {
    const char* dfile;
    const char* stem;
    const char* log;
    const char* spectra;
  } claims[] = {
      {"site.a.rwl", "site", "site_out_vTAG.txt", "site_spectra.txt"},
      {"site.b.rwl", "site_2", "site_2_out_vTAG.txt", "site_2_spectra.txt"},
      {"./site.rwl", "./site_3", "./site_3_out_vTAG.txt", "./site_3_spectra.txt"},
      {"site_2.rwl", "site_2_2", "site_2_2_out_vTAG.txt", "site_2_2_spectra.txt"},
      // Different stems, one log name: "a b" and "ab" both give "ab_out_v...".
      {"a b.rwl", "a b", "ab_out_vTAG.txt", "a_spectra.txt"},
      {"ab.rwl", "ab_2", "ab_2_out_vTAG.txt", "ab_2_spectra.txt"},
      // Different stems, one spectra name: "a c" is cut to "a" like "a b".
      {"a c.rwl", "a c_2", "ac_2_out_vTAG.txt", "a_2_spectra.txt"},
      {"other.rwl", "other", "other_out_vTAG.txt", "other_spectra.txt"},
  };
  for (const Claim& c : claims) {
    const OutputNames names = book.claim(c.dfile, "TAG");
    EXPECT_EQ(names.stem, c.stem) << c.dfile;
    EXPECT_EQ(names.log, c.log) << c.dfile;
    EXPECT_EQ(names.spectra, c.spectra) << c.dfile;
  }
}

}  // namespace
}  // namespace sylvanex
