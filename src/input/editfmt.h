// Fixed-column edit-descriptor lists for reading, such as "(10f8.3)",
// "(2x,i3)", "(i4)" or "(a8,i4,10i6)": the format texts that a data file of the
// column-80 format carries and that users give for their pith offset files.
//
// Accepted (letters in either case, blanks ignored, commas optional):
//   Iw[.m]            integer field of w columns
//   Fw.d, Gw.d        real field; without a decimal point in the field the
//                     last d digits are the decimals (Fw alone means Fw.0)
//   Ew.d[Ee], Dw.d    real field with an optional exponent
//   Aw                text field of w columns
//   nX, TRn           skip n columns (X alone skips one)
//   Tn, TLn           go to column n / back n columns
//   /                 go on with the next record
//   :                 stop when no item is left
//   r(...), rD        repeat counts on groups and data descriptors
// Groups nest at most 100 deep, and a list with its repeats written out holds
// at most 10000 descriptors (one repeat count's worth).
// Inside a field blanks carry no value and an all-blank field reads as 0.
// When the list is used up and items remain, reading goes on with the next
// record from the start of the last top-level group (or from the start of
// the list when it has no group), with that group's repeat count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sylvanex {

class EditFormat {
 public:
  // One value read by a data edit descriptor.
  struct Item {
    bool isText = false;
    double number = 0.0;  // I, F, E, D and G fields
    std::string text;     // A fields (w characters)
  };
  enum class Status { kOk, kError, kEnd };
  struct Result {
    Status status = Status::kOk;
    int count = 0;  // items read before the status was reached
    // Items whose field lay wholly past the end of its record: read as
    // blanks (0), as formatted input pads a short record.
    int pastRecordEnd = 0;
  };
  // Hands out the next record; false at the end of the file.
  using NextRecord = std::function<bool(std::string&)>;

  // Parses a format text in parentheses. Gives no value for a text that is
  // not such a list; `why` then says what is wrong.
  static std::optional<EditFormat> parse(std::string_view text, std::string* why = nullptr);

  // Reads `count` items, starting with a new record. kEnd: the file ended
  // before all were read; kError: a field did not hold what its descriptor
  // reads. `out` holds the items read either way.
  Result read(const NextRecord& next, int count, std::vector<Item>& out) const;
  // As read, for numbers only: a text field counts as a read error.
  Result readNumbers(const NextRecord& next, int count, std::vector<double>& out) const;

  // Number of data edit descriptors in one pass through the list.
  int itemsPerPass() const { return itemsPerPass_; }

  // The list as the reader runs it: one step per descriptor, repeats written out.
  enum class Op { kInteger, kReal, kText, kSkip, kTab, kTabLeft, kRecord, kColon };
  struct Step {
    Op op;
    int width = 0;     // field width, or the column count of a position step
    int decimals = 0;  // implied decimals of real fields
  };

 private:
  friend class EditFormatParser;

  std::vector<Step> steps_;  // the list with its repeats written out
  std::size_t reversion_ = 0;
  int itemsPerPass_ = 0;
};

}  // namespace sylvanex
