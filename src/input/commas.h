// Commas in the values of column files. A value written with a comma and no
// point is a decimal comma (European spreadsheets: "1,25") or a thousands
// separator (a spreadsheet's "2,015" micrometres). One rule reads every such
// value of a file, chosen from the file's other values: the reading that
// puts the comma values among the plain ones. A value that neither reading
// puts there is refused, never read two ways in one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sylvanex {

class CommaRule {
 public:
  enum class Reading { kDecimal, kThousands };

  // Takes note of one value cell as written, with its line and column (for
  // the messages).
  void observe(std::string_view cell, long long line, int column);

  struct Decision {
    Reading reading = Reading::kDecimal;
    std::vector<std::string> warning;  // the rule, when it is not the decimal comma
    std::vector<std::string> refusal;  // a value no reading puts among the others
  };
  Decision decide(const std::string& fileName) const;

  // The value of `cell` read with `reading`; nothing when it is no number.
  static std::optional<double> value(std::string_view cell, Reading reading);

 private:
  // The smallest and the largest magnitude (log10) of some values, with the
  // cells that hold them.
  struct Span {
    double low = 0, high = 0;
    std::string lowCell, highCell;
    long long lowLine = 0, highLine = 0;
    int lowColumn = 0, highColumn = 0;
    bool any = false;
    void add(double value, std::string_view cell, long long line, int column);
    // How many orders of magnitude the values reach outside `other`.
    double outside(const Span& other) const;
  };

  Span plain_;                        // values written without a comma
  Span decimal_;                      // values written with a comma, read as a decimal comma
  Span thousands_;                    // the same read with thousands separators
  bool commas_ = false;               // any value written with a comma
  bool allGrouped_ = true;            // every such value is a number with thousands separators
  std::vector<long long> histogram_;  // magnitudes of the plain values, in hundredths of an order
};

}  // namespace sylvanex
