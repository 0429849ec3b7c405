/*
 * Interactive help on the input formats, plus a pager over the data file. dathlp loops on a menu.
 * Digits 1 to 7 print an example file, built in memory from the constant example widths and
 * indices through trrwWriteMeasurements, trrwWriteChronology or stream formatting, then wait for
 * Return. 0 or a blank leaves, and any other character calls snoop. snoop shows the open data
 * stream five lines at a time and can run to the end and show the last five lines. It rewinds the
 * stream whenever it leaves, so whatever reads the stream next starts at its beginning.
 */
#include "input/dathlp.h"

#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixedfmt.h"
#include "common/text.h"
#include "input/textlines.h"
#include "input/tucson.h"

namespace sylvanex {

namespace {

// Widths and indices of the example screens (two short series of one site).
constexpr std::array<float, 22> kExampleA = {
    1.120f, 0.980f, 1.310f, 1.460f, 1.200f, 1.090f, 1.540f, 1.710f, 1.330f, 1.600f, 1.280f,
    1.490f, 1.370f, 1.220f, 1.180f, 1.500f, 1.410f, 1.320f, 1.090f, 1.270f, 1.010f, 1.190f};
// The second example series, shorter than kExampleA: 14 widths against 22.
constexpr std::array<float, 14> kExampleB = {0.840f, 0.910f, 0.770f, 0.860f, 0.950f,
                                             0.730f, 0.880f, 0.810f, 0.790f, 0.920f,
                                             0.700f, 0.830f, 0.760f, 0.890f};
// Raw and standard index values for the chronology example, 18 years from 1981, each year with its
// sample depth in kIndexDepth.
constexpr std::array<float, 18> kIndexRaw = {0.912f, 1.034f, 1.187f, 0.856f, 0.978f, 1.102f,
                                             1.245f, 0.931f, 0.874f, 1.018f, 1.093f, 0.962f,
                                             0.887f, 1.136f, 1.051f, 0.944f, 0.998f, 1.076f};
constexpr std::array<float, 18> kIndexStd = {0.935f, 1.021f, 1.142f, 0.889f, 0.990f, 1.077f,
                                             1.183f, 0.952f, 0.903f, 1.011f, 1.066f, 0.973f,
                                             0.914f, 1.098f, 1.032f, 0.961f, 1.004f, 1.049f};
constexpr std::array<int, 18> kIndexDepth = {2,  3,  5,  6,  8,  9,  9,  10, 11,
                                             12, 12, 12, 12, 11, 11, 10, 9,  7};

// The heading of an example screen.
void heading(Console& con, std::string_view title) {
  con.put();
  con.say(title);
  con.put();
}

// Prints every line of `text` with the console's blank column, without trailing blanks.
void sayLines(Console& con, const std::string& text) {
  // Splits on '\n'; trimRight drops trailing blanks before each line is said.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) con.say(trimRight(line));
}

void ringWidthExample(Console& con) {
  heading(con, "rrw - decade format");
  std::ostringstream file;
  // Two series of one site, from 1883 with 22 widths and from 1891 with 14.
  trrwWriteMeasurements(file, "MTH01A", 1883, kExampleA, "");
  trrwWriteMeasurements(file, "MTH02B", 1891, kExampleB, "");
  sayLines(con, file.str());
  con.say("und so veite, und so veite, ... ");
}

void chronologyExample(Console& con) {
  heading(con, "chronology - index format");
  std::ostringstream file;
  // Each of the two chronologies is preceded by three header lines.
  for (const char* tag : {"raw", "std"}) {
    const std::array<const char*, 3> missing = {"1st itrdb line missing", "2nd itrdb line missing",
                                                "3rd itrdb line missing"};
    for (std::size_t k = 0; k < 3; ++k) {
      std::string line = missing[k];
      // Each header line repeats its text after padTo(line, 59); the second and third also get the
      // tag after padTo(line, 83).
      padTo(line, 59);
      line += missing[k];
      if (k > 0) {
        padTo(line, 83);
        line += tag;
      }
      file << line << '\n';
    }
    const auto& values = std::string_view(tag) == "raw" ? kIndexRaw : kIndexStd;
    trrwWriteChronology(file, "MTH", 1981, values, kIndexDepth, tag);
  }
  sayLines(con, file.str());
}

void singleColumnExample(Console& con) {
  heading(con, "Single Column");
  std::ostringstream file;
  const std::array<const char*, 3> ids = {"MTH01A", "MTH02B", "MTH03A"};
  const std::array<int, 3> firsts = {1883, 1891, 1902};
  for (std::size_t s = 0; s < 3; ++s) {
    file << ids[s] << '\n' << firsts[s] << '\n';
    // Series s holds 4 + s widths taken from kExampleA at 3 * s: indices 0-3, 3-7 and 6-11.
    const std::size_t count = 4 + s;
    for (std::size_t k = 0; k < count; ++k) file << fmtF(kExampleA[k + 3 * s], 5, 3) << '\n';
  }
  sayLines(con, file.str());
}

// One year column and five series columns; `pad` fills the cells without a value.
std::string multiColumnTable(const std::string& pad) {
  const std::array<const char*, 5> ids = {"MTH01A", "MTH01B", "MTH02A", "MTH02B", "MTH03A"};
  const std::array<int, 5> firsts = {1883, 1885, 1884, 1887, 1886};
  // Every cell, the heading included, goes through fmtText(..., 9).
  std::string out = fmtText("YEAR", 9);
  for (const char* id : ids) out += fmtText(id, 9);
  out += '\n';
  for (int year = 1883; year <= 1892; ++year) {
    std::string line = fmtText(std::to_string(year), 9);
    for (std::size_t s = 0; s < 5; ++s) {
      // Even columns run seven years and odd ones six, MTH01A 1883-1889 and MTH01B 1885-1890; each
      // column reads kExampleA from index s onward.
      const int last = firsts[s] + 6 - static_cast<int>(s % 2);
      if (year < firsts[s] || year > last)
        line += fmtText(pad, 9);
      else
        line += fmtText(fmtF(kExampleA[static_cast<std::size_t>(year - firsts[s]) + s], 5, 3), 9);
    }
    out += line + '\n';
  }
  return out;
}

void multiColumnExample(Console& con) {
  heading(con, "Multiple Columns");
  // The six columns named here are YEAR plus the five series of multiColumnTable.
  con.say("This format requires you to provide the total number ");
  con.say("of columns in your file (e.g., 6 in the examples below)");
  con.say("along with the sentinel value or character string used ");
  con.say("as a spacer to keep the rows correctly aligned by year. ");
  heading(con, "Example 1:  Sentinel = ******* ");
  sayLines(con, multiColumnTable("*******"));
  con.put();
  // Waits for Return between the two tables.
  con.pause("  <Hit Return to continue>");
  heading(con, "Example 2:  Sentinel = -9.9 ");
  sayLines(con, multiColumnTable("-9.9"));
}

// Whole numbers of a unit (1/100 or 1/1000 mm) of the example widths.
template <typename Values>
std::vector<long> inUnits(const Values& values, double perMillimetre) {
  std::vector<long> out;
  // lround to whole units: 1.120 mm gives 112 hundredths or 1120 thousandths.
  for (float v : values) out.push_back(std::lround(v * perMillimetre));
  return out;
}

void heidelbergExample(Console& con) {
  heading(con, "Heidelberg (.fh): a HEADER and a DATA section per series");
  std::ostringstream file;
  // Blocks of ten values of 6 columns, the last line filled with zeros.
  const std::vector<long> a = inUnits(kExampleA, 100.0);
  // DateEnd comes from the count: 1883 + 22 - 1 = 1904, with Length 22.
  file << "HEADER:\nKeyCode=MTH01A\nDataFormat=Tree\nUnit=1/100 mm\nDateBegin=1883\n"
       << "DateEnd=" << 1883 + a.size() - 1 << "\nLength=" << a.size() << "\nDATA:Tree\n";
  for (std::size_t k = 0; k < a.size(); k += 10) {
    // The 22 values fill three lines of ten, the last holding two values and eight zeros.
    for (std::size_t j = k; j < k + 10; ++j) file << fmtI(j < a.size() ? a[j] : 0, 6);
    file << '\n';
  }
  // One value a line.
  const std::vector<long> b = inUnits(kExampleB, 1000.0);
  // The second series gives DateEnd 1904 and no DateBegin, with its 14 values one per line.
  file << "HEADER:\nKeyCode=MTH02B\nDataFormat=Tree\nUnit=1/1000 mm\nDateEnd=1904\nLength="
       << b.size() << "\nDATA:Single\n";
  for (long v : b) file << fmtI(v, 6) << '\n';
  sayLines(con, file.str());
}

void compactExample(Console& con) {
  heading(con,
          "Compact (DPL): per series =N values from the year =I, their power of ten and format");
  std::ostringstream file;
  auto series = [&file](const char* id, int first, const std::vector<long>& values) {
    std::string header = std::to_string(values.size()) + "=N " + std::to_string(first) + "=I " + id;
    const std::string tail = "-3(20F4.0)~";
    // The header is padded to 81 minus the tail's 11 characters. The tail then puts the power of
    // ten right before the format and "~" last, as parseHeader requires. Power -3 turns the 1120
    // thousandths back into 1.12.
    padTo(header, 81 - static_cast<int>(tail.size()));
    file << header << tail << '\n';
    for (std::size_t k = 0; k < values.size(); ++k)
      file << fmtI(values[k], 4) << ((k + 1) % 20 == 0 || k + 1 == values.size() ? "\n" : "");
  };
  series("MTH01A", 1883, inUnits(kExampleA, 1000.0));
  series("MTH02B", 1891, inUnits(kExampleB, 1000.0));
  sayLines(con, file.str());
}

void tridasExample(Console& con) {
  heading(con, "TRiDaS (XML): trees (elements) with their measurement series");
  std::ostringstream file;
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<tridas xmlns=\"http://www.tridas.org/1.2.2\">\n <project><title>Example</title>\n"
       << "  <object><title>Mount Thor</title>\n";
  auto element = [&file](const char* id, int first, const std::vector<long>& values) {
    file << "   <element><title>" << id << "</title><sample><title>1</title><radius><title>1"
         << "</title>\n    <measurementSeries><title>1</title>\n     <interpretation><firstYear "
         << "suffix=\"AD\">" << first << "</firstYear></interpretation>\n     <values>"
         << "<variable normalTridas=\"Ring width\"/><unit normalTridas=\"Micrometres\"/>";
    for (std::size_t k = 0; k < values.size(); ++k)
      file << (k % 5 == 0 ? "\n      " : "") << "<value value=\"" << values[k] << "\"/>";
    file << "\n     </values>\n    </measurementSeries>\n   </radius></sample></element>\n";
  };
  element("MTH01A", 1883, inUnits(kExampleA, 1000.0));
  element("MTH02B", 1891, inUnits(kExampleB, 1000.0));
  file << "  </object>\n </project>\n</tridas>\n";
  sayLines(con, file.str());
}

void showHelpMenu(Console& con) {
  con.put();
  con.say("_____   Input Format Help Menu    _____");
  con.say("Raw ring-widths (mm-decade)          [1] ");
  con.say("Chronologies (index-decade)          [2] ");
  con.say("Single Column                        [3]");
  con.say("Multiple Columns                     [4]");
  con.say("Heidelberg (.fh)                     [5]");
  con.say("Compact (DPL)                        [6]");
  con.say("TRiDaS (XML)                         [7]");
  con.say("Enter zero when finished             [0]");
  con.say("Enter H for further help");
  con.say(std::string(40, '_'));
  con.write(" Enter a value between  [0-7]       : ");
}

// Ruler over the shown lines: column digits every ten columns, "10" at 100-101.
std::string ruler() {
  std::string line(5, ' ');
  for (int column = 1; column <= 99; ++column)
    line += column % 10 == 0 ? static_cast<char>('0' + column / 10) : '.';
  line += "10";
  return line;
}

void rewind(std::istream& data) {
  // clear comes first: a read that ran into the end leaves failbit set, and seekg does nothing on
  // a failed stream.
  data.clear();
  data.seekg(0);
}

}  // namespace

void dathlp(Console& con, std::istream& data) {
  con.put();
  con.say("Select a file type to see an example.");
  for (;;) {
    showHelpMenu(con);
    const char c = Console::first(con.readLine("Enter a value between  [0-7]"));
    // A blank reads as 0, as a one-digit number field does.
    if (c == ' ' || c == '0') return;
    // Any other character, the menu's "H" among them, opens snoop over the data file and then the
    // menu again.
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      snoop(con, data);
      continue;
    }
    switch (c - '0') {
      case 1:
        ringWidthExample(con);
        break;
      case 2:
        chronologyExample(con);
        break;
      case 3:
        singleColumnExample(con);
        break;
      case 4:
        multiColumnExample(con);
        break;
      case 5:
        heidelbergExample(con);
        break;
      case 6:
        compactExample(con);
        break;
      case 7:
        tridasExample(con);
        break;
      // 8 and 9 get the message and the menu again, without the pause.
      default:
        con.say("You must enter a value between 0 and 7");
        con.put();
        continue;
    }
    con.put();
    con.pause(" <Hit Return to continue>");
  }
}

void snoop(Console& con, std::istream& data) {
  // Paging always starts at the file's first line.
  rewind(data);
  con.put();
  con.say("snooping in the data file (first 100 characters/line):");
  con.put(ruler());
  std::string line;
  for (;;) {
    int count = 0;
    bool tabSeen = false;
    bool toEnd = false;
    std::deque<std::streamoff> lastStarts;  // starts of the last five lines read
    LineState state;                        // what one line end leaves for the next
    // Once a line holds a tab, tabs in that line and in every later line of this pass are shown as
    // blanks.
    auto show = [&](int number, std::string& text) {
      if (!tabSeen && text.find('\t') != std::string::npos) tabSeen = true;
      if (tabSeen)
        for (char& ch : text)
          if (ch == '\t') ch = ' ';
      con.say(fmtI(number, 3) + " " + text);
    };
    for (;;) {
      // tellg before the read is the start of the line about to be read, kept so the end can be
      // reread.
      const std::streamoff start = data.tellg();
      if (!readLineCut(data, line, kLineBuffer, state)) break;
      ++count;
      lastStarts.push_back(start);
      if (lastStarts.size() > 5) lastStarts.pop_front();
      // After "e", lines are still counted and their starts kept, but not shown.
      if (toEnd) continue;
      show(count, line);
      // Every fifth shown line asks: "m" rewinds and leaves, "e" reads on to the end, and any
      // other answer reprints the ruler and goes on.
      if (count % 5 == 0) {
        con.put();
        con.write(" more <ret>, read to end <e>, return to main program <m> ");
        const char c = Console::first(con.readLine("more <ret>, read to end <e>"));
        if (c == 'm') {
          rewind(data);
          return;
        }
        if (c == 'e') {
          toEnd = true;
        } else {
          con.put(ruler());
        }
      }
    }
    if (toEnd && !lastStarts.empty()) {
      // Step back over the last five lines and show them.
      data.clear();
      // Back to the start of the fifth-last line, or of the first line when fewer were read.
      data.seekg(lastStarts.front());
      con.put();
      con.say("last 5 lines in file (first 80 characters):");
      con.put(ruler());
      int number = count - static_cast<int>(lastStarts.size());
      for (std::size_t k = 0; k < lastStarts.size() && readLineCut(data, line, kLineBuffer); ++k)
        show(++number, line);
    }
    rewind(data);
    con.say("end-of-snoop: " + fmtI(count, 5) + " lines read");
    con.put();
    con.write(" more <ret> or return to main program <m> ");
    // Any answer but "m" repeats the whole pass with fresh counters.
    if (Console::first(con.readLine("more <ret> or return to main program <m>")) == 'm') return;
  }
}

}  // namespace sylvanex
