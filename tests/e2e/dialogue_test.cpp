// The option dialogue and the run sequence, end to end: the answers a user
// gives, what the console shows, what the log records and which files exist.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

const std::string kLog = "_out_vSylvanex_Batch_MWRE.txt";

class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.synth("--series 8 --seed 5 --min-length 90 --max-length 140 --spread 40 site.rwl");
    dir_.write("site.lst", "site.rwl\n");
  }
  Scratch dir_;
};

TEST_F(Dialogue, AllDefaults) {
  Conversation talk;
  talk.on("Signal Free list file name", "site.lst");
  RunResult result = talk.run(dir_);
  ASSERT_EQ(result.status, 0) << result.console;
  std::string log = dir_.read("site" + kLog);
  for (const char* line :
       {" TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH",
        " ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA",
        " RADIAL GRWOTH DIFFERENCES HAVE BEEN LEFT IN THE DATA.",
        " CURVE FIT OPTION AT THE BEGINNING:",
        " AGE-DEPENDENT SPLINE WITH END INCREASING ALLOWED AND START:  OPT    8   50 YEARS",
        " TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2",
        " RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    51",
        " ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE",
        " TARVIK CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE",
        " THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  for (const char* file : {"site_crns_col.txt", "site_crns_tuc.txt", "site_spectra.txt"})
    EXPECT_TRUE(dir_.exists(file)) << file;

  // The same answers from a plain answer file drive the same run.
  Scratch replay;
  replay.write("site.rwl", dir_.read("site.rwl"));
  replay.write("site.lst", "site.rwl\n");
  RunResult again = run(replay, talk.answerFile());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(replay.read("site_crns_col.txt"), dir_.read("site_crns_col.txt"));
}

}  // namespace
}  // namespace sylvanex::e2e
