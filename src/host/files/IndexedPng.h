#pragma once
// Screens as 8-bit indexed PNG files: each pixel's value is its palette number and the PLTE chunk
// holds the palette in use, so a picture can be compared number for number. The tests read them
// back with tests/support/IndexedPngReading.h.

#include <string>

#include "platform/IndexedImage.h"

namespace placas {

class ScreenDevice;

// "cannot <what> <path>: <cause>", as every failure of a picture reads.
std::string pictureFailure(const char* what, const std::string& path, const std::string& cause);

// Saves the encoded picture whole, as every file the program writes is saved; "" on success.
std::string savePicture(const std::string& path, const std::string& bytes);

// Writes (creating or replacing) `path`; returns an empty text on success, else what failed,
// naming the file.
std::string writeIndexedPng(const std::string& path, const ScreenDevice& screen);
std::string writeIndexedPng(const std::string& path, const IndexedImage& image);

}  // namespace placas
