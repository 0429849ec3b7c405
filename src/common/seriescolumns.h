// Columns of different lengths within one frame of rows: column i holds
// only the rows of span(i) (a series in the years it covers); every other
// cell of the frame is missing and takes no storage. The calendar-aligned
// index matrices of a data set are stored so: a frame of NYR years by nser
// series of which each series fills only its own years.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "common/largealloc.h"
#include "common/limits.h"

namespace sylvanex {

// The rows of a column that can hold values: first .. first + count - 1.
struct RowSpan {
  int first = 0;
  int count = 0;
  bool operator==(const RowSpan&) const = default;
};

class SeriesColumns {
 public:
  SeriesColumns() = default;

  // A frame of `rows` rows with one column per span, every cell of the
  // columns set to `fill`.
  void assign(std::span<const RowSpan> spans, int rows, float fill) {
    rows_ = rows;
    spans_.assign(spans.begin(), spans.end());
    start_.resize(spans_.size() + 1);
    start_[0] = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      assert(spans_[i].first >= 0 && spans_[i].count >= 0 &&
             spans_[i].first + spans_[i].count <= rows);
      start_[i + 1] = start_[i] + static_cast<std::size_t>(spans_[i].count);
    }
    data_.assign(start_.back(), fill);
  }
  bool hasShape(std::span<const RowSpan> spans, int rows) const {
    return rows == rows_ && spans.size() == spans_.size() &&
           std::equal(spans.begin(), spans.end(), spans_.begin());
  }

  int rows() const { return rows_; }
  int cols() const { return static_cast<int>(spans_.size()); }
  RowSpan span(int col) const { return spans_[index(col)]; }
  std::span<const RowSpan> spans() const { return spans_; }

  // The cells of column `col` within its span: element t is row span.first + t.
  std::span<float> column(int col) {
    return std::span<float>(data_).subspan(start_[index(col)], count(col));
  }
  std::span<const float> column(int col) const {
    return std::span<const float>(data_).subspan(start_[index(col)], count(col));
  }

  // The cell at (row, col) of the frame: kMissing outside the column's span.
  float operator()(int row, int col) const {
    const RowSpan s = span(col);
    if (row < s.first || row >= s.first + s.count) return kMissing;
    return column(col)[static_cast<std::size_t>(row - s.first)];
  }

  // Every column's cells, column after column.
  std::span<const float> data() const { return data_; }

 private:
  std::size_t index(int col) const {
    assert(col >= 0 && col < cols());
    return static_cast<std::size_t>(col);
  }
  std::size_t count(int col) const { return static_cast<std::size_t>(spans_[index(col)].count); }

  int rows_ = 0;
  std::vector<RowSpan> spans_;
  std::vector<std::size_t> start_;  // each column's first cell in data_
  std::vector<float, LargeArrayAllocator<float>> data_;
};

}  // namespace sylvanex
