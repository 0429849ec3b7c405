#include "plot/pngencode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "png_decode.h"

namespace sylvanex {
namespace {

using testing::decodePng;

// Pixels as 0xXXRRGGBB words, rows `stride` words apart; the top byte and
// the words after a row's last pixel are not part of the image.
struct Image {
  const char* name;
  int width, height;
  std::size_t stride;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> rgb;  // what the image shows
};

Image image(const char* name, int width, int height, auto pixel, std::size_t padding = 0) {
  Image im{name, width, height, static_cast<std::size_t>(width) + padding, {}, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, y) & 0xffffffu;
      im.pixels.push_back(p | 0x5a000000u);
      im.rgb.insert(im.rgb.end(),
                    {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                     static_cast<std::uint8_t>(p)});
    }
    im.pixels.insert(im.pixels.end(), padding, 0x00123456u);
  }
  return im;
}

std::string encode(const Image& im, int dotsPerInch = 300) {
  return encodePng(im.pixels, im.width, im.height, im.stride, dotsPerInch);
}

TEST(EncodePng, EveryPixelComesBackThroughAnIndependentReader) {
  std::mt19937 random(7);
  const Image images[] = {
      // A white page with a red line and a blue block: rows alike (Up),
      // runs along a row (Sub).
      image("drawing", 301, 97,
            [](int x, int y) -> std::uint32_t {
              if (y == 40 || x == y) return 0xff0000;
              if (x > 200 && y > 60) return 0x0000ff;
              return 0xffffff;
            }),
      // Smooth in both directions: the rows where Paeth or Up wins.
      image("gradient", 64, 64,
            [](int x, int y) -> std::uint32_t {
              return static_cast<std::uint32_t>((x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2));
            }),
      // Noise: None; values that wrap around in every filter.
      image("noise", 50, 30, [&](int, int) -> std::uint32_t { return random() & 0xffffff; }),
      image("one pixel", 1, 1, [](int, int) -> std::uint32_t { return 0x123456; }),
      image("one column", 1, 40, [](int, int y) -> std::uint32_t { return 0x010203u * y; }),
      // Taller than a piece of the compression: rows in several pieces, a
      // line crossing from one into the next.
      image("several pieces", 90, 300,
            [&](int x, int y) -> std::uint32_t {
              if (x == y / 4) return 0xff0000;
              return y % 97 == 0 ? (random() & 0xffffff) : 0xffffff;
            }),
      // Rows with room after their last pixel, as an image surface lays
      // them out.
      image(
          "rows with padding", 33, 140,
          [](int x, int y) -> std::uint32_t { return static_cast<std::uint32_t>(x * 7 + y); }, 3),
  };
  for (const Image& im : images) {
    SCOPED_TRACE(im.name);
    const std::string file = encode(im);
    const testing::DecodedPng png = decodePng(file);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, im.width);
    EXPECT_EQ(png.height, im.height);
    EXPECT_EQ(png.colourType, 2);         // RGB without alpha
    EXPECT_EQ(png.dotsPerMetre, 11811u);  // 300 dots per inch
    EXPECT_EQ(png.rgb, im.rgb);
  }
}

TEST(EncodePng, TheSameBytesOnAnyNumberOfThreads) {
  std::mt19937 random(3);
  const Image im =
      image("noise", 200, 700, [&](int, int) -> std::uint32_t { return random() & 0xffffff; });
  const std::string alone = encode(im);
  for (int threads : {2, 3}) {
    ThreadPool pool(threads);
    const UseThreadPool use(pool);
    EXPECT_EQ(encode(im), alone) << threads << " threads";
  }
  EXPECT_TRUE(decodePng(alone).ok);
}

TEST(EncodePng, APlainPageCompressesToLittleAndFewerPixelsThanTheImageAreRefused) {
  const Image white =
      image("white", 2000, 1500, [](int, int) -> std::uint32_t { return 0xffffff; });
  // Under a hundredth of its 9 MB of pixels.
  EXPECT_LT(encode(white).size(), 2000u * 1500u * 3u / 100u);
  EXPECT_EQ(decodePng(encode(white, 72)).dotsPerMetre, 2835u);
  EXPECT_THROW(encodePng(std::span(white.pixels).first(100), 2000, 1500, 2000, 300),
               std::invalid_argument);
  EXPECT_THROW(encodePng(white.pixels, 0, 1500, 2000, 300), std::invalid_argument);
  EXPECT_THROW(encodePng(white.pixels, 2000, 1500, 1999, 300), std::invalid_argument);
}

}  // namespace
}  // namespace sylvanex
