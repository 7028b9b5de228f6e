// Indexed PNG files where libpng is not at hand (the Windows build): the rows are compressed
// with zlib itself. The bytes need not be libpng's; the pixels and the palette are the same.

#include <zlib.h>

#include "host/files/IndexedPng.h"

namespace placas {
namespace {

// "" with `out` set, or what failed.
std::string compressed(const std::string& raw, std::string& out) {
  uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
  out.assign(size, '\0');
  const int status = ::compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(raw.data()),
                                 static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  if (status != Z_OK) return std::string("zlib: ") + ::zError(status);
  out.resize(size);
  return "";
}

}  // namespace

std::string writeIndexedPng(const std::string& path, const IndexedImage& image) {
  const std::string malformed = imageFault(image);
  if (!malformed.empty()) return pictureFailure("write", path, malformed);
  std::string data;
  if (const std::string fault = compressed(filteredRows(image), data); !fault.empty())
    return pictureFailure("write", path, fault);
  return savePicture(path, indexedPngBytes(image, data));
}

}  // namespace placas
