// A PNG file from pixels in memory: what the graphs drawn into memory (the
// PNG pages of one page) are written with, instead of the plot library's
// own PNG writer, whose strongest compression took about a sixth of a
// default run of a long collection for a page of 2000 by 1500 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sylvanex {

// A PNG of `width` by `height` pixels, 8-bit RGB without alpha, from
// `pixels`: 32-bit words 0xXXRRGGBB (cairo's 24-bit image format, the top
// byte ignored), rows `stride` words apart from the top, saying its
// resolution in `dotsPerInch` (a pHYs chunk). Every row is filtered by Up
// (less the row above) and the rows are compressed with zlib at a fast
// level, in pieces of rows side by side on the threads of the calling
// thread's pool (the same bytes on any number): the file is about a quarter
// larger than at the strongest compression and takes a tenth of the time to
// write.
std::string encodePng(std::span<const std::uint32_t> pixels, int width, int height,
                      std::size_t stride, int dotsPerInch);

// The pHYs chunk (length, type, data, CRC) that says a PNG's resolution:
// `dotsPerInch` across and down, in dots per metre.
std::string pngResolutionChunk(int dotsPerInch);

}  // namespace sylvanex
