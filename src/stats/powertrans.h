// Adaptive power transformation of ring-width series: a power estimated per
// series from the dependence of its local spread on its local level.
#pragma once

#include <span>

#include "common/dataset.h"
#include "common/matrix.h"

namespace sylvanex {

// Transforms every series i < nser of `rw` (series layout: column i holds
// its values from row 0, iyr[i].last - iyr[i].first + 1 of them) with the
// power 1 - slope of ln|x(t) - x(t-1)| on ln x(t), limited to 0..1 (0 means
// the logarithm), and maps it back onto the series' former range. A series
// with no usable point for the regression, or one that the transformation
// would make constant, is left unchanged with power 1. Returns the mean
// power over the series (1 when there are none).
float slpt1(Matrix<float>& rw, std::span<const SeriesYears> iyr, int nser);

// Slope of the least-squares line through (x(k), y(k)) (equal lengths); 0
// when the x values do not vary, or there are no points.
float trend2(std::span<const float> x, std::span<const float> y);

}  // namespace sylvanex
