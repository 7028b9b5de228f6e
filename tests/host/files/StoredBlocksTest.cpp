#include "host/files/StoredBlocks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "host/files/IndexedPng.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 draw(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(draw() & 0xFFu);
  return bytes;
}

// Sizes around the stored block's limit of 65535 bytes, where a block ends and the next begins.
const std::vector<std::size_t> kSizes = {0,     1,     2,      1000,   65534,
                                         65535, 65536, 131070, 131071, 200000};

// zlib's own checks are the reference: the same polynomial and the same sums.
TEST(StoredBlocks, ChecksEqualZlibsWholeAndPieceByPiece) {
  for (const std::size_t size : kSizes) {
    const std::string bytes = randomBytes(size, static_cast<unsigned>(size) + 7);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    const auto zlibCrc = static_cast<std::uint32_t>(::crc32(0, data, static_cast<uInt>(size)));
    const auto zlibAdler = static_cast<std::uint32_t>(::adler32(1, data, static_cast<uInt>(size)));
    EXPECT_EQ(placas::crc32(bytes), zlibCrc) << size << " bytes";
    EXPECT_EQ(placas::adler32(bytes), zlibAdler) << size << " bytes";
    // In three uneven pieces, as a long member is checked while it is written.
    const std::string_view whole(bytes);
    const std::size_t first = size / 3, second = size / 2;
    std::uint32_t running = placas::crc32(whole.substr(0, first));
    running = placas::crc32(whole.substr(first, second - first), running);
    running = placas::crc32(whole.substr(second), running);
    EXPECT_EQ(running, zlibCrc) << size << " bytes in pieces";
  }
  // The check value every CRC-32 is known by: "123456789".
  EXPECT_EQ(placas::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(placas::adler32("Wikipedia"), 0x11E60398u);
}

TEST(StoredBlocks, ZlibInflatesTheStreamBackToEveryByte) {
  for (const std::size_t size : kSizes) {
    const std::string raw = randomBytes(size, static_cast<unsigned>(size) + 11);
    const std::string stream = storedZlib(raw);
    // Two bytes of header, five per block (at least one), four of check.
    const std::size_t blocks = size == 0 ? 1 : (size + 65534) / 65535;
    EXPECT_EQ(stream.size(), 2 + size + 5 * blocks + 4) << size << " bytes";
    std::string back(size + 1, '\0');
    uLongf length = static_cast<uLongf>(back.size());
    ASSERT_EQ(::uncompress(reinterpret_cast<Bytef*>(back.data()), &length,
                           reinterpret_cast<const Bytef*>(stream.data()),
                           static_cast<uLong>(stream.size())),
              Z_OK)
        << size << " bytes";
    back.resize(length);
    EXPECT_TRUE(back == raw) << size << " bytes";
  }
}

// The page's pictures, made here the way the page makes them and read back by libpng: a
// picture of more than one stored block, so that every block's header and the check are read.
TEST(StoredBlocks, PagesPictureReadsBackThroughLibpng) {
  IndexedImage image;
  image.width = 640;
  image.height = 480;
  image.palette.resize(16);
  for (std::size_t c = 0; c < 16; ++c)
    image.palette[c] = {static_cast<std::uint8_t>(c * 16), static_cast<std::uint8_t>(255 - c),
                        static_cast<std::uint8_t>(c * 3)};
  for (int k = 0; k < 640 * 480; ++k)
    image.indices.push_back(static_cast<std::uint8_t>((k / 7 + k % 640 * 3) % 16));
  const std::string rows = filteredRows(image);
  ASSERT_GT(rows.size(), 65535u * 4);
  testing::ScratchFolder scratch;
  const auto path = scratch.path() / "page.png";
  testing::writeFile(path, indexedPngBytes(image, storedZlib(rows)));
  const testing::IndexedPngRead read = testing::readIndexedPng(path.string());
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, 640);
  EXPECT_EQ(read.image.height, 480);
  EXPECT_TRUE(read.image.indices == image.indices);
  EXPECT_EQ(read.image.palette, image.palette);
}

}  // namespace
}  // namespace placas
