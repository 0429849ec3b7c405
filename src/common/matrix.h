// A small column-major matrix: the column is the unit of work, as one series
// or one curve is stored contiguously. Indices are 0-based.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "common/largealloc.h"

namespace sylvanex {

template <class T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols, T fill = T{}) { assign(rows, cols, fill); }

  // Resizes to rows x cols and sets every cell to `fill`; keeps the allocation
  // when it is large enough.
  void assign(int rows, int cols, T fill = T{}) {
    assert(rows >= 0 && cols >= 0);
    rows_ = rows;
    cols_ = cols;
    data_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
  }

  // Room for `cols` columns of the present rows, so that resizeColumns up to
  // there moves nothing (and touches no memory until the columns are used).
  void reserveColumns(int cols) {
    data_.reserve(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols));
  }
  // Keeps the rows and the first min(cols, cols()) columns; new columns are
  // set to `fill`.
  void resizeColumns(int cols, T fill = T{}) {
    assert(cols >= 0);
    data_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols), fill);
    cols_ = cols;
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool empty() const { return data_.empty(); }

  T& operator()(int row, int col) { return data_[index(row, col)]; }
  const T& operator()(int row, int col) const { return data_[index(row, col)]; }

  std::span<T> column(int col) {
    assert(col >= 0 && col < cols_);
    return std::span<T>(data_).subspan(columnStart(col), static_cast<std::size_t>(rows_));
  }
  std::span<const T> column(int col) const {
    assert(col >= 0 && col < cols_);
    return std::span<const T>(data_).subspan(columnStart(col), static_cast<std::size_t>(rows_));
  }

  // Sets the first `rows` cells of every column to `fill`.
  void fillRows(int rows, T fill) {
    for (int c = 0; c < cols_; ++c)
      for (int r = 0; r < rows && r < rows_; ++r) (*this)(r, c) = fill;
  }
  void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

  std::span<T> data() { return data_; }
  std::span<const T> data() const { return data_; }

 private:
  std::size_t columnStart(int col) const {
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_);
  }
  std::size_t index(int row, int col) const {
    assert(row >= 0 && row < rows_ && col >= 0 && col < cols_);
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(rows_) +
           static_cast<std::size_t>(row);
  }

  std::vector<T, LargeArrayAllocator<T>> data_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace sylvanex
