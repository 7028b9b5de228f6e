// Indexed PNG files where libpng is not at hand (the browser build): the image data is deflate in
// stored blocks, uncompressed (host/files/StoredBlocks.h), which every PNG reader takes.

#include "host/files/IndexedPng.h"
#include "host/files/StoredBlocks.h"

namespace placas {

std::string writeIndexedPng(const std::string& path, const IndexedImage& image) {
  const std::string malformed = imageFault(image);
  if (!malformed.empty()) return pictureFailure("write", path, malformed);
  return savePicture(path, indexedPngBytes(image, storedZlib(filteredRows(image))));
}

}  // namespace placas
