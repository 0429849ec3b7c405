// A small PNG reader for the tests, written from the PNG format itself
// (chunks with CRCs, one zlib stream over the IDAT chunks, the five row
// filters), independent of the program's own writer: 8-bit RGB and RGBA,
// not interlaced. Every pixel comes back as its red, green and blue.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace sylvanex::testing {

// Result of decodePng. ok is set only once every row has been unfiltered; before that, error says
// where reading stopped and rgb may hold only some rows.
struct DecodedPng {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  int colourType = 0;
  std::uint32_t dotsPerMetre = 0;  // from pHYs; 0 without
  std::vector<std::uint8_t> rgb;   // 3 bytes a pixel
};

// Reads four bytes from `at` as one big-endian unsigned number, the order PNG uses for lengths,
// sizes and CRCs.
inline std::uint32_t pngBigEndian(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(b[at + 3])};
}

inline DecodedPng decodePng(std::string_view file) {
  DecodedPng png;
  if (!file.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) {
    png.error = "no PNG signature";
    return png;
  }
  std::string idat;
  bool ended = false;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so one chunk spans 12
  // + length bytes.
  for (std::size_t at = 8; at < file.size();) {
    if (at + 12 > file.size()) {
      png.error = "a chunk cut short";
      return png;
    }
    const std::uint32_t length = pngBigEndian(file, at);
    const std::string_view typeAndData = file.substr(at + 4, 4 + std::size_t{length});
    const std::string_view type = typeAndData.substr(0, 4), data = typeAndData.substr(4);
    // The CRC covers the type and the data but not the length; zlib's crc32 with a zero start is
    // the CRC that PNG uses.
    const auto crc =
        static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(typeAndData.data()),
                                           static_cast<uInt>(typeAndData.size())));
    if (crc != pngBigEndian(file, at + 8 + length)) {
      png.error = "bad CRC of chunk " + std::string(type);
      return png;
    }
    if (type == "IHDR") {
      png.width = static_cast<int>(pngBigEndian(data, 0));
      png.height = static_cast<int>(pngBigEndian(data, 4));
      png.colourType = static_cast<std::uint8_t>(data[9]);
      if (data[8] != 8 || (png.colourType != 2 && png.colourType != 6) || data[12] != 0) {
        png.error = "not 8-bit RGB(A) without interlace";
        return png;
      }
    } else if (type == "pHYs") {
      png.dotsPerMetre = pngBigEndian(data, 0);
    } else if (type == "IDAT") {
      // The single zlib stream may be split over several IDAT chunks, so their data is joined
      // before inflating.
      idat.append(data);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended) {
    png.error = "no IEND";
    return png;
  }
  // Colour type 6 adds an alpha byte to each pixel; it counts for the filters but is never copied
  // into rgb.
  const std::size_t channels = png.colourType == 6 ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * channels;
  // Each row is preceded by one filter-type byte. For example, 301 by 97 RGB gives (903 + 1) * 97
  // = 87688 bytes.
  std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(png.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (::uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
      rawSize != raw.size()) {
    png.error = "image data does not inflate to the image's size";
    return png;
  }
  // previous starts as zeros, so the Up, Average and Paeth filters on the first row see an
  // all-zero row above.
  std::vector<std::uint8_t> previous(rowBytes, 0), row(rowBytes);
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t* in = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    const int filter = in[0];
    for (std::size_t k = 0; k < rowBytes; ++k) {
      // a is the same channel one pixel to the left, b is the byte above, and c is the byte
      // above-left; bytes before the row's start count as zero.
      const int a = k >= channels ? row[k - channels] : 0;
      const int b = previous[k];
      const int c = k >= channels ? previous[k - channels] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          // Average truncates: a = 200 and b = 101 give 150.
          predictor = (a + b) / 2;
          break;
        case 4: {
          // Paeth takes whichever of a, b or c is nearest to a + b - c, with ties going to a, then
          // b. For example, a = 10, b = 20, c = 15 gives p = 15, pa = 5, pb = 5, pc = 0, so c is
          // chosen.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          png.error = "unknown filter";
          return png;
      }
      // The cast wraps the sum modulo 256, as the filters define it.
      row[k] = static_cast<std::uint8_t>(in[1 + k] + predictor);
    }
    for (int x = 0; x < png.width; ++x)
      for (std::size_t ch = 0; ch < 3; ++ch)
        png.rgb.push_back(row[static_cast<std::size_t>(x) * channels + ch]);
    // The swap makes this row the one above the next; the old buffer is fully rewritten before any
    // of it is read again.
    previous.swap(row);
  }
  png.ok = true;
  return png;
}

}  // namespace sylvanex::testing
