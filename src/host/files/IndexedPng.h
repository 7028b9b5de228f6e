#pragma once
// Screens as 8-bit indexed PNG files: each pixel's value is its palette number and the PLTE chunk
// holds the palette in use, so a picture can be compared number for number. The tests read them
// back with tests/support/IndexedPngReading.h.

#include <cstdint>
#include <string>

#include "platform/IndexedImage.h"

namespace placas {

class ScreenDevice;

// "cannot <what> <path>: <cause>", as every failure of a picture reads.
std::string pictureFailure(const char* what, const std::string& path, const std::string& cause);

// Saves the encoded picture whole, as every file the program writes is saved; "" on success.
std::string savePicture(const std::string& path, const std::string& bytes);

// The PNG of `image` whose image data is `zlibRows`, the zlib stream of its filtered rows:
// signature, IHDR (8-bit indexed, no interlace), PLTE, IDAT and IEND, each with its CRC. For the
// encoders that make the stream themselves (stored blocks in the page, zlib on Windows).
std::string indexedPngBytes(const IndexedImage& image, const std::string& zlibRows);

// The rows of `image` as the image data holds them before compression: each row a filter byte
// (none) and its palette numbers.
std::string filteredRows(const IndexedImage& image);

// `value` appended as four bytes, most significant first, as PNG and zlib write their numbers.
void appendBigEndian(std::string& out, std::uint32_t value);

// Writes (creating or replacing) `path`; returns an empty text on success, else what failed,
// naming the file.
std::string writeIndexedPng(const std::string& path, const ScreenDevice& screen);
std::string writeIndexedPng(const std::string& path, const IndexedImage& image);

}  // namespace placas
