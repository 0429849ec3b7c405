/*
 * Reads tree-ring measurement series out of a TRiDaS XML stream in two passes over the data.
 * XmlReader turns the bytes into start, end and text events with bounded memory, and
 * TridasScan::read walks those events. While walking, it keeps the path of open elements, a tree
 * of structural Nodes, and one Measurement with its value blocks per measurement series. Only once
 * the whole document has parsed does take() turn each Measurement into SeriesRecords, in
 * millimetres and with years as the program counts them. Broken XML stops the read and sets the
 * file's problem with a line number, while doubtful content only adds warnings, capped at
 * kMostWarnings.
 */
#include "input/tridas.h"

#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "common/fieldread.h"
#include "common/limits.h"
#include "common/text.h"
#include "input/textlines.h"

namespace sylvanex {

namespace {

// Longest name, attribute value or text of the file (a description may be
// long; a value is a few characters).
constexpr std::size_t kLongestText = std::size_t{1} << 20;
// Caps an element or attribute name; a longer one fails the whole file.
constexpr std::size_t kLongestName = 256;
// After this many warnings, one further line says the rest are not listed, and then nothing more
// is reported.
constexpr int kMostWarnings = 20;

// Trims first, then lowercases byte by byte, so " AD " becomes "ad".
std::string lower(std::string_view text) {
  std::string out(trim(text));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The name without its namespace prefix ("tridas:value" is "value").
std::string localName(std::string_view name) {
  // Only the first colon counts: "a:b:c" gives "b:c", and a name without a colon comes back whole.
  const std::size_t colon = name.find(':');
  return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// A reader of XML one event at a time, with bounded memory: the start and
// end of an element (names without their prefix), and text. Processing
// instructions, comments and the document type are passed over.
class XmlReader {
 public:
  // kEndOfFile is the default kind, so the empty Event `{}` returned by next() signals the end of
  // the file.
  enum class Kind { kStart, kEnd, kText, kEndOfFile, kError };
  struct Event {
    Kind kind = Kind::kEndOfFile;
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
  };

  // Reads straight from the stream's buffer and keeps a reference to it, so the stream must
  // outlive the reader.
  explicit XmlReader(std::istream& in) : buffer_(*in.rdbuf()) {}

  Event next();
  long long line() const { return line_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr int kEof = std::char_traits<char>::eof();
  // Every consumed '\n' advances line_, so line() is the line the reader has reached, which is the
  // end of the last event read.
  int get() {
    const int c = buffer_.sbumpc();
    if (c == '\n') ++line_;
    return c;
  }
  // peek consumes nothing, so it never moves the line count.
  int peek() { return buffer_.sgetc(); }
  // Records the reason for error() and returns a kError event, which ends the caller's read.
  Event fail(const std::string& why) {
    error_ = why;
    Event e;
    e.kind = Kind::kError;
    return e;
  }
  // Reads up to and past `end`; false at the end of the file.
  bool skipPast(std::string_view end);
  bool decode(std::string& text);
  Event tag();

  std::streambuf& buffer_;
  long long line_ = 1;
  std::string error_;
  // A tag written <name/> returns its start event now; next() hands out the matching end event on
  // its following call.
  std::string pendingEnd_;  // the end of an element written <name/>
  bool started_ = false;
};

// Counts how many characters of `end` have matched in a row; on a mismatch, counting restarts at 1
// if that character begins `end`.
bool XmlReader::skipPast(std::string_view end) {
  std::size_t matched = 0;
  for (int c = get(); c != kEof; c = get()) {
    if (c == end[matched]) {
      if (++matched == end.size()) return true;
    } else {
      matched = c == end[0] ? 1 : 0;
    }
  }
  return false;
}

// Replaces the references of `text` (&amp; &lt; &#228; ...) by their characters.
bool XmlReader::decode(std::string& text) {
  // Text without '&' is left untouched and skips the copy.
  if (text.find('&') == std::string::npos) return true;
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '&') {
      out += text[k];
      continue;
    }
    // The reference runs from the '&' to the next ';'; an '&' with no ';' after it fails the text.
    const std::size_t semi = text.find(';', k);
    if (semi == std::string::npos) return false;
    const std::string ref = text.substr(k + 1, semi - k - 1);
    if (ref == "amp")
      out += '&';
    else if (ref == "lt")
      out += '<';
    else if (ref == "gt")
      out += '>';
    else if (ref == "quot")
      out += '"';
    else if (ref == "apos")
      out += '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      unsigned long code = 0;
      for (std::size_t i = hex ? 2 : 1; i < ref.size(); ++i) {
        const char c = ref[i];
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        // Stops once code passes 0x10FFFF, so a long run of digits cannot overflow. "&#1114112;"
        // (0x110000) fails here or at the check below.
        if (digit < 0 || code > 0x10FFFF) return false;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      // "&#0;" and code points beyond Unicode are refused.
      if (code == 0 || code > 0x10FFFF) return false;
      appendUtf8(out, static_cast<unsigned>(code));
    } else {
      return false;
    }
    // Moves to the ';' so the loop's ++k continues after the reference.
    k = semi;
  }
  // Any named reference other than the five handled above, for example "&nbsp;", fails the whole
  // text.
  text = std::move(out);
  return true;
}

XmlReader::Event XmlReader::next() {
  // A pending end from <name/> is always handed out before more input is read.
  if (!pendingEnd_.empty()) {
    Event e;
    e.kind = Kind::kEnd;
    e.name = std::move(pendingEnd_);
    pendingEnd_.clear();
    return e;
  }
  // The byte-order mark is checked only on the first call; a leading 0xEF that is not followed by
  // 0xBB 0xBF fails.
  if (!started_) {
    started_ = true;
    // A UTF-8 byte-order mark is no text.
    if (peek() == 0xEF) {
      get();
      if (get() != 0xBB || get() != 0xBF) return fail("the file does not begin as XML does");
    }
  }
  for (;;) {
    const int c = peek();
    // Text before the end of the file was already returned as its own event, so here nothing is
    // left.
    if (c == kEof) return {};
    if (c == '<') {
      get();
      const int after = peek();
      if (after == '?') {
        if (!skipPast("?>")) return fail("a processing instruction is not closed");
        continue;
      }
      if (after == '!') {
        get();
        // After "<!", a '-' starts a comment, which is skipped up to "-->".
        if (peek() == '-') {
          if (!skipPast("-->")) return fail("a comment is not closed");
          continue;
        }
        // The two skips consume "[" and then "CDATA["; the section's characters are kept raw,
        // without decoding references.
        if (peek() == '[') {  // <![CDATA[ ... ]]>
          if (!skipPast("[")) return fail("a section is not closed");
          if (!skipPast("[")) return fail("a section is not closed");
          Event e;
          e.kind = Kind::kText;
          std::size_t matched = 0;
          for (int ch = get();; ch = get()) {
            if (ch == kEof) return fail("a CDATA section is not closed");
            e.text += static_cast<char>(ch);
            // Each ']' adds one to the count, and a '>' after at least two of them makes 3, which
            // ends the section.
            matched = ch == '>' && matched >= 2 ? 3 : ch == ']' ? matched + 1 : 0;
            if (matched == 3) break;
            if (e.text.size() > kLongestText) return fail("a text is too long");
          }
          // Cuts the closing "]]>" that the loop has already appended to the text.
          e.text.resize(e.text.size() - 3);
          return e;
        }
        // The document type: up to its closing '>', past an internal subset.
        int depth = 0;
        for (int ch = get();; ch = get()) {
          if (ch == kEof) return fail("the document type is not closed");
          if (ch == '[') ++depth;
          if (ch == ']') --depth;
          if (ch == '>' && depth <= 0) break;
        }
        continue;
      }
      return tag();
    }
    // Text, including whitespace between tags, runs up to the next '<' or the end of the file and
    // is then decoded.
    Event e;
    e.kind = Kind::kText;
    while (peek() != kEof && peek() != '<') {
      e.text += static_cast<char>(get());
      if (e.text.size() > kLongestText) return fail("a text is too long");
    }
    if (!decode(e.text)) return fail("a character reference (&...;) cannot be read");
    return e;
  }
}

// Called with the '<' already consumed; the tag starts at its name, or at '/' for an end tag.
XmlReader::Event XmlReader::tag() {
  Event e;
  e.kind = Kind::kStart;
  if (peek() == '/') {
    get();
    e.kind = Kind::kEnd;
  }
  auto nameChar = [](int c) {
    return c != kEof && !std::isspace(c) && c != '>' && c != '/' && c != '=' && c != '<';
  };
  std::string name;
  while (nameChar(peek())) {
    name += static_cast<char>(get());
    if (name.size() > kLongestName) return fail("a name is too long");
  }
  // A tag such as "< >" with an empty name fails.
  if (name.empty()) return fail("a tag has no name");
  e.name = localName(name);
  for (;;) {
    while (peek() != kEof && std::isspace(peek())) get();
    const int c = peek();
    if (c == kEof) return fail("a tag is not closed");
    if (c == '>') {
      get();
      return e;
    }
    // Only a start tag may close itself; this sets pendingEnd_ so that next() returns the end
    // event afterwards.
    if (c == '/' && e.kind == Kind::kStart) {
      get();
      if (get() != '>') return fail("a tag is not closed");
      pendingEnd_ = e.name;
      return e;
    }
    // An end tag may hold only whitespace after its name.
    if (e.kind == Kind::kEnd) return fail("an end tag holds more than its name");
    std::string attribute;
    while (nameChar(peek())) {
      attribute += static_cast<char>(get());
      if (attribute.size() > kLongestName) return fail("a name is too long");
    }
    while (peek() != kEof && std::isspace(peek())) get();
    // An attribute without '=', such as an HTML-style flag, fails the file.
    if (attribute.empty() || get() != '=') return fail("an attribute has no value");
    while (peek() != kEof && std::isspace(peek())) get();
    const int quote = get();
    if (quote != '"' && quote != '\'') return fail("an attribute's value is not quoted");
    std::string value;
    for (int ch = get(); ch != quote; ch = get()) {
      if (ch == kEof) return fail("an attribute's value is not closed");
      value += static_cast<char>(ch);
      if (value.size() > kLongestText) return fail("an attribute's value is too long");
    }
    if (!decode(value)) return fail("a character reference (&...;) cannot be read");
    // Prefixes are dropped, so "x:a" and "a" share one key, and a repeated name keeps its last
    // value.
    e.attributes[localName(attribute)] = std::move(value);
  }
}

// A ring-width unit as a fraction of a millimetre.
struct Unit {
  // A value in millimetres is value * numerator / denominator; micrometres {1, 1000} turn 1234
  // into 1.234.
  double numerator = 1, denominator = 1;
};

// Lowercases the unit and drops spaces and hyphens, so "Micro-metres" matches "micrometre".
std::optional<Unit> unitOf(std::string_view text) {
  std::string u;
  for (char c : lower(text))
    if (c != ' ' && c != '-') u += c;
  if (u == "\xc2\xb5m" || u == "um" || u.starts_with("micrometre") || u.starts_with("micrometer") ||
      u.starts_with("micron"))
    return Unit{1, 1000};
  if (u == "mm" || u.starts_with("millimetre") || u.starts_with("millimeter")) return Unit{1, 1};
  if (u == "cm" || u.starts_with("centimetre") || u.starts_with("centimeter")) return Unit{10, 1};
  if (u == "m" || u.starts_with("metre") || u.starts_with("meter")) return Unit{1000, 1};
  // "1/100th mm" becomes "1/100thmm": the denominator is 100, the rest "thmm" loses its "th", and
  // the unit is {1, 100}, so 104 reads as 1.04.
  if (u.starts_with("1/")) {
    std::size_t end = 2;
    while (end < u.size() && std::isdigit(static_cast<unsigned char>(u[end]))) ++end;
    const auto denominator = parseFreeInt(u.substr(2, end - 2));
    std::string rest = u.substr(end);
    if (rest.starts_with("th")) rest = rest.substr(2);
    // A denominator that cannot be read, or one that is zero or negative, makes the unit unknown.
    if (!denominator || *denominator <= 0) return std::nullopt;
    if (rest == "mm" || rest.starts_with("millimetre") || rest.starts_with("millimeter"))
      return Unit{1, static_cast<double>(*denominator)};
  }
  return std::nullopt;
}

// The structure of the file: every project, object, element, sample,
// radius and series met, with its title and how many children of the next
// level down it holds.
struct Node {
  std::string kind;
  std::string title;
  // An index into nodes_, or -1 for a node with no open structural ancestor.
  int parent = -1;
  // Counts only children of childKind(kind); for example, a radius counts its measurement series
  // but not its derived series.
  int children = 0;
  // Equals path.size() at the start tag; read() uses it to accept a <title> only as a direct
  // child.
  int depth = 0;  // XML depth of its element
};

// One block of values of a measurement series.
struct ValueBlock {
  std::string variable;  // lower case; empty when the file gives none
  std::string unit;      // as written; "unitless" for <unitless/>
  // Separates a unit that was given from one that is empty, since "unitless" also counts as given.
  bool hasUnit = false;
  // nullopt where a <value> has no value attribute or one that cannot be read; such values become
  // missing years.
  std::vector<std::optional<double>> values;
  long long line = 0;
};

struct Measurement {
  int node = -1;  // its node (kind "measurementseries")
  long long line = 0;
  std::optional<long long> firstYear, lastYear;
  std::string firstSuffix, lastSuffix;
  // Records whether the suffix attribute was present at all, since firstSuffix alone cannot tell
  // an absent suffix from an empty one.
  bool firstSuffixGiven = false;
  std::vector<ValueBlock> blocks;
};

// The one kind counted in Node::children; any kind after radius gets "", which no element name
// equals.
const char* childKind(std::string_view kind) {
  if (kind == "project") return "object";
  if (kind == "object") return "element";
  if (kind == "element") return "sample";
  if (kind == "sample") return "radius";
  if (kind == "radius") return "measurementseries";
  return "";
}

// Every element of these kinds becomes a Node, but only measurementseries also starts a
// Measurement.
bool structural(std::string_view kind) {
  return kind == "project" || kind == "object" || kind == "element" || kind == "sample" ||
         kind == "radius" || kind == "measurementseries" || kind == "derivedseries";
}

// Intended to be used once: read() moves file_ out. fileName_ is a reference and must outlive the
// scan.
class TridasScan {
 public:
  TridasScan(ReadReport& report, std::istream& in, const std::string& fileName)
      : report_(report), xml_(in), fileName_(fileName) {}
  SeriesFile read();

 private:
  void warn(const std::string& what) {
    if (++warnings_ > kMostWarnings) {
      if (warnings_ == kMostWarnings + 1)
        report_.warning({"WARNING: further warnings about " + fileName_ + " are not listed."});
      return;
    }
    report_.warning({"WARNING: " + fileName_ + ": " + what});
  }
  std::string nameOf(const Measurement& m) const;
  // The year of `value` with `suffix` (AD, BC, BP) as the program counts.
  std::optional<long long> year(long long value, const std::string& suffix) const;
  void take(const Measurement& m);

  ReadReport& report_;
  XmlReader xml_;
  // Refers to the caller's string rather than holding a copy of it.
  const std::string& fileName_;
  SeriesFile file_;
  std::vector<Node> nodes_;
  std::vector<Measurement> measurements_;
  int warnings_ = 0;
  // Counts derivedseries start tags; read() reports them in a single warning at the end.
  int derived_ = 0;
};

// Joins titles without a separator. Example: an object holds elements "T1" and "T2", each with one
// sample, radius and series; the element's parent counts 2 children, so "T1" is taken, and every
// lower level counts 1, so the name is "T1". When nothing is taken, the series' own title is the
// name.
std::string TridasScan::nameOf(const Measurement& m) const {
  // Down from the element: each title where its parent holds more than one
  // of its kind.
  std::vector<int> path;
  // Climbs until it reaches an object or project, or a node without a parent, which is then not
  // part of the path.
  for (int n = m.node; n >= 0 && nodes_[static_cast<std::size_t>(n)].kind != "object" &&
                       nodes_[static_cast<std::size_t>(n)].kind != "project";
       n = nodes_[static_cast<std::size_t>(n)].parent)
    path.insert(path.begin(), n);
  std::string name;
  for (int n : path) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    if (node.parent >= 0 && nodes_[static_cast<std::size_t>(node.parent)].children > 1)
      name += trim(node.title);
  }
  return name.empty() ? std::string(trim(nodes_[static_cast<std::size_t>(m.node)].title)) : name;
}

// Worked values: 10 BC gives -9, 100 BP gives 1850, and any other suffix gives nullopt, which
// drops the series.
std::optional<long long> TridasScan::year(long long value, const std::string& suffix) const {
  const std::string s = lower(suffix);
  if (s.empty() || s == "ad") return value;
  if (s == "bc") return 1 - value;  // 1 BC is the year 0
  if (s == "bp") return 1950 - value;
  return std::nullopt;
}

// Each ring-width block of one measurement becomes a separate SeriesRecord, and all of them share
// the same name.
void TridasScan::take(const Measurement& m) {
  const std::string name = nameOf(m);
  const std::string where = "series " + (name.empty() ? "(without a title)" : name) + " (line " +
                            std::to_string(m.line) + ")";
  if (!m.firstYear) {
    warn(where + " has no first year; it is undated and left out.");
    return;
  }
  const auto first = year(*m.firstYear, m.firstSuffix);
  if (!first || *first < -99999999 || *first > 99999999) {
    warn(where + ": its first year " + std::to_string(*m.firstYear) + " " + m.firstSuffix +
         " cannot be used; it is left out.");
    return;
  }
  if (!m.firstSuffixGiven)
    warn(where + ": its first year " + std::to_string(*m.firstYear) +
         " has no suffix (AD, BC or BP); it is read as AD.");
  for (const ValueBlock& block : m.blocks) {
    // A block whose variable is not given at all is taken as ring width.
    const bool ringWidth = block.variable.empty() || block.variable == "ring width" ||
                           block.variable == "ring widths" || block.variable == "total ring width";
    if (!ringWidth) {
      warn(where + ": its values of " + block.variable + " are not read (ring widths only).");
      continue;
    }
    // An empty block is dropped without any warning.
    if (block.values.empty()) continue;
    Unit unit;
    // Without a unit, the default Unit {1, 1} leaves values unchanged.
    if (block.unit == "unitless" || !block.hasUnit) {
      warn(where + " gives no unit; its values are taken as they stand.");
    } else if (const auto known = unitOf(block.unit)) {
      unit = *known;
    } else {
      warn(where + ": its unit \"" + block.unit + "\" is not a length; it is left out.");
      continue;
    }
    // The last year is only checked, never used to place values. A missing last suffix falls back
    // to the first suffix. Example: first year 1900 with 50 values expects 1949.
    if (m.lastYear) {
      const auto last = year(*m.lastYear, m.lastSuffix.empty() ? m.firstSuffix : m.lastSuffix);
      const long long expected = *first + static_cast<long long>(block.values.size()) - 1;
      if (last && *last != expected)
        warn(where + " gives the last year " + std::to_string(*last) + ", but its " +
             std::to_string(block.values.size()) + " values from " + std::to_string(*first) +
             " end in " + std::to_string(expected) + "; they are read from its first year.");
    }
    checkSeriesCount(file_.series, fileName_);
    SeriesRecord series;
    // Without a name, the series is called by its position among those read so far, for example
    // "series 3".
    series.id = name.empty() ? "series " + std::to_string(file_.series.size() + 1) : name;
    series.first = static_cast<int>(*first);
    int unreadable = 0;
    for (const auto& value : block.values) {
      if (!value) ++unreadable;
      // A value that cannot be read becomes kMissing instead of being converted.
      series.values.push_back(value ? static_cast<float>(*value * unit.numerator / unit.denominator)
                                    : kMissing);
    }
    if (unreadable > 0)
      warn(where + ": " + std::to_string(unreadable) +
           " value(s) cannot be read; their years are missing.");
    file_.series.push_back(std::move(series));
  }
}

// Keeps the path of open elements, the open structural nodes, the Measurement being read and the
// block within it; each end tag must match the innermost open element.
SeriesFile TridasScan::read() {
  std::vector<std::string> path;  // local names of the open elements
  std::vector<int> open;          // structural nodes open, innermost last
  std::optional<Measurement> current;
  // Points into current->blocks, so it is set to null whenever current is moved or reset, and
  // reassigned right after each emplace_back.
  ValueBlock* block = nullptr;
  // Cleared at every start and end tag, so at an end tag it holds only the text since the previous
  // tag.
  std::string text;  // the text of the element being read
  bool rootSeen = false;
  for (;;) {
    XmlReader::Event e = xml_.next();
    if (e.kind == XmlReader::Kind::kError) {
      file_.problem = fileName_ + " cannot be read as a TRiDaS file: line " +
                      std::to_string(xml_.line()) + ": " + xml_.error();
      return std::move(file_);
    }
    if (e.kind == XmlReader::Kind::kEndOfFile) break;
    if (e.kind == XmlReader::Kind::kText) {
      text += e.text;
      // Overlong text is cut without any warning.
      if (text.size() > kLongestText) text.resize(kLongestText);
      continue;
    }
    // Element names are compared in lower case, but attribute keys are not, so "normalTridas" must
    // match exactly.
    const std::string name = lower(e.name);
    if (e.kind == XmlReader::Kind::kStart) {
      // The first start tag decides: only <tridas> as the root is read any further.
      if (path.empty()) {
        if (name != "tridas") {
          file_.problem = fileName_ + " does not look like a TRiDaS file: its root element is <" +
                          e.name + ">, not <tridas>";
          return std::move(file_);
        }
        rootSeen = true;
      }
      path.push_back(name);
      text.clear();
      if (structural(name)) {
        Node node;
        node.kind = name;
        node.depth = static_cast<int>(path.size());
        node.parent = open.empty() ? -1 : open.back();
        if (node.parent >= 0) {
          Node& parent = nodes_[static_cast<std::size_t>(node.parent)];
          // A child of another kind is still added as a node but leaves the parent's count as it
          // is.
          if (name == childKind(parent.kind)) ++parent.children;
        }
        nodes_.push_back(node);
        open.push_back(static_cast<int>(nodes_.size()) - 1);
        if (name == "measurementseries") {
          // A series inside a series (not TRiDaS) ends the outer one here.
          if (current) measurements_.push_back(std::move(*current));
          block = nullptr;
          current = Measurement{};
          current->node = open.back();
          current->line = xml_.line();
        }
        if (name == "derivedseries") ++derived_;
      } else if (current && name == "values") {
        current->blocks.emplace_back();
        block = &current->blocks.back();
        block->line = xml_.line();
      } else if (block && (name == "variable" || name == "unit")) {
        const auto normal = e.attributes.find("normalTridas");
        const auto other = e.attributes.find("normal");
        std::string value = normal != e.attributes.end()  ? normal->second
                            : other != e.attributes.end() ? other->second
                                                          : std::string();
        if (name == "variable") {
          block->variable = lower(value);
        } else {
          block->unit = std::string(trim(value));
          block->hasUnit = !block->unit.empty();
        }
      } else if (block && name == "unitless") {
        block->unit = "unitless";
        block->hasUnit = true;
      } else if (block && name == "value") {
        const auto value = e.attributes.find("value");
        if (static_cast<long long>(block->values.size()) >= kMaxYears)
          limitExceeded(fileName_,
                        "a series has more than " + std::to_string(kMaxYears) + " values");
        block->values.push_back(value == e.attributes.end() ? std::nullopt
                                                            : parseFreeReal(trim(value->second)));
      } else if (current && (name == "firstyear" || name == "lastyear")) {
        const auto suffix = e.attributes.find("suffix");
        (name == "firstyear" ? current->firstSuffix : current->lastSuffix) =
            suffix == e.attributes.end() ? "" : suffix->second;
        if (name == "firstyear") current->firstSuffixGiven = suffix != e.attributes.end();
      }
      continue;
    }
    // The end of an element.
    if (path.empty() || path.back() != name) {
      file_.problem = fileName_ + " cannot be read as a TRiDaS file: line " +
                      std::to_string(xml_.line()) + ": </" + e.name + "> closes <" +
                      (path.empty() ? std::string("nothing") : path.back()) + ">";
      return std::move(file_);
    }
    // The depth before popping: a title at depth d+1 belongs to the node opened at depth d.
    const int depth = static_cast<int>(path.size());
    path.pop_back();
    if (name == "title" && !open.empty() &&
        nodes_[static_cast<std::size_t>(open.back())].depth == depth - 1)
      nodes_[static_cast<std::size_t>(open.back())].title = std::string(trim(text));
    if (current && (name == "firstyear" || name == "lastyear") && path.size() >= 1 &&
        path.back() == "interpretation") {
      // A year that cannot be read leaves nullopt, so take() treats the series as undated.
      const auto value = parseFreeInt(trim(text));
      (name == "firstyear" ? current->firstYear : current->lastYear) = value;
    }
    // Falls back to the element's text only when no attribute gave a unit.
    if (block && block->unit.empty() && name == "unit") {
      block->unit = std::string(trim(text));
      block->hasUnit = !block->unit.empty();
    }
    if (block && block->variable.empty() && name == "variable") block->variable = lower(text);
    // Once its <values> has ended, no later <variable> or <unit> changes the block.
    if (name == "values") block = nullptr;
    if (structural(name) && !open.empty()) {
      if (name == "measurementseries" && current) {
        measurements_.push_back(std::move(*current));
        current.reset();
        block = nullptr;
      }
      open.pop_back();
    }
    text.clear();
  }
  if (!path.empty()) {
    file_.problem =
        fileName_ + " cannot be read as a TRiDaS file: it ends inside <" + path.back() + ">";
    return std::move(file_);
  }
  if (!rootSeen) {
    file_.problem = fileName_ + " does not look like a TRiDaS file: it holds no <tridas> element";
    return std::move(file_);
  }
  // Conversion starts only after the whole file has parsed, so an XML error anywhere means no
  // series are returned.
  for (const Measurement& m : measurements_) take(m);
  if (derived_ > 0)
    warn(std::to_string(derived_) +
         " derived series (chronologies) are not read; the measurement series are.");
  // A file that yields no series is reported as a problem, even when it parsed cleanly.
  if (file_.series.empty())
    file_.problem = fileName_ + " holds no dated ring-width series that can be read";
  return std::move(file_);
}

}  // namespace

// Each series id is passed through NameCutter after the scan has finished.
SeriesFile readTridas(ReadReport& report, std::istream& in, const std::string& fileName) {
  TridasScan scan(report, in, fileName);
  SeriesFile file = scan.read();
  NameCutter cut(report, fileName);
  for (SeriesRecord& s : file.series) s.id = cut(s.id);
  return file;
}

}  // namespace sylvanex
