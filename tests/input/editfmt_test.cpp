/*
 * Checks EditFormat, which parses a Fortran-style edit descriptor list and reads numbers or text
 * fields from records pulled one at a time through a callback. Records supplies those records from
 * a vector and counts how many were taken. Each case can therefore pin both the values read and
 * the number of records used.
 */
#include "input/editfmt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sylvanex {
namespace {

// A Records object must outlive the callback from source, which captures this and advances next.
struct Records {
  explicit Records(std::vector<std::string> records) : lines(std::move(records)) {}
  EditFormat::NextRecord source() {
    return [this](std::string& out) {
      // Returning false signals that the records are exhausted, which the readers report as kEnd.
      if (next == lines.size()) return false;
      out = lines[next++];
      return true;
    };
  }
  std::vector<std::string> lines;
  std::size_t next = 0;
};

TEST(EditFormat, ReadsNumbersWithRepeatsGroupsAndReversion) {
  struct Case {
    std::string format;
    std::vector<std::string> records;
    int count;
    std::vector<double> values;
    std::size_t recordsUsed;
  };
  // In the first case "    1234" has no decimal point, so f8.3 places three decimals and it reads
  // as 1.234, while a blank field reads 0. In (t5,i2,tl4,i2), t5 reads columns 5-6 (56), then tl4
  // moves back from column 7 to column 3 (34).
  const std::vector<Case> cases = {
      // Ten fields of eight columns, then the list starts again on the next record.
      {"(10f8.3)",
       {"   1.234   0.500  12.000    -0.1       0   2.5e1    1234        ", "   7.000   8.000"},
       12,
       {1.234, 0.5, 12.0, -0.1, 0.0, 25.0, 1.234, 0.0, 0.0, 0.0, 7.0, 8.0},
       2},
      {"(2x,i3)", {"  123"}, 1, {123}, 1},
      {"(2X, I3)", {"ab-45xyz"}, 1, {-45}, 1},  // skipped columns are not read
      {"(i4)", {"  17", "   "}, 1, {17}, 1},
      {"(i4)", {""}, 1, {0}, 1},  // a blank field reads as 0
      {"(i3,2(i1,1x))", {"1002 3 "}, 3, {100, 2, 3}, 1},
      // Reversion goes to the last top-level group, not to the start.
      {"(i3,(i2))", {"100 5", "11", "12"}, 4, {100, 5, 11, 12}, 3},
      {"(i3,2(i2))", {"100 5 6", "1112", "13"}, 6, {100, 5, 6, 11, 12, 13}, 3},
      {"(e10.3)", {"  1.25E+02", " -4.000E-1"}, 2, {125.0, -0.4}, 2},
      {"(d12.4)", {"    3.5D+01"}, 1, {35.0}, 1},
      {"(g8.2)", {"   12.5"}, 1, {12.5}, 1},
      {"(f8)", {"    12.5"}, 1, {12.5}, 1},
      {"(t5,i2,tl4,i2)", {"1234567"}, 2, {56, 34}, 1},
      {"(tr2,i2/i3)", {"xx42", "100"}, 2, {42, 100}, 2},
      {"(i2,:,5x)", {"12"}, 1, {12}, 1},
      {"(i1,i1,i1)", {"12"}, 2, {1, 2}, 1},  // the list stops at the first unused field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    auto format = EditFormat::parse(c.format);
    ASSERT_TRUE(format.has_value());
    Records records(c.records);
    std::vector<double> out;
    auto result = format->readNumbers(records.source(), c.count, out);
    const std::size_t expected = c.values.size();
    // Fewer expected values than requested means the records ran out, which must give kEnd;
    // records.next then shows that no extra record was taken.
    if (static_cast<int>(expected) == c.count) {
      EXPECT_EQ(result.status, EditFormat::Status::kOk);
    } else {
      EXPECT_EQ(result.status, EditFormat::Status::kEnd);
    }
    ASSERT_EQ(out.size(), expected);
    for (std::size_t k = 0; k < expected; ++k) EXPECT_DOUBLE_EQ(out[k], c.values[k]) << k;
    EXPECT_EQ(records.next, c.recordsUsed);
  }
}

TEST(EditFormat, ReadsTextFields) {
  auto format = EditFormat::parse("(a8,i4,10i6)");
  ASSERT_TRUE(format.has_value());
  // One text field, one integer and ten more integers make 12 items per pass of the list.
  EXPECT_EQ(format->itemsPerPass(), 12);
  Records records({"CAM011  1530   104    89"});
  std::vector<EditFormat::Item> items;
  // Four items are asked for and the record holds exactly four fields, so the text keeps its
  // trailing blanks.
  auto result = format->read(records.source(), 4, items);
  EXPECT_EQ(result.status, EditFormat::Status::kOk);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0].isText);
  EXPECT_EQ(items[0].text, "CAM011  ");
  EXPECT_EQ(items[1].number, 1530);
  EXPECT_EQ(items[3].number, 89);

  // Numbers only: a text field is a read error at its item.
  std::vector<double> numbers;
  Records again({"CAM011  1530"});
  EXPECT_EQ(format->readNumbers(again.source(), 2, numbers).status, EditFormat::Status::kError);
  EXPECT_TRUE(numbers.empty());
}

TEST(EditFormat, ReportsReadErrorsAndTheEndOfTheFile) {
  auto i4 = EditFormat::parse("(i4)");
  ASSERT_TRUE(i4.has_value());
  std::vector<double> out;
  Records letter({"  1x"});
  auto result = i4->readNumbers(letter.source(), 1, out);
  EXPECT_EQ(result.status, EditFormat::Status::kError);
  // count holds the number of values read before the stop: 0 here and 2 for the short file below.
  EXPECT_EQ(result.count, 0);

  Records decimal({" 1.5"});  // an integer field does not take a decimal point
  EXPECT_EQ(i4->readNumbers(decimal.source(), 1, out).status, EditFormat::Status::kError);

  auto f = EditFormat::parse("(2f8.3)");
  Records shortFile({"   1.000   2.000"});
  result = f->readNumbers(shortFile.source(), 5, out);
  EXPECT_EQ(result.status, EditFormat::Status::kEnd);
  EXPECT_EQ(result.count, 2);
  Records empty({});
  EXPECT_EQ(f->readNumbers(empty.source(), 1, out).status, EditFormat::Status::kEnd);

  // A list whose reversion part reads nothing would loop over the records.
  auto noData = EditFormat::parse("(i2,(3x))");
  ASSERT_TRUE(noData.has_value());
  Records many({"12", "34", "56"});
  // Both lists read no value after their first pass, so they must end in kError instead of taking
  // further records.
  EXPECT_EQ(noData->readNumbers(many.source(), 3, out).status, EditFormat::Status::kError);
  auto nothing = EditFormat::parse("(5x)");
  ASSERT_TRUE(nothing.has_value());
  Records one({"12"});
  EXPECT_EQ(nothing->readNumbers(one.source(), 1, out).status, EditFormat::Status::kError);
}

TEST(EditFormat, RejectsTextsItCannotRead) {
  for (const char* text :
       {"10f8.3", "(10f8.3", "(q4)", "(f8.9)", "(i)", "(f.3)", "(e10)", "(0i4)", "(i4)x",
        "(2p,f8.3)", "(i4,'a')", "(9999(9999i1))", "(2000x)", "(t0)", "()x", ""}) {
    std::string why;
    // Each refusal must also give its reason through the second argument.
    EXPECT_FALSE(EditFormat::parse(text, &why).has_value()) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
  EXPECT_TRUE(EditFormat::parse(" ( 2 x , i 3 )  ").has_value());  // blanks carry no meaning
}

}  // namespace
}  // namespace sylvanex
