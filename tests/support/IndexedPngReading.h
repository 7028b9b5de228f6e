#pragma once
// Indexed PNG files read back, number for number, to compare what the program wrote with a golden
// screen or with another run. The program itself only writes them (host/files/IndexedPng.h).

#include <string>

#include "platform/IndexedImage.h"

namespace placas::testing {

struct IndexedPngRead {
  IndexedImage image;
  std::string error;  // empty on success
};

// Reads an indexed PNG of any bit depth (indices widened to one byte each). Any other kind of
// PNG, or a file that is not a PNG, is an error.
IndexedPngRead readIndexedPng(const std::string& path);

}  // namespace placas::testing
