// placas_screen_cells SCREENSHOT.png: the text of the 80 x 30 cells of a screenshot the native
// program took, read as the page reads its screen for the text mirror, so that a test of the page
// can compare the two.

#include <algorithm>
#include <iostream>

#include "host/page/ScreenCells.h"
#include "support/IndexedPngReading.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: placas_screen_cells SCREENSHOT.png\n";
    return 2;
  }
  const auto read = placas::testing::readIndexedPng(argv[1]);
  placas::ScreenDevice screen;
  if (!read.error.empty() || read.image.width != placas::ScreenDevice::kWidth ||
      read.image.height != placas::ScreenDevice::kHeight) {
    std::cerr << argv[1] << ": not a screenshot of the screen: " << read.error << '\n';
    return 1;
  }
  std::copy(read.image.indices.begin(), read.image.indices.end(), screen.pixels.begin());
  std::cout << placas::screenCellsText(screen);
  return 0;
}
