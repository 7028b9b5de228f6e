/*
 * Copies the screen's pixels and palette into a self-contained picture, and checks that a
 * picture's sizes and indices agree.
 */
#include "platform/IndexedImage.h"

#include "platform/ScreenDevice.h"

namespace placas {

IndexedImage screenImage(const ScreenDevice& screen) {
  IndexedImage image;
  image.width = ScreenDevice::kWidth;
  image.height = ScreenDevice::kHeight;
  image.indices = screen.pixels;
  for (int colour = 0; colour < 16; ++colour) image.palette.push_back(screen.rgbOf(colour));
  return image;
}

std::string imageFault(const IndexedImage& image) {
  // Sizes are tested for sign first, as the cast would make a negative width huge; it also keeps
  // the product from overflowing int.
  if (image.width <= 0 || image.height <= 0 ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height ||
      image.palette.empty() || image.palette.size() > 256)
    return "the image is malformed";
  for (const std::uint8_t index : image.indices)
    if (index >= image.palette.size()) return "a pixel is outside the palette";
  return "";
}

}  // namespace placas
