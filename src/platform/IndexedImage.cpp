// The parts of the indexed pictures that do not depend on how a PNG is encoded.

#include "platform/IndexedPng.h"
#include "platform/SafeSave.h"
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

std::string writeIndexedPng(const std::string& path, const ScreenDevice& screen) {
  return writeIndexedPng(path, screenImage(screen));
}

std::string imageFault(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height ||
      image.palette.empty() || image.palette.size() > 256)
    return "the image is malformed";
  for (const std::uint8_t index : image.indices)
    if (index >= image.palette.size()) return "a pixel is outside the palette";
  return "";
}

std::string pictureFailure(const char* what, const std::string& path, const std::string& cause) {
  return std::string("cannot ") + what + " " + path + ": " + cause;
}

std::string savePicture(const std::string& path, const std::string& bytes) {
  SafeSave save(path);
  save.write(bytes);
  if (const SaveFault fault = save.finish())
    return pictureFailure("write", path, describeSaveError(fault.error));
  return {};
}

}  // namespace placas
