/*
 * Checks the indexed PNG writer by reading its files back and comparing size, palette indices and
 * colours with the source. Two sources are written: a ScreenDevice, whose 6-bit palette is scaled
 * to 8 bits, and a plain IndexedImage whose colours are taken as they are. Hand-made files test
 * the reader apart from the writer, with a low bit depth and with input it must refuse. The
 * lower-level pair filteredRows and indexedPngBytes is tested with a zlib stream compressed in the
 * test itself. Writing and reading both report a fault as text, so a test stops at a fault before
 * looking at the image.
 */
#include "host/files/IndexedPng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/ScreenDevice.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;

class IndexedPngTest : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return (folder / name).string(); }

  // The stream-buffer iterators take the bytes raw, white space included. A file that cannot be
  // opened gives an empty vector, so callers check the size before indexing.
  std::vector<unsigned char> bytesOf(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) const {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Declared before folder, which is initialised from it: members are built in the order they are
  // declared.
  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
};

TEST_F(IndexedPngTest, ScreenRoundTripsAsEightBitIndexedWithItsPalette) {
  ScreenDevice screen;
  screen.openScreen();
  std::array<std::int32_t, 16> palette{};
  // Red sits in the low byte, green in the next and blue in the third. The formulas stay within 0
  // to 63: entry 15 has red 60, green 3 and blue 45.
  for (int i = 0; i < 16; ++i) palette[i] = (i * 4) + ((63 - i * 4) << 8) + ((i * 3) << 16);
  palette[5] = 63 + (32 << 8) + (1 << 16);  // red 63, green 32, blue 1
  screen.setPalette(palette);
  // Runs of seven equal pixels, shifted from row to row, so swapped axes or a wrong row length
  // would show up in the comparison. The remainder keeps the indices within the 16 colours.
  for (int y = 0; y < ScreenDevice::kHeight; ++y)
    for (int x = 0; x < ScreenDevice::kWidth; ++x)
      screen.pixels[static_cast<std::size_t>(y) * ScreenDevice::kWidth + x] =
          static_cast<std::uint8_t>((x / 7 + y * 3) % 16);

  const std::string path = pathOf("screen.png");
  ASSERT_EQ(writeIndexedPng(path, screen), "");

  // IHDR: bit depth 8 and colour type 3 (palette), at fixed offsets after the signature.
  const std::vector<unsigned char> raw = bytesOf(path);
  // Guards the two fixed offsets below. The signature takes 8 bytes, the chunk length and type 8
  // more, width and height another 8, which puts the bit depth at byte 24 and the colour type at
  // 25.
  ASSERT_GT(raw.size(), 26u);
  EXPECT_EQ(raw[24], 8);
  EXPECT_EQ(raw[25], 3);

  const IndexedPngRead read = readIndexedPng(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, 640);
  EXPECT_EQ(read.image.height, 480);
  EXPECT_EQ(read.image.indices, screen.pixels);
  ASSERT_EQ(read.image.palette.size(), 16u);
  // Each 6-bit component v is written as round(v * 255 / 63).
  EXPECT_EQ(read.image.palette[5], (std::array<std::uint8_t, 3>{255, 130, 4}));
  // Entry 0 has red 0, green 63 and blue 0, so its green must reach the full 255. In entry 5, 32 *
  // 255 / 63 is 129.5 and rounds up to 130.
  EXPECT_EQ(read.image.palette[0], (std::array<std::uint8_t, 3>{0, 255, 0}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read.image.palette[i], screen.rgbOf(i)) << "colour " << i;
}

TEST_F(IndexedPngTest, ReadsLowBitDepthPalettesAsOneBytePerPixel) {
  // 3 x 2 pixels of 4 bits, rows {1, 2, 3} and {0, 1, 2}, a palette of black, red, green, blue.
  const std::vector<unsigned char> fourBit = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x04, 0x03, 0x00, 0x00,
      0x00, 0x6F, 0x5A, 0x7B, 0x29, 0x00, 0x00, 0x00, 0x0C, 0x50, 0x4C, 0x54, 0x45, 0x00,
      0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x9B, 0xC0, 0x13,
      0xDC, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x32,
      0x60, 0x60, 0x54, 0x00, 0x00, 0x01, 0x42, 0x00, 0x64, 0x9F, 0x9A, 0xCB, 0x83, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  const std::string path = pathOf("four.png");
  writeBytes(path, fourBit);
  const IndexedPngRead read = readIndexedPng(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, 3);
  EXPECT_EQ(read.image.height, 2);
  // Three 4-bit pixels fill a byte and a half, so a row ends in half a byte of padding. That
  // padding must not come out as a fourth index.
  EXPECT_EQ(read.image.indices, (std::vector<std::uint8_t>{1, 2, 3, 0, 1, 2}));
  // The size follows the 12 bytes of the file's palette chunk, three to a colour, and not the 16
  // colours that 4 bits could address.
  ASSERT_EQ(read.image.palette.size(), 4u);
  EXPECT_EQ(read.image.palette[3], (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(IndexedPngTest, WrittenImageOfAnySizeReadsBack) {
  IndexedImage image;
  image.width = 5;
  image.height = 3;
  // Fifteen indices for 5 x 3 pixels, all below the three palette entries. Neither the odd width
  // nor the three-colour palette is a round number that could hide a packing mistake.
  image.indices = {0, 1, 2, 1, 0, 2, 2, 2, 2, 2, 1, 0, 0, 0, 1};
  image.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  const std::string path = pathOf("small.png");
  ASSERT_EQ(writeIndexedPng(path, image), "");
  const IndexedPngRead read = readIndexedPng(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, 5);
  EXPECT_EQ(read.image.height, 3);
  EXPECT_EQ(read.image.indices, image.indices);
  EXPECT_EQ(read.image.palette, image.palette);
}

// The chunks that the page's and the Windows build's encoders wrap around their own zlib
// streams, read back by libpng, which checks every CRC, the header and the stream.
TEST_F(IndexedPngTest, ChunksAroundAnyZlibStreamReadBack) {
  IndexedImage image;
  image.width = 7;
  image.height = 4;
  // Gives 0, 2, 1 over and over. As 7 is not a multiple of 3, neighbouring rows start with
  // different indices: 0, 2, 1, 0.
  for (int k = 0; k < 28; ++k) image.indices.push_back(static_cast<std::uint8_t>(k * 5 % 3));
  image.palette = {{1, 2, 3}, {200, 100, 50}, {255, 255, 255}};
  const std::string rows = filteredRows(image);
  // A row is one filter byte followed by its 7 indices, 32 bytes in all.
  ASSERT_EQ(rows.size(), 4u * (1 + 7));
  // An upper bound for the buffer. compress2 takes size as the room available and overwrites it
  // with the length it used.
  uLongf size = ::compressBound(static_cast<uLong>(rows.size()));
  std::string stream(size, '\0');
  ASSERT_EQ(::compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                        reinterpret_cast<const Bytef*>(rows.data()),
                        static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION),
            Z_OK);
  // Drops the unused tail, which would otherwise go into the image data as stray zeros after the
  // stream.
  stream.resize(size);
  const std::string bytes = indexedPngBytes(image, stream);
  const std::string path = pathOf("chunks.png");
  writeBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  const IndexedPngRead read = readIndexedPng(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, 7);
  EXPECT_EQ(read.image.height, 4);
  EXPECT_EQ(read.image.indices, image.indices);
  EXPECT_EQ(read.image.palette, image.palette);
}

TEST_F(IndexedPngTest, WriteFailuresNameTheFileAndLeaveNothingBehind) {
  ScreenDevice screen;
  const std::string missingFolder = pathOf("no/such/folder/out.png");
  const std::string fault = writeIndexedPng(missingFolder, screen);
  EXPECT_NE(fault.find(missingFolder), std::string::npos) << fault;

  IndexedImage outside;
  outside.width = 2;
  outside.height = 1;
  outside.indices = {0, 3};  // 3 is beyond a palette of 2
  outside.palette = {{0, 0, 0}, {1, 1, 1}};
  const std::string path = pathOf("outside.png");
  EXPECT_NE(writeIndexedPng(path, outside), "");
  EXPECT_FALSE(fs::exists(path));

  IndexedImage wrongSize = outside;
  // One index for two pixels. Index 0 is within the palette, so the count is the only thing wrong
  // here.
  wrongSize.indices = {0};
  EXPECT_NE(writeIndexedPng(path, wrongSize), "");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(IndexedPngTest, ReadRefusesWhatIsNotAnIndexedPng) {
  // A valid 1 x 1 truecolour PNG.
  const std::vector<unsigned char> truecolour = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
      0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  writeBytes(pathOf("rgb.png"), truecolour);
  writeBytes(pathOf("text.png"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});

  ScreenDevice screen;
  ASSERT_EQ(writeIndexedPng(pathOf("whole.png"), screen), "");
  std::vector<unsigned char> cut = bytesOf(pathOf("whole.png"));
  // The first half keeps the PNG signature, so the reader gets past the check that stops text.png
  // and must notice the missing rest.
  cut.resize(cut.size() / 2);
  writeBytes(pathOf("cut.png"), cut);

  struct Case {
    const char* name;
    // Text the error must contain. For the last two cases it is the file name, which leaves the
    // wording of the cause open.
    const char* mentions;
  };
  const Case cases[] = {
      {"rgb.png", "not an indexed PNG"},
      {"text.png", "not a PNG"},
      {"cut.png", "cut.png"},
      {"absent.png", "absent.png"},
  };
  for (const Case& c : cases) {
    const IndexedPngRead read = readIndexedPng(pathOf(c.name));
    EXPECT_NE(read.error.find(c.mentions), std::string::npos) << c.name << ": " << read.error;
    // A refused file must yield no pixels, even the cut one, where some could be decoded before
    // the fault.
    EXPECT_TRUE(read.image.indices.empty()) << c.name;
  }
}

}  // namespace
}  // namespace placas
