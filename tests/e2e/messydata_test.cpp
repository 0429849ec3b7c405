// Files as people keep them, run end to end: every case either reads right
// (the right series, years and values reach the output files) or says what
// is wrong, naming the file, the line, the series or the year; no data set
// overwrites another's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace sylvanex::e2e {
namespace {

// The suffix of each data set's log, added to its stem as in "site" + kLog.
const std::string kLog = "_out_vSylvanex_Batch_MWRE.txt";
// The four files the run writes across all its data sets, as against the files each data set
// writes under its own stem.
const char* const kRunWideFiles[] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt",
                                     "SSFSTB_Crns.txt"};

// Six trees of 1900 to about 1965 in thousandths; each line holds its
// identifier in columns 1-8 and its year in columns 9-12.
void sixTrees(const Scratch& dir, const std::string& name) {
  // The name is quoted so that a name with a blank, or one inside a folder with a blank (case 10),
  // reaches synth as one argument.
  dir.synth("--series 6 --first-year 1900 --spread 0 --min-length 60 --max-length 70 --seed 8 '" +
            name + "'");
}

// Replaces the first occurrence of `from` in the file.
void edit(const Scratch& dir, const std::string& name, const std::string& from,
          const std::string& to) {
  std::string text = dir.read(name);
  const auto at = text.find(from);
  // ASSERT_NE leaves the function at once when `from` is absent. A case whose edit misses then
  // fails, instead of running on the unchanged file.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  dir.write(name, text);
}

// A multiple-column file of `trees` series over 1901..1980 with the given
// separator and decimal mark; widths follow a smooth curve per tree.
std::string columnFile(int trees, const std::string& separator, char decimal) {
  std::string text = "YEAR";
  // The names row is "YEAR" and then T1 to Tn, each cell led by the separator.
  for (int j = 0; j < trees; ++j) text += separator + "T" + std::to_string(j + 1);
  text += "\n";
  for (int year = 1901; year <= 1980; ++year) {
    text += std::to_string(year);
    for (int j = 0; j < trees; ++j) {
      // The values lie between 600 and 1299 thousandths. For tree 0 in 1901: 1901 * 37 = 70337,
      // 70337 % 700 = 337, giving 937.
      const int thousandths = 600 + ((year * 37 + j * 101) % 700);
      // Adding 1000 to the remainder and dropping its first digit pads the fraction to three
      // digits. A remainder of 42 gives "1042", then "042", so the cell reads "0,042" with a
      // decimal comma.
      std::string value = std::to_string(thousandths / 1000) + decimal +
                          std::to_string(1000 + thousandths % 1000).substr(1);
      text += separator + value;
    }
    text += "\n";
  }
  return text;
}

// `text` with every line end replaced by `end`.
std::string withLineEnds(std::string text, const std::string& end) {
  std::string out;
  // Only '\n' is replaced, so the result can hold lone "\r", "\r\r\n" or "\r  \n" ends.
  for (char c : text) {
    if (c == '\n')
      out += end;
    else
      out += c;
  }
  return out;
}

// A Tucson chronology of 1900-1969 (indices x 1000 with sample depths), as
// chronology programs write it, ended by a line of filler.
std::string chronologyFile() {
  std::string text = "CHRON  1 Ridge chronology\n";
  // The decades run from 1900 to 1970. The 1970 line holds only filler, ten values of 9990 with a
  // depth of 0.
  for (int decade = 1900; decade <= 1970; decade += 10) {
    text += "CHRON " + std::to_string(decade);
    for (int slot = 0; slot < 10; ++slot) {
      // The indices lie between 900 and 1099. For decade 1900, slot 0: 1900 % 200 = 100, so the
      // index is 1000.
      const int index = decade < 1970 ? 900 + (decade + slot * 7) % 200 : 9990;
      const std::string i = std::to_string(index), n = decade < 1970 ? " 12" : "  0";
      // Each slot is seven characters: the index right-aligned in four, then a three-character
      // sample depth.
      text += std::string(4 - i.size(), ' ') + i + n;
    }
    text += "\n";
  }
  return text;
}

// The widths of tree `tree` (0 to 5) in 1901..1980, in thousandths of a
// millimetre, as columnFile writes them.
int thousandthsOf(int year, int tree) {
  // The same formula that columnFile uses, so every format below carries identical widths from 600
  // to 1299.
  return 600 + (year * 37 + tree * 101) % 700;
}

std::string padLeft(const std::string& text, std::size_t width) {
  // A text longer than `width` is returned whole, never cut.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Six trees of 1901..1980 in the Heidelberg format as measuring software
// writes it: the first three in blocks of ten (thousandths), the others one
// value a line (hundredths, the widths rounded to them).
std::string heidelbergFile() {
  std::string text;
  for (int j = 0; j < 6; ++j) {
    // T1 to T3 (j 0 to 2) are written in blocks; T4 to T6 are written one value a line.
    const bool block = j < 3;
    text += "HEADER:\nKeyCode=T" + std::to_string(j + 1) +
            "\nDataFormat=Tree\nLength=80\nDateBegin=1901\nDateEnd=1980\nUnit=" +
            (block ? "1/1000 mm" : "1/100 mm") +
            "\nSpecies=PISY\nDATA:" + (block ? "Tree" : "Single") + "\n";
    for (int year = 1901; year <= 1980; ++year) {
      const int w = thousandthsOf(year, j);
      // (w + 5) / 10 rounds to hundredths. Tree index 4 in 1901 has 641 thousandths, which gives
      // 64 hundredths.
      text += padLeft(std::to_string(block ? w : (w + 5) / 10), 6);
      // A block line ends after each year ending in 0, so the first line holds 1901 to 1910. A
      // single-value line ends after every value.
      text += !block || (year - 1900) % 10 == 0 ? "\n" : "";
    }
  }
  return text;
}

// The same six trees in the compact format, ten values of 8 columns a line.
std::string compactFile() {
  std::string text;
  for (int j = 0; j < 6; ++j) {
    std::string header = "80=N 1901=I T" + std::to_string(j + 1);
    // The header is padded with blanks to 69 characters, so the format text that follows starts at
    // column 70.
    header.resize(69, ' ');
    text += header + "-3(10F8.0)~\n";
    for (int year = 1901; year <= 1980; ++year)
      text += padLeft(std::to_string(thousandthsOf(year, j)), 8) +
              ((year - 1900) % 10 == 0 ? "\n" : "");
  }
  return text;
}

// The same six trees in TRiDaS, with the namespace prefix, in micrometres.
std::string tridasFile() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tridas:tridas "
      "xmlns:tridas=\"http://www.tridas.org/1.2.2\">\n<tridas:project><tridas:title>P"
      "</tridas:title>\n<tridas:object><tridas:title>Ridge</tridas:title>\n";
  // Each tree is one element, sample, radius and measurement series, with first year 1901. Each
  // value is in micrometres, which equals thousandthsOf, so the numbers match the other formats.
  for (int j = 0; j < 6; ++j) {
    text += "<tridas:element><tridas:title>T" + std::to_string(j + 1) +
            "</tridas:title><tridas:sample><tridas:title>A</tridas:title><tridas:radius>"
            "<tridas:title>1</tridas:title>\n<tridas:measurementSeries><tridas:title>1"
            "</tridas:title><tridas:interpretation><tridas:firstYear suffix=\"AD\">1901"
            "</tridas:firstYear></tridas:interpretation>\n<tridas:values><tridas:variable "
            "normalTridas=\"Ring width\"/><tridas:unit normalTridas=\"Micrometres\"/>\n";
    for (int year = 1901; year <= 1980; ++year)
      text += "<tridas:value value=\"" + std::to_string(thousandthsOf(year, j)) + "\"/>\n";
    text +=
        "</tridas:values></tridas:measurementSeries></tridas:radius></tridas:sample>"
        "</tridas:element>\n";
  }
  return text + "</tridas:object></tridas:project></tridas:tridas>\n";
}

// Pads the label to 29 characters, then right-aligns four six-character fields: count, first year,
// last year and years. summary(6, 1901, 1980) ends with "     6  1901  1980    80".
std::string summary(int nser, int first, int last) {
  std::string line = " Total series read in:";
  line.resize(29, ' ');
  auto field = [](int v) {
    std::string f = std::to_string(v);
    return std::string(6 - f.size(), ' ') + f;
  };
  return line + field(nser) + field(first) + field(last) + field(last - first + 1);
}

TEST(MessyData, EveryCaseReadsRightOrSaysWhatIsWrong) {
  // Each case holds, in order: a name, a function that fills the scratch folder, pairs of question
  // text and answer, the expected exit status, texts the console must contain, and an extra check
  // or nullptr.
  const std::vector<PreparedRun> cases = {
      {"1. a sentinel between the values of a column",
       [](const Scratch& d) {
         // NA is given as the padding text, so B's NA in 1902 counts as a missing value and stops
         // the run with status 1. The 3 columns are YEAR, A and B.
         d.write("cols.txt", "YEAR A B\n1901 1.0 2.0\n1902 1.1 NA\n1903 1.2 2.2\n");
         d.write("list.lst", "cols.txt\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "3"},
        {"pad the records", "NA"}},
       1,
       {" Series B        has   1 missing (negative) values in 1902"},
       [](const Scratch& d, const RunResult&) { EXPECT_FALSE(d.exists("cols_crns_col.txt")); }},
      {"1. a row with more cells than columns",
       [](const Scratch& d) {
         d.write("cols.txt", "YEAR A B\n1901 1.0 2.0\n1902 1.1 2.1 3.1\n");
         d.write("list.lst", "cols.txt\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "3"},
        {"pad the records", "*"}},
       1,
       {" Error reading the columns: a row of 4 cells in a file of 3 columns,",
        "line 3 of cols.txt", " Data set skipped", " No data set was processed"},
       [](const Scratch& d, const RunResult&) { EXPECT_FALSE(d.exists("cols_crns_col.txt")); }},
      {"2. decimal commas in a semicolon file",
       [](const Scratch& d) {
         // Seven columns: YEAR and six trees, separated by ';', with ',' as the decimal mark.
         d.write("cols.txt", columnFile(6, ";", ','));
         d.write("list.lst", "cols.txt\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "7"},
        {"pad the records", "*"},
        {"Power transform data?", "F"}},
       0,
       {summary(6, 1901, 1980)},
       [](const Scratch& d, const RunResult&) {
         // 1901, tree 1: 600 + (1901 * 37) % 700 thousandths = 0.937 mm.
         EXPECT_NE(d.read("cols_STD_RAW_Data.txt").find("\nT1      1901   937"), std::string::npos);
       }},
      {"3. 999 inside a line of a Tucson file",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // SYN0001's 1910 line gets 999 with more values after it on the same line. It must be
         // read as a width, and no warning may appear.
         edit(d, "site.rwl", "SYN0001 1910  1184  1406", "SYN0001 1910  1184   999");
         d.write("list.lst", "site.rwl\n");
       },
       {{"Power transform data?", "F"}},
       0,
       {summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains(" WARNING: line"));
         // 0.999 mm is written back as 1000 thousandths, never as the marker.
         EXPECT_NE(d.read("site_STD_RAW_Data.txt").find("SYN0001 1910  1184  1000   695"),
                   std::string::npos);
       }},
      {"4. the last series without its end marker",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         std::string text = d.read("site.rwl");
         // rfind finds the last " -9999", the end marker of SYN0006. Erasing its six characters
         // leaves that series running to the end of the file. The run still finishes, with a
         // warning.
         text.erase(text.rfind(" -9999"), 6);
         d.write("site.rwl", text);
         d.write("list.lst", "site.rwl\n");
       },
       {},
       0,
       {"WARNING: series SYN0006 in site.rwl has no end marker;",
        "its values are read as thousandths of a millimetre, like the other series of the file.",
        summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult&) { EXPECT_TRUE(d.exists("site_crns_col.txt")); }},
      {"5. a damaged line inside a series",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // Tabs take the place of the blanks around SYN0002's 1910 line, so the line no longer
         // fits the fixed columns. Its ten years become missing and the run stops with status 1.
         edit(d, "site.rwl", "SYN0002 1910 ", "SYN0002\t1910\t");
         d.write("list.lst", "site.rwl\n");
       },
       {},
       1,
       {"WARNING: line 12 of site.rwl: cannot be read as data inside series SYN0002; its years are "
        "missing.",
        " Series SYN0002  has  10 missing (negative) values in 1910 to 1919"},
       nullptr},
      {"6. two series of one name",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         std::string text = d.read("site.rwl");
         // The replacement has the same length and no longer matches. Searching again from `at`
         // therefore moves on to the next line of SYN0003, until every line is renamed.
         for (auto at = text.find("SYN0003 "); at != std::string::npos;
              at = text.find("SYN0003 ", at))
           text.replace(at, 8, "SYN0001 ");
         d.write("site.rwl", text);
         d.write("list.lst", "site.rwl\n");
       },
       {},
       0,
       {"WARNING: site.rwl: series 1 and 3 are both named SYN0001; they are kept apart.",
        summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult&) {
         EXPECT_NE(
             d.read("site" + kLog)
                 .find(" WARNING: site.rwl: series 1 and 3 are both named SYN0001; they are kept "
                       "apart."),
             std::string::npos);
       }},
      {"7. ring widths read as chronologies, then the next data set",
       [](const Scratch& d) {
         // The answers to the format menu are used one per data set. a.rwl is read as chronologies
         // ("2") and skipped; b.rwl takes the RETURN default, 1, and is processed.
         sixTrees(d, "a.rwl");
         sixTrees(d, "b.rwl");
         d.write("list.lst", "a.rwl\nb.rwl\n");
       },
       {{"or [Q]uit", "2"}},
       0,
       {"WARNING: a.rwl does not look like a file of chronologies (Tucson index format): from "
        "line 4 on it holds ring widths (a decade per line); read it as format 1",
        " Data set skipped: a.rwl does not look like a file of chronologies"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("exceeds the limits"));
         EXPECT_FALSE(r.contains("Run the data set through Morvek"));
         EXPECT_FALSE(d.exists("a_crns_col.txt"));
         EXPECT_TRUE(d.exists("b_crns_col.txt"));
       }},
      {"8. pith offsets are echoed",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // Six offsets, one a line, one for each of the six trees. The echo gives the first
         // offsets and their smallest and largest values.
         d.write("site.pth", "   3\n   5\n   1\n   2\n   2\n   9\n");
         d.write("list.lst", "site.rwl\n");
       },
       {{"Opt <8> is default", "-2"},
        {"Use a pith offset file?", "T"},
        {"enter pith offset file name here", "site.pth"},
        {"Enter option number", "1"}},
       0,
       {" Pith offsets read: 6 from site.pth",
        " First offsets: 3 5 1 2 2 9; smallest 1, largest 9"},
       [](const Scratch& d, const RunResult&) {
         EXPECT_NE(d.read("site" + kLog).find(" PITH OFFSETS READ: 6 FROM site.pth"),
                   std::string::npos);
       }},
      {"9. two data files of one stem",
       [](const Scratch& d) {
         // Both names cut at their first dot to the stem "site", so the second data set's files
         // take "site_2". The first years, 1900 and 1800, show that neither table overwrote the
         // other.
         sixTrees(d, "site.a.rwl");
         d.synth(
             "--series 5 --first-year 1800 --spread 0 --min-length 60 --max-length 70 "
             "--seed 9 site.b.rwl");
         d.write("list.lst", "site.a.rwl\nsite.b.rwl\n");
       },
       {},
       0,
       {" NOTE: the output files of this data set start with site_2, as an earlier data set of "
        "this run has the stem site."},
       [](const Scratch& d, const RunResult&) {
         EXPECT_EQ(d.lines("site_crns_col.txt").at(1).substr(0, 6), "  1900");
         EXPECT_EQ(d.lines("site_2_crns_col.txt").at(1).substr(0, 6), "  1800");
         for (const char* name : {"site", "site_2"}) {
           EXPECT_TRUE(d.exists(std::string(name) + kLog)) << name;
           EXPECT_TRUE(d.exists(std::string(name) + "_spectra.txt")) << name;
           EXPECT_TRUE(d.exists(std::string(name) + "_STD_PTR_Data.txt")) << name;
         }
         EXPECT_NE(d.read("site_2" + kLog).find(" NOTE: THE OUTPUT FILES OF THIS DATA SET"),
                   std::string::npos);
       }},
      {"10. a folder with a blank in its name",
       [](const Scratch& d) {
         std::filesystem::create_directory(d / "my data");
         sixTrees(d, "my data/site.rwl");
         // The outputs are written next to the data file, inside the folder with the blank.
         d.write("list.lst", "my data/site.rwl\n");
       },
       {},
       0,
       {summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult&) {
         EXPECT_TRUE(d.exists("my data/site" + kLog));
         EXPECT_TRUE(d.exists("my data/site_crns_col.txt"));
         EXPECT_TRUE(d.exists("my data/site_spectra.txt"));
       }},
      {"11. list lines of 50 characters (read) and of 51 (refused)",
       [](const Scratch& d) {
         // 46 characters and ".rwl" make 50; the 47-character name makes 51.
         sixTrees(d, std::string(46, 'y') + ".rwl");
         sixTrees(d, "b.rwl");
         d.write("list.lst",
                 std::string(47, 'x') + ".rwl\n" + std::string(46, 'y') + ".rwl\nb.rwl\n");
       },
       {},
       0,
       {" Data set number   1 skipped: its name is longer than 50 characters (51):",
        " Data set number   2 being processed: " + std::string(46, 'y') + ".rwl",
        " Data set number   3 being processed: b.rwl"},
       [](const Scratch& d, const RunResult&) {
         EXPECT_FALSE(d.exists(std::string(47, 'x') + kLog));
         // The too-long name is skipped, not shortened. No log exists under its whole stem, nor
         // under a stem cut to 46 characters so that the name would fit 50.
         EXPECT_FALSE(d.exists(std::string(46, 'x') + kLog));
         EXPECT_TRUE(d.exists(std::string(46, 'y') + "_crns_col.txt"));
         EXPECT_TRUE(d.exists("b_crns_col.txt"));
       }},
      {"12. a redo read through every check of the first read",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         d.write("list.lst", "site.rwl\n");
       },
       {{"Want to try a different curve fit option?", "y"}, {"or [Q]uit", ""}, {"or [Q]uit", "2"}},
       1,
       {" Data set skipped: site.rwl does not look like a file of chronologies"},
       [](const Scratch& d, const RunResult& r) {
         // The summary and the missing-data line are printed only by the first read, since the
         // redo stops before them.
         EXPECT_EQ(r.count(summary(6, 1900, 1969)), 1);
         EXPECT_EQ(r.count("No missing data flags (negative numbers) encountered."), 1);
         EXPECT_FALSE(d.exists("site_crns_col.txt"));  // nothing written from a failed re-read
       }},
      {"13. series that leave years uncovered",
       [](const Scratch& d) {
         d.write("gap.rwl",
                 "EARLY   1990   100   110   120   130   140   999\n"
                 "LATE    2000   100   110   999\n");
         d.write("list.lst", "gap.rwl\n");
       },
       {},
       1,
       {" Data set skipped: no series covers the years 1995 to 1999 of gap.rwl; series ending "
        "before them: EARLY; series starting after them: LATE."},
       nullptr},
      {"14. the regional menu says what it accepts",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         d.write("list.lst", "site.rwl\n");
       },
       {{"Opt <8> is default", "-2"},
        {"Different RCS detrending?", "T"},
        {"Opt <8> is default", "-2"},
        {"enter  option  (x to start over)", "-4"},
        {"(e.g. -30 for 30 percent)", "-30"}},
       0,
       {"  -4:  robust lowess smoother         window in percent of the curve length",
        "  -3:  median smoothing               odd window length of 3 or more",
        " as a percentage of the regional curve length:", " a negative integer from -1 to -100"},
       [](const Scratch& d, const RunResult& r) {
         // The menu shown must list its options with their accepted values, with no placeholder
         // text.
         EXPECT_FALSE(r.contains("<Not Yet>"));
         EXPECT_TRUE(d.exists("site_crns_col.txt"));
       }},
      {"15. a damaged first line of a series: a warning in the console and the log, a gap",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // A letter O in place of the zero leaves one value of SYN0002's 1900 line unreadable.
         // Only that year is missing, which stops the run with status 1.
         edit(d, "site.rwl", "SYN0002 1900  1449", "SYN0002 1900  14O9");
         d.write("list.lst", "site.rwl\n");
       },
       {},
       1,
       {"WARNING: line 11 of site.rwl: cannot read 1 value(s) of series SYN0002; year(s) 1900 are "
        "missing.",
        " Series SYN0002  has   1 missing (negative) values in 1900"},
       [](const Scratch& d, const RunResult&) {
         const std::string log = d.read("site" + kLog);
         EXPECT_NE(log.find(" WARNING: line 11 of site.rwl: cannot read 1 value(s) of series "
                            "SYN0002"),
                   std::string::npos);
         // The damaged line must not be taken as a title line of the file.
         EXPECT_EQ(log.find(" DATA TITLE: SYN0002"), std::string::npos);
       }},
      {"16. old Macintosh and doubled Windows line ends, a byte-order mark, in data and list",
       [](const Scratch& d) {
         sixTrees(d, "mac.rwl");
         // mac.rwl gets lone "\r" line ends; win.rwl gets a byte-order mark and "\r\r\n" ends.
         d.write("mac.rwl", withLineEnds(d.read("mac.rwl"), "\r"));
         sixTrees(d, "win.rwl");
         d.write("win.rwl", "\xEF\xBB\xBF" + withLineEnds(d.read("win.rwl"), "\r\r\n"));
         d.write("list.lst",
                 "\xEF\xBB\xBF"
                 "mac.rwl\r\n# the second site\r\n\twin.rwl \t\r\n");
       },
       {},
       0,
       {" NOTE: line 2 of list.lst is a comment; it is passed over.",
        " Data set number   2 being processed: win.rwl"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_EQ(r.count(summary(6, 1900, 1969)), 2);
         EXPECT_FALSE(r.contains(" WARNING: line"));
         for (const char* stem : {"mac", "win"}) {
           const std::string table = d.read(std::string(stem) + "_crns_col.txt");
           // No '\r' of the input may reach a table or a log.
           EXPECT_EQ(table.find('\r'), std::string::npos) << stem;
           EXPECT_EQ(d.lines(std::string(stem) + "_crns_col.txt").at(1).substr(0, 6), "  1900");
           EXPECT_EQ(d.read(std::string(stem) + kLog).find('\r'), std::string::npos) << stem;
         }
       }},
      {"17. a list saved as UTF-16 is read as UTF-16",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // The length, 22, keeps the embedded NUL bytes, which a plain C string would end at. That
         // is 2 bytes of mark, 16 for the eight characters of the name and 4 for the line end.
         d.write("list.lst", std::string("\xFF\xFEs\0i\0t\0e\0.\0r\0w\0l\0\r\0\n\0", 22));
       },
       {},
       0,
       {" NOTE: the list file list.lst is saved as UTF-16; it is read as such.",
        " Data set number   1 being processed: site.rwl", " Normal termination of program"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("control characters"));
         EXPECT_TRUE(d.exists("site_crns_col.txt"));
       }},
      {"17. a UTF-16 list that cannot be decoded is refused once",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // A lone half of a surrogate pair.
         d.write("list.lst", std::string("\xFF\xFEs\0i\0\x00\xD8t\0e\0\n\0", 14));
       },
       {},
       1,
       {" The list file list.lst is saved as UTF-16 but cannot be read as such:",
        " No data set was processed: this run has no results."},
       [](const Scratch& d, const RunResult& r) {
         // The refusal is printed once, not repeated for each line or each attempt.
         EXPECT_EQ(r.count("cannot be read as such:"), 1);
         EXPECT_FALSE(r.contains("control characters"));
         EXPECT_FALSE(r.contains("Normal termination"));
         EXPECT_FALSE(d.exists("site_crns_col.txt"));
       }},
      {"18. a data file that is a folder, named by its list line",
       [](const Scratch& d) {
         std::filesystem::create_directory(d / "site.rwl");
         d.write("list.lst", "\nsite.rwl\n");
       },
       {},
       1,
       {" NOTE: line 1 of list.lst is empty; it is passed over.",
        " WTF! Error opening data file: site.rwl",
        " \"site.rwl\" (line 2 of list.lst) is a folder."},
       nullptr},
      {"19. an aligned column file with empty cells: nothing shifts to the next tree",
       [](const Scratch& d) {
         std::string text = "YEAR      T1      T2      T3\n";
         for (int year = 1901; year <= 1980; ++year) {
           // Hundredths are written as "d.dd", right-aligned in eight columns. For T1 in 1901, 100
           // + 1901 % 37 = 114, written "1.14".
           auto cell = [](int v) {
             const std::string f =
                 std::to_string(v / 100) + "." + std::to_string(100 + v % 100).substr(1);
             return std::string(8 - f.size(), ' ') + f;
           };
           text += std::to_string(year) + cell(100 + year % 37) +
                   (year < 1911 ? std::string(8, ' ') : cell(200 + year % 41)) +
                   cell(300 + year % 43) + "\n";
         }
         d.write("cols.txt", text);
         d.write("list.lst", "cols.txt\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "4"},
        {"pad the records", "*"},
        {"Power transform data?", "F"}},
       0,
       {summary(3, 1901, 1980)},
       [](const Scratch& d, const RunResult&) {
         const std::string data = d.read("cols_STD_RAW_Data.txt");
         // T2 starts in 1911 with 200 + 1911 % 41 hundredths; T3 keeps 1901.
         EXPECT_NE(data.find("\nT2      1911  2250"), std::string::npos) << data.substr(0, 400);
         // 1901 % 43 = 9, so T3 reads 3.09 mm, written as 3090 thousandths.
         EXPECT_NE(data.find("\nT3      1901  3090"), std::string::npos);
       }},
      {"20. numeric identifiers in a single-column file",
       [](const Scratch& d) {
         std::string text;
         for (int tree = 0; tree < 4; ++tree) {
           // Each tree is an all-digit identifier line, its first year, then 70 values one a line.
           text += std::to_string(641114 + tree) + "\n1900\n";
           for (int t = 0; t < 70; ++t)
             text += "0." + std::to_string(300 + (t * 37 + tree * 11) % 600) + "\n";
         }
         d.write("single.txt", text);
         d.write("list.lst", "single.txt\n");
       },
       {{"or [Q]uit", "3"}, {"enter a zer[0] for none", "0"}, {"Power transform data?", "F"}},
       0,
       {summary(4, 1900, 1969)},
       [](const Scratch& d, const RunResult&) {
         // The fourth tree, 641117, in 1900: (0 + 33) % 600 = 33, so the value is 0.333, written
         // 333.
         EXPECT_NE(d.read("single_STD_RAW_Data.txt").find("\n641117  1900   333"),
                   std::string::npos);
       }},
      {"21. free-format Tucson lines and a chronology named as ring widths: skipped, batch goes on",
       [](const Scratch& d) {
         // free.rwl separates its values by single blanks instead of the fixed fields. ridge.crn
         // is a chronology read at the default ring-width format.
         d.write("free.rwl", "SeriesA  1   10 30 50 70 999\nSeriesB  1   20 40 60 999\n");
         d.write("ridge.crn", chronologyFile());
         sixTrees(d, "site.rwl");
         // Both are skipped, and site.rwl, the third line, is still processed with status 0.
         d.write("list.lst", "free.rwl\nridge.crn\nsite.rwl\n");
       },
       {},
       0,
       {" Data set skipped: free.rwl does not look like a file of ring widths: line 1 looks like "
        "data, but value 1 (columns 13-18) reads \" 10 30\": numbers written free form",
        " Data set skipped: ridge.crn does not look like a file of ring widths: from line 2 on it "
        "holds chronologies (indices with sample depths); read it as format 2",
        summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("exceeds the limits"));
         EXPECT_TRUE(d.exists("site_crns_col.txt"));
         EXPECT_FALSE(d.exists("ridge_crns_col.txt"));
       }},
      {"22. an end marker after ten values, and a names row of numbers",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // SYN0001 ends with ten values on its last line and its marker in
         // columns 73-78 after them.
         edit(d, "site.rwl", "1046 -9999\nSYN0002", "1046  1000 -9999\nSYN0002");
         // The first line of cols.txt is already a row of data, so the row read as names gets a
         // warning.
         d.write("cols.txt", "1901 1.0 2.0\n" + columnFile(2, " ", '.').substr(9));
         d.write("list.lst", "site.rwl\ncols.txt\n");
       },
       {{"or [Q]uit", "1"},
        {"Power transform data?", "F"},
        {"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "3"},
        {"pad the records", "*"}},
       0,
       {summary(6, 1900, 1969),
        "WARNING: line 1 of cols.txt, read as the names of the columns, looks like a row of data "
        "(1901 1.0 2.0);",
        "the file seems to have no row of names"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("has no end marker"));
         // Widths in thousandths, as the marker says, and the year after the
         // old marker a ring.
         EXPECT_NE(
             d.read("site_STD_RAW_Data.txt").find("  1046  1000  stdraw\nSYN0001 1970 -9999\n"),
             std::string::npos);
       }},
      {"23. one data set of two skipped: a closing summary on the console and in the run log",
       [](const Scratch& d) {
         // An empty data file, an empty list line and a good file. One of the two data sets is
         // processed and the run ends with status 0.
         d.write("bad.rwl", "");
         sixTrees(d, "site.rwl");
         d.write("list.lst", "bad.rwl\n\nsite.rwl\n");
       },
       {},
       0,
       {" Data sets processed: 1 of 2; skipped:",
        "   line 1 of list.lst: bad.rwl: no series could be read from bad.rwl",
        " The run log list_runlog.txt lists what became of every line.",
        " Normal termination of program"},
       [](const Scratch& d, const RunResult&) {
         // The run log must match line for line: a header, one entry per list line, the closing
         // summary and how the run ended.
         EXPECT_EQ(
             d.lines("list_runlog.txt"),
             (std::vector<std::string>{
                 "Sylvanex run log of the list file list.lst",
                 "line 1 of list.lst: bad.rwl: skipped: no series could be read from bad.rwl",
                 "line 2 of list.lst is empty; it is passed over.",
                 "line 3 of list.lst: site.rwl: processed", "Data sets processed: 1 of 2; skipped:",
                 "  line 1 of list.lst: bad.rwl: no series could be read from bad.rwl",
                 "Run ended: the end of the list file (exit status 0)."}));
         EXPECT_TRUE(d.exists("STD_Crns.txt"));
       }},
      {"24. a run stopped at its first list line leaves the earlier run's results as they were",
       [](const Scratch& d) {
         // The results of an earlier run are put in place first, to see whether the stopped run
         // touches them.
         for (const char* name : kRunWideFiles)
           d.write(name, std::string(name) + " of the earlier run\n");
         d.write("gone" + kLog, "the earlier run's log of gone.rwl\n");
         d.write("list.lst", "gone.rwl\n");
       },
       {},
       1,
       {" WTF! Error opening data file: gone.rwl",
        " \"gone.rwl\" (line 1 of list.lst) does not exist."},
       [](const Scratch& d, const RunResult&) {
         for (const char* name : kRunWideFiles) {
           // The stopped run leaves each earlier file byte for byte, and no ".part" file behind.
           EXPECT_EQ(d.read(name), std::string(name) + " of the earlier run\n");
           EXPECT_FALSE(d.exists(std::string(name) + ".part"));
         }
         EXPECT_EQ(d.read("gone" + kLog), "the earlier run's log of gone.rwl\n");
         const std::string log = d.read("list_runlog.txt");
         // The run log still records the line where the run stopped, and its exit status.
         EXPECT_NE(log.find("line 1 of list.lst: gone.rwl: the run stopped here."),
                   std::string::npos);
         EXPECT_NE(log.find("Run ended: stopped (exit status 1)."), std::string::npos);
       }},
      {"25. a data file named beyond ASCII: block identifiers cut at a character, in ASCII",
       [](const Scratch& d) {
         // The stem holds characters beyond ASCII, so the identifiers of the run-wide files must
         // be cut to ASCII.
         sixTrees(d,
                  "B\xC3\xA4rental S\xC3\xBC"
                  "d.rwl");
         d.write("list.lst",
                 "B\xC3\xA4rental S\xC3\xBC"
                 "d.rwl\n");
       },
       {},
       0,
       {" Data set number   1 being processed: B\xC3\xA4rental S\xC3\xBC"
        "d.rwl"},
       [](const Scratch& d, const RunResult&) {
         EXPECT_TRUE(
             d.exists("B\xC3\xA4rental S\xC3\xBC"
                      "d_crns_col.txt"));
         for (const char* name : kRunWideFiles) {
           const auto lines = d.lines(name);
           ASSERT_GT(lines.size(), 3u) << name;
           // After the three title lines: "Barent", the year in columns 7-10.
           for (std::size_t k = 3; k < lines.size(); ++k) {
             EXPECT_EQ(lines[k].substr(0, 6), "Barent") << name;
             EXPECT_EQ(lines[k].size(), 88u) << name;
             EXPECT_EQ(lines[k].substr(6, 3), k == 3 ? "190" : "19" + std::to_string(k - 3));
           }
         }
       }},
      {"26. Tucson lines one column to the left: read at their years, one warning",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         // "SYN0001 1900  1184" becomes "SYN00011900  1184": every field a
         // column to the left, the identifier run into the year.
         std::string text;
         for (const std::string& line : d.lines("site.rwl"))
           text += (line.size() > 8 && line[7] == ' ' ? line.substr(0, 7) + line.substr(8) : line) +
                   "\n";
         d.write("site.rwl", text);
         d.write("list.lst", "site.rwl\n");
       },
       {{"Power transform data?", "F"}},
       0,
       {"WARNING: site.rwl: series SYN0001, SYN0002, SYN0003, SYN0004, SYN0005, SYN0006 are "
        "written one column to the left of the Tucson layout",
        summary(6, 1900, 1969)},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("was expected"));
         // The first value of SYN0001 at 1900, as in the file.
         const std::string data = d.read("site_STD_RAW_Data.txt");
         // The years must stay as written, with no shift of a decade or an extra column read into
         // the year.
         EXPECT_NE(data.find("\nSYN0001 1900"), std::string::npos) << data.substr(0, 300);
         EXPECT_EQ(d.lines("site_crns_col.txt").at(1).substr(0, 6), "  1900");
       }},
      {"27. every series of a Tucson file on one line: refused naming the line and its count",
       [](const Scratch& d) {
         std::string text;
         for (const char* id : {"LONG01  ", "LONG02  "}) {
           text += std::string(id) + "1901";
           // Each line is an identifier, 1901 and 98 values, then -9999. That makes 99 numbers
           // after the year, the count the refusal names.
           for (int k = 0; k < 98; ++k) text += "  " + std::to_string(1000 + k);
           text += " -9999\n";
         }
         d.write("one.rwl", text);
         d.write("list.lst", "one.rwl\n");
       },
       {},
       1,
       {" WARNING: one.rwl does not look like a file of ring widths: line 1 holds 99 values after "
        "its year, where a Tucson line holds one decade",
        " No data set was processed"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("no end marker"));
         EXPECT_FALSE(d.exists("one_crns_col.txt"));
       }},
      {"28. a names row counted as a header line: the row read as names is named",
       [](const Scratch& d) {
         // Only the oldest trees reach back to 1901: empty and NA cells there.
         std::string text = columnFile(6, ";", ',');
         const auto first = text.find("\n1901;") + 1;
         const auto end = text.find('\n', first);
         std::string row = text.substr(first, end - first);
         std::vector<std::string> cells;
         // Splits the 1901 row at ';'. When no ';' remains, npos as the length takes the rest of
         // the row.
         for (std::size_t at = 0, next; at != std::string::npos; at = next) {
           next = row.find(';', at);
           cells.push_back(row.substr(at, next == std::string::npos ? next : next - at));
           if (next != std::string::npos) ++next;
         }
         // The 1901 row keeps its year and the first two trees, then one empty cell and three NA
         // cells.
         row = cells[0] + ";" + cells[1] + ";" + cells[2] + ";;NA;NA;NA";
         text.replace(first, end - first, row);
         d.write("cols.txt", text);
         d.write("list.lst", "cols.txt\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "1"},
        {"total number of columns", "7"},
        {"pad the records", "NA"},
        {"Power transform data?", "F"}},
       0,
       {"WARNING: line 2 of cols.txt, read as the names of the columns, looks like a row of data "
        "(1901 0,937 1,038 \"\" ...);",
        "the number of header lines to skip is likely one too many: skip one line fewer, or this "
        "row's year and values are lost."},
       [](const Scratch& d, const RunResult&) {
         EXPECT_NE(d.read("cols" + kLog).find(" WARNING: line 2 of cols.txt, read as the names"),
                   std::string::npos);
       }},
      {"29. a spreadsheet's micrometres with thousands separators: one reading, said once",
       [](const Scratch& d) {
         // Widths of 600 to 2,199 micrometres; those of 1,000 and more written
         // "1,234" in double quotes, as a spreadsheet exports them.
         std::string text = "YEAR,T1,T2,T3,T4,T5,T6\n";
         for (int year = 1901; year <= 1980; ++year) {
           text += std::to_string(year);
           for (int j = 0; j < 6; ++j) {
             // The widths lie between 600 and 2199 micrometres. Those of 1000 and more are written
             // as "1,234" inside double quotes.
             const int um = 600 + (year * 37 + j * 101) % 1600;
             text += um < 1000 ? "," + std::to_string(um)
                               : ",\"" + std::to_string(um / 1000) + "," +
                                     std::to_string(1000 + um % 1000).substr(1) + "\"";
           }
           text += "\n";
         }
         d.write("um.csv", text);
         d.write("list.lst", "um.csv\n");
       },
       {{"or [Q]uit", "4"},
        {"enter a zer[0] for none", "0"},
        {"total number of columns", "7"},
        {"pad the records", "*"}},
       0,
       {"WARNING: um.csv: values written with a comma, such as \"2,199\"",
        "are read with a thousands separator (2199), like the file's other values (602 to 999); no "
        "comma of the file is a decimal comma.",
        summary(6, 1901, 1980)},
       [](const Scratch& d, const RunResult&) {
         EXPECT_TRUE(d.exists("um_crns_col.txt"));
         EXPECT_NE(d.read("um" + kLog).find(" WARNING: um.csv: values written with a comma"),
                   std::string::npos);
       }},
      {"30. Heidelberg, compact and TRiDaS files at their answers of the menu",
       [](const Scratch& d) {
         d.write("ridge.fh", heidelbergFile());
         d.write("ridge.cmp", compactFile());
         d.write("ridge.xml", tridasFile());
         d.write("list.lst", "ridge.fh\nridge.cmp\nridge.xml\n");
       },
       {{"or [Q]uit", "5"}, {"Power transform data?", "F"}, {"or [Q]uit", "6"}, {"or [Q]uit", "7"}},
       0,
       {" Heidelberg (.fh)          [5]", " Compact (DPL)             [6]",
        " TRiDaS (XML)              [7]", " Enter a value [0-7], <RET> for [1], or [Q]uit"},
       [](const Scratch& d, const RunResult& r) {
         // Each format must give the same six trees and years, with no warning.
         EXPECT_EQ(r.count(summary(6, 1901, 1980)), 3);
         EXPECT_FALSE(r.contains("\n WARNING:"));
         // T1 in 1901: 600 + (1901 * 37) % 700 thousandths, 0.937 mm, in all three.
         for (const char* stem : {"ridge", "ridge_2", "ridge_3"})
           EXPECT_NE(d.read(std::string(stem) + "_STD_RAW_Data.txt").find("\nT1      1901   937"),
                     std::string::npos)
               << stem;
         // The fifth tree, one value a line in hundredths: 0.60 mm for 604 thousandths.
         EXPECT_NE(d.read("ridge_STD_RAW_Data.txt")
                       .find("\nT5      1901" +
                             padLeft(std::to_string(10 * ((thousandthsOf(1901, 4) + 5) / 10)), 6)),
                   std::string::npos);
       }},
      {"31. a Heidelberg file read as Tucson is refused, naming its format and answer",
       [](const Scratch& d) {
         d.write("ridge.fh", heidelbergFile());
         d.write("ridge.xml", tridasFile());
         d.write("list.lst", "ridge.fh\nridge.xml\n");
       },
       {{"or [Q]uit", ""}, {"or [Q]uit", "3"}},
       1,
       {" WARNING: ridge.fh is a Heidelberg file (its \"HEADER:\" lines), not one of Tucson "
        "ring widths: choose 5, Heidelberg, at the input format menu.",
        " WARNING: ridge.xml is a TRiDaS file (its <tridas> element), not one of single column: "
        "choose 7, TRiDaS, at the input format menu.",
        " No data set was processed"},
       [](const Scratch& d, const RunResult& r) {
         EXPECT_FALSE(r.contains("missing values"));
         EXPECT_FALSE(r.contains("header lines to skip"));  // refused before any question
         EXPECT_FALSE(d.exists("ridge_crns_col.txt"));
       }},
      {"32. a TRiDaS file named at the list question is run as a list of that one file",
       // (The file named at the question is list.lst.)
       [](const Scratch& d) { d.write("list.lst", tridasFile()); },
       {{"or [Q]uit", "7"}},
       0,
       {" list.lst is a data file (TRiDaS), not a list of data files:",
        " it is run as a list that names this one file; choose 7, TRiDaS, at the input format "
        "menu.",
        summary(6, 1901, 1980)},
       [](const Scratch& d, const RunResult&) { EXPECT_TRUE(d.exists("list_crns_col.txt")); }},
      {"33. lines ended by a return, blanks and a line feed: the line numbers stay right",
       [](const Scratch& d) {
         sixTrees(d, "site.rwl");
         edit(d, "site.rwl", "SYN0002 1910 ", "SYN0002\t1910\t");
         d.write("site.rwl", withLineEnds(d.read("site.rwl"), "\r  \n"));
         d.write("list.lst", "site.rwl\r \n");
       },
       {},
       1,
       {"WARNING: line 12 of site.rwl: cannot be read as data inside series SYN0002; its years "
        "are missing.",
        " Series SYN0002  has  10 missing (negative) values in 1910 to 1919"},
       [](const Scratch& d, const RunResult& r) {
         // The list line "site.rwl\r " must not be taken for an empty line.
         EXPECT_FALSE(r.contains("is empty; it is passed over"));
         EXPECT_EQ(d.read("site" + kLog).find('\r'), std::string::npos);
       }},
  };
  for (const PreparedRun& c : cases) {
    // SCOPED_TRACE adds the case name to every failure raised inside runPrepared. Each case gets a
    // fresh scratch folder, so no case sees another's files.
    SCOPED_TRACE(c.name);
    Scratch dir;
    runPrepared(c, dir);
  }
}

}  // namespace
}  // namespace sylvanex::e2e
