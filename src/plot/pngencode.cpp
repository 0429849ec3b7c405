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

#include "common/parallel.h"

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

// The image data is compressed in pieces of this many rows, side by side on
// the run's threads, each piece a run of raw deflate blocks that ends on a
// byte boundary (a sync flush), so that the pieces joined are one deflate
// stream. The pieces are cut by rows, not by threads: the file is the same
// bytes on any number of threads.
constexpr int kRowsPerPiece = 128;

// Deflates rows `first` .. `last` - 1 of the image into raw deflate blocks,
// each row led by its filter (Up: the row less the row above, which leaves
// the plain background of a graph as zeros); the stream's last piece is
// finished, the others flushed to a byte boundary. Gives the Adler-32 of
// the filtered bytes in `checksum`.
std::string deflatePiece(std::span<const std::uint32_t> pixels, int width, std::size_t stride,
                         int first, int last, bool finalPiece, uLong& checksum) {
  constexpr std::size_t kBytesPerPixel = 3;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  z_stream stream{};
  if (::deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  std::string packed;
  std::array<std::uint8_t, 1 << 15> chunk{};
  auto pack = [&](const std::uint8_t* bytes, std::size_t n, int flush) {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(n);
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      if (::deflate(&stream, flush) == Z_STREAM_ERROR) {
        ::deflateEnd(&stream);
        throw std::bad_alloc();
      }
      packed.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  checksum = ::adler32(0L, Z_NULL, 0);
  std::vector<std::uint8_t> row(rowBytes + 1);
  row[0] = 2;  // Up
  for (int y = first; y < last; ++y) {
    const std::uint32_t* pixel = pixels.data() + static_cast<std::size_t>(y) * stride;
    const std::uint32_t* above = y > 0 ? pixel - stride : nullptr;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const std::uint32_t here = pixel[x], up = above != nullptr ? above[x] : 0;
      std::uint8_t* out = row.data() + 1 + x * kBytesPerPixel;
      for (std::size_t c = 0; c < kBytesPerPixel; ++c) {
        const int shift = 16 - 8 * static_cast<int>(c);  // red, green, blue
        out[c] = static_cast<std::uint8_t>((here >> shift) - (up >> shift));
      }
    }
    checksum = ::adler32(checksum, row.data(), static_cast<uInt>(row.size()));
    const int flush = y + 1 < last ? Z_NO_FLUSH : finalPiece ? Z_FINISH : Z_SYNC_FLUSH;
    pack(row.data(), row.size(), flush);
  }
  ::deflateEnd(&stream);
  return packed;
}

}  // namespace

std::string pngResolutionChunk(int dotsPerInch) {
  // Dots per metre, the same across and down; unit 1 (the metre).
  const auto perMetre = static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
  std::string physical;
  putBigEndian(physical, perMetre);
  putBigEndian(physical, perMetre);
  physical.push_back('\1');
  std::string chunk;
  putChunk(chunk, "pHYs", physical);
  return chunk;
}

std::string encodePng(std::span<const std::uint32_t> pixels, int width, int height,
                      std::size_t stride, int dotsPerInch) {
  if (width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) ||
      pixels.size() <
          stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width))
    throw std::invalid_argument("encodePng: fewer pixels than the image has");
  const int pieces = (height + kRowsPerPiece - 1) / kRowsPerPiece;
  std::vector<std::string> packedPieces(static_cast<std::size_t>(pieces));
  std::vector<uLong> checksums(static_cast<std::size_t>(pieces));
  std::vector<uLong> lengths(static_cast<std::size_t>(pieces));
  parallelFor(pieces, [&](int piece, int) {
    const int first = piece * kRowsPerPiece, last = std::min(height, first + kRowsPerPiece);
    const auto p = static_cast<std::size_t>(piece);
    packedPieces[p] =
        deflatePiece(pixels, width, stride, first, last, piece + 1 == pieces, checksums[p]);
    lengths[p] = static_cast<uLong>(last - first) * (static_cast<uLong>(width) * 3 + 1);
  });
  // A zlib stream: its header (deflate, a 32 kB window, the "fast" level
  // flag), the pieces, and the Adler-32 of all the filtered bytes.
  std::string packed("\x78\x5e", 2);
  uLong checksum = checksums[0];
  for (std::size_t p = 0; p < packedPieces.size(); ++p) {
    packed += packedPieces[p];
    const auto length = static_cast<z_off_t>(lengths[p]);
    if (p > 0) checksum = ::adler32_combine(checksum, checksums[p], length);
  }
  putBigEndian(packed, static_cast<std::uint32_t>(checksum));

  std::string png("\x89PNG\r\n\x1a\n");
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filtering,
  // not interlaced.
  header.append(std::string_view("\x08\x02\x00\x00\x00", 5));
  putChunk(png, "IHDR", header);
  png += pngResolutionChunk(dotsPerInch);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace sylvanex
