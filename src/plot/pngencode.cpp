#include "plot/pngencode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sylvanex {

namespace {

// zlib's level for the image data: fast, and nearly as small as the default
// on drawings of lines and text on a plain background.
constexpr int kDeflateLevel = 2;

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::string& out, std::string_view type, std::string_view data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type);
  out.append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  putBigEndian(out, static_cast<std::uint32_t>(
                        ::crc32(0L, bytes, static_cast<uInt>(type.size() + data.size()))));
}

std::uint8_t paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(pb <= pc ? up : upLeft);
}

// The sum of the filtered bytes taken as signed values, the measure by
// which a row's filter is chosen.
long sumOfMagnitudes(const std::uint8_t* row, std::size_t n) {
  long sum = 0;
  for (std::size_t k = 0; k < n; ++k)
    sum += std::abs(static_cast<int>(static_cast<std::int8_t>(row[k])));
  return sum;
}

}  // namespace

std::string encodePng(std::span<const std::uint8_t> rgba, int width, int height, int dotsPerInch) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::invalid_argument("encodePng: fewer pixels than the image has");
  constexpr std::size_t kBytesPerPixel = 3;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  // Each row is filtered and handed to the compressor as it comes, so that
  // nothing of the size of the image is held beside the pixels.
  z_stream stream{};
  if (::deflateInit(&stream, kDeflateLevel) != Z_OK) throw std::bad_alloc();
  std::string packed;
  std::array<std::uint8_t, 1 << 16> chunk{};
  auto pack = [&](const std::uint8_t* bytes, std::size_t n, int flush) {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(n);
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      const int status = ::deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) {
        ::deflateEnd(&stream);
        throw std::bad_alloc();
      }
      packed.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in != 0));
  };
  std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes);
  std::array<std::vector<std::uint8_t>, 4> trial;
  for (auto& t : trial) t.resize(rowBytes + 1);
  // Filter numbers: 0 None, 1 Sub, 2 Up, 4 Paeth; each row is led by its own.
  trial[0][0] = 0;
  trial[1][0] = 1;
  trial[2][0] = 2;
  trial[3][0] = 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
      for (std::size_t c = 0; c < kBytesPerPixel; ++c)
        current[x * kBytesPerPixel + c] = pixel[x * 4 + c];
    for (std::size_t k = 0; k < rowBytes; ++k) {
      const int left = k >= kBytesPerPixel ? current[k - kBytesPerPixel] : 0;
      const int up = previous[k];
      const int upLeft = k >= kBytesPerPixel ? previous[k - kBytesPerPixel] : 0;
      trial[0][k + 1] = current[k];
      trial[1][k + 1] = static_cast<std::uint8_t>(current[k] - left);
      trial[2][k + 1] = static_cast<std::uint8_t>(current[k] - up);
      trial[3][k + 1] = static_cast<std::uint8_t>(current[k] - paeth(left, up, upLeft));
    }
    std::size_t best = 0;
    long bestSum = sumOfMagnitudes(trial[0].data() + 1, rowBytes);
    for (std::size_t f = 1; f < trial.size(); ++f) {
      const long sum = sumOfMagnitudes(trial[f].data() + 1, rowBytes);
      if (sum < bestSum) {
        bestSum = sum;
        best = f;
      }
    }
    pack(trial[best].data(), rowBytes + 1, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
    previous.swap(current);
  }
  ::deflateEnd(&stream);

  std::string png("\x89PNG\r\n\x1a\n");
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filtering,
  // not interlaced.
  header.append(std::string_view("\x08\x02\x00\x00\x00", 5));
  putChunk(png, "IHDR", header);
  // Dots per metre, the same across and down; unit 1 (the metre).
  const auto perMetre = static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
  std::string physical;
  putBigEndian(physical, perMetre);
  putBigEndian(physical, perMetre);
  physical.push_back('\1');
  putChunk(png, "pHYs", physical);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace sylvanex
