/*
 * Parses a parenthesised edit-descriptor text into a flat list of steps with every repeat written
 * out, then uses that list to cut values from fixed-column records. EditFormatParser walks the
 * text once by recursive descent, keeping only its first error, and EditFormat::parse returns the
 * list with its reversion point and its count of data steps. read and readNumbers share one loop,
 * readWith, which moves a column position through each record, takes a new record at "/" or when
 * the list runs out, and passes each field to a sink that stores it or stops with an error.
 */
#include "input/editfmt.h"

#include <cctype>
#include <cmath>

#include "common/fieldread.h"

namespace sylvanex {

namespace {

constexpr int kMaxWidth = 1000;    // widest field or column step accepted
constexpr int kMaxRepeat = 10000;  // largest repeat count accepted
// Longest list once the repeats are written out. The reader walks the whole
// list for every pass, so a list of position steps around one field (such as
// "(9(9999(x)),i1)", 89992 steps) costs that many steps per value read. One
// repeat count's worth covers any record of a data or offset file.
constexpr std::size_t kMaxSteps = 10000;
// Deepest nesting of groups: the parser descends once per group, so the
// nesting of an arbitrary text must not decide the depth of the stack.
constexpr int kMaxNesting = 100;

}  // namespace

// Holds the compacted text and a cursor into it; the cursor and the first error are never reset,
// so one parser serves one parse.
class EditFormatParser {
 public:
  using Step = EditFormat::Step;
  using Op = EditFormat::Op;

  // Blanks and tabs are dropped and letters lowered before parsing, so "( 2X , I3 )" reads as
  // "(2x,i3)" and every case label below is lower case.
  explicit EditFormatParser(std::string_view text) {
    for (char c : text) {
      if (c == ' ' || c == '\t') continue;
      text_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }

  std::optional<EditFormat> run(std::string* why) {
    EditFormat format;
    // Stays 0 when the list has no top-level group, so reversion then restarts the whole list.
    std::size_t lastGroup = 0;
    bool ok = false;
    if (peek() != '(') {
      error_ = "the format must begin with \"(\"";
    } else {
      ++pos_;
      // After the outer ")" only the end of the text may follow.
      ok = list(format.steps_, 1, &lastGroup) && atEnd("text after the closing \")\"");
    }
    if (!ok) {
      if (why) *why = error_;
      return std::nullopt;
    }
    format.reversion_ = lastGroup;
    // Counts data steps after repeats are written out, so "(i4,3f8.3)" gives 4 per pass.
    for (const Step& s : format.steps_)
      if (s.op == Op::kInteger || s.op == Op::kReal || s.op == Op::kText) ++format.itemsPerPass_;
    return format;
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  // Only the first message is kept, and false is returned so callers can write "return fail(...)".
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool atEnd(const char* message) { return pos_ == text_.size() || fail(message); }

  // Digits at the current position; no value when there are none or too many.
  std::optional<int> number() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return std::nullopt;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      // Stopping past 1000000 keeps the sum far from overflow; every limit the callers check lies
      // below it.
      value = value * 10 + (text_[pos_++] - '0');
      if (value > 1000000) return std::nullopt;
    }
    return static_cast<int>(value);
  }

  // The total is checked before any copy is made: 10000 copies of a 2-step group would make 20000
  // steps and fail here.
  bool append(std::vector<Step>& out, const std::vector<Step>& part, int times) {
    if (out.size() + part.size() * static_cast<std::size_t>(times) > kMaxSteps)
      return fail("the format is too long once its repeat counts are written out");
    for (int k = 0; k < times; ++k) out.insert(out.end(), part.begin(), part.end());
    return true;
  }

  bool width(int& w, const char* what) {
    auto value = number();
    if (!value || *value < 1 || *value > kMaxWidth)
      return fail(std::string(what) + " needs a width from 1 to " + std::to_string(kMaxWidth));
    w = *value;
    return true;
  }

  // One list up to and including its ")". At the top level (depth 1) the
  // start of the last group is remembered for the reversion of the format.
  bool list(std::vector<Step>& out, int depth, std::size_t* lastGroup) {
    for (;;) {
      const char c = peek();
      if (c == '\0') return fail("a \")\" is missing");
      if (c == ')') {
        ++pos_;
        return true;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (!item(out, depth, lastGroup)) return false;
    }
  }

  bool item(std::vector<Step>& out, int depth, std::size_t* lastGroup) {
    const std::size_t start = pos_;
    std::optional<int> repeat;
    // A repeat count is optional, but a leading digit must give a count from 1 to 10000.
    if (std::isdigit(static_cast<unsigned char>(peek()))) {
      repeat = number();
      if (!repeat || *repeat < 1 || *repeat > kMaxRepeat)
        return fail("repeat counts run from 1 to " + std::to_string(kMaxRepeat));
    }
    const int times = repeat.value_or(1);
    const char c = peek();
    // The descriptor letter is consumed here, so the cases read what follows it; at the end of the
    // text nothing is consumed and the '\0' case reports the missing ")".
    if (c != '\0') ++pos_;
    switch (c) {
      case '(': {
        if (depth > kMaxNesting)
          return fail("groups nest more than " + std::to_string(kMaxNesting) + " deep");
        std::vector<Step> group;
        if (!list(group, depth + 1, nullptr)) return false;
        // The group's start is taken before its copies are appended, so "(i4,2(f8.3))" gives i4,
        // f8.3, f8.3 with reversion index 1, taking in both repeats.
        if (depth == 1 && lastGroup) *lastGroup = out.size();
        return append(out, group, times);
      }
      case 'x':
        // For X the repeat count is the column count ("3x" skips 3, "x" skips 1), stored as a
        // single step.
        if (times > kMaxWidth) return fail("a column skip is too wide");
        return append(out, {Step{Op::kSkip, times, 0}}, 1);
      case '/':
        return append(out, {Step{Op::kRecord, 0, 0}}, times);
      case ':':
        if (repeat) return fail("\":\" takes no repeat count");
        return append(out, {Step{Op::kColon, 0, 0}}, 1);
      case 't': {
        if (repeat) return fail("a tab takes no repeat count");
        Op op = Op::kTab;
        // TRn becomes a plain skip of n columns; TLn moves back.
        if (peek() == 'l' || peek() == 'r') {
          op = text_[pos_++] == 'l' ? Op::kTabLeft : Op::kSkip;
        }
        Step step{op, 0, 0};
        if (!width(step.width, "a tab")) return false;
        return append(out, {step}, 1);
      }
      case 'i': {
        Step step{Op::kInteger, 0, 0};
        if (!width(step.width, "an I field")) return false;
        // The ".m" digits are required once a "." follows, then dropped.
        if (peek() == '.') {  // minimum digits: no meaning for reading
          ++pos_;
          if (!number()) return fail("an I field has digits after its \".\"");
        }
        return append(out, {step}, times);
      }
      case 'f':
      case 'g':
      case 'e':
      case 'd': {
        Step step{Op::kReal, 0, 0};
        if (!width(step.width, "a real field")) return false;
        if (peek() == '.') {
          ++pos_;
          auto decimals = number();
          // The decimals may not exceed the width: f8.9 fails, f8.8 passes.
          if (!decimals || *decimals > step.width)
            return fail("the decimals of a real field do not fit its width");
          step.decimals = *decimals;
        } else if (c != 'f') {
          return fail("an E, D or G field needs its decimals (as in e12.4)");
        }
        // The "e" is taken as an exponent only when a digit follows it, and its digits are read
        // and dropped.
        if ((c == 'e' || c == 'g') && peek() == 'e' &&
            std::isdigit(
                static_cast<unsigned char>(pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0'))) {
          ++pos_;  // exponent digits: no meaning for reading
          number();
        }
        return append(out, {step}, times);
      }
      case 'a': {
        Step step{Op::kText, 0, 0};
        if (!width(step.width, "an A field")) return false;
        return append(out, {step}, times);
      }
      case 'p':
        return fail("scale factors (P) are not accepted");
      case '\0':
        return fail("a \")\" is missing");
      default:
        pos_ = start;
        return fail(std::string("\"") + c + "\" is not an edit descriptor this reader knows");
    }
  }

  std::string text_;
  std::size_t pos_ = 0;
  std::string error_;
};

std::optional<EditFormat> EditFormat::parse(std::string_view text, std::string* why) {
  return EditFormatParser(text).run(why);
}

namespace {

// Shared by read and readNumbers: items go to `sink`, which returns false to
// stop with a read error.
template <typename Sink>
EditFormat::Result readWith(const std::vector<EditFormat::Step>& steps, std::size_t reversion,
                            int itemsPerPass, const EditFormat::NextRecord& next, int count,
                            Sink&& sink) {
  using Op = EditFormat::Op;
  using Status = EditFormat::Status;
  EditFormat::Result result;
  // A count of zero or less reads no record and returns kOk with nothing read.
  if (count <= 0) return result;
  // With no data step a pass could never yield an item, so this fails at once.
  if (itemsPerPass == 0) return {Status::kError, 0};
  std::string record;
  // The first record is read before any step runs, so a leading "/" moves past it to the second.
  if (!next(record)) return {Status::kEnd, 0};
  std::size_t pos = 0;  // 0-based column of the next field
  std::size_t i = 0;
  int itemsThisPass = 0;
  for (;;) {
    if (i == steps.size()) {
      // Example: "(10f8.3)" with count 25 reads ten values from each of records one and two and
      // five from record three, and the sixth data step there returns.
      if (result.count == count) return result;
      // A reversion part without data descriptors would read records forever.
      if (itemsThisPass == 0) return {Status::kError, result.count};
      if (!next(record)) return {Status::kEnd, result.count};
      pos = 0;
      i = reversion;
      itemsThisPass = 0;
      continue;
    }
    const auto& step = steps[i++];
    switch (step.op) {
      case Op::kInteger:
      case Op::kReal:
      case Op::kText: {
        // Checking before each data step means steps after the last needed item, and any records
        // they would need, are never read.
        if (result.count == count) return result;
        // A field starting at or past the record's end is only counted here; it still goes to the
        // sink.
        if (pos >= record.size()) ++result.pastRecordEnd;
        // pos is 0-based while fieldAt takes a 1-based column, hence the +1.
        std::string_view field = fieldAt(record, static_cast<int>(pos) + 1, step.width);
        pos += static_cast<std::size_t>(step.width);
        if (!sink(step, field)) return {Status::kError, result.count};
        ++result.count;
        ++itemsThisPass;
        break;
      }
      case Op::kSkip:
        pos += static_cast<std::size_t>(step.width);
        break;
      case Op::kTab:
        // Tn names a 1-based column, so T1 puts pos at 0.
        pos = static_cast<std::size_t>(step.width - 1);
        break;
      case Op::kTabLeft:
        // TLn stops at the first column: from pos 3, TL5 gives 0.
        pos = pos > static_cast<std::size_t>(step.width)
                  ? pos - static_cast<std::size_t>(step.width)
                  : 0;
        break;
      case Op::kRecord:
        // A "/" after the last item reads no further record.
        if (result.count == count) return result;
        if (!next(record)) return {Status::kEnd, result.count};
        pos = 0;
        break;
      case Op::kColon:
        if (result.count == count) return result;
        break;
    }
  }
}

std::optional<double> readNumber(const EditFormat::Step& step, std::string_view field) {
  if (step.op == EditFormat::Op::kInteger) {
    auto value = readIntField(field);
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
  }
  return readRealField(field, step.decimals);
}

}  // namespace

EditFormat::Result EditFormat::read(const NextRecord& next, int count,
                                    std::vector<Item>& out) const {
  out.clear();
  return readWith(steps_, reversion_, itemsPerPass_, next, count,
                  [&out](const Step& step, std::string_view field) {
                    Item item;
                    if (step.op == Op::kText) {
                      item.isText = true;
                      item.text = std::string(field);
                      // The text is made exactly the field width, padded with blanks when the
                      // field comes back shorter.
                      item.text.resize(static_cast<std::size_t>(step.width), ' ');
                    } else {
                      auto value = readNumber(step, field);
                      if (!value) return false;
                      item.number = *value;
                    }
                    out.push_back(std::move(item));
                    return true;
                  });
}

EditFormat::Result EditFormat::readNumbers(const NextRecord& next, int count,
                                           std::vector<double>& out) const {
  out.clear();
  return readWith(steps_, reversion_, itemsPerPass_, next, count,
                  [&out](const Step& step, std::string_view field) {
                    // An A step stops the read at that item, keeping the numbers read before it in
                    // out.
                    if (step.op == Op::kText) return false;
                    auto value = readNumber(step, field);
                    if (!value) return false;
                    out.push_back(*value);
                    return true;
                  });
}

}  // namespace sylvanex
