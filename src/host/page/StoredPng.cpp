// Indexed PNG files where libpng is not at hand (the browser build): the image data is deflate in
// stored blocks, uncompressed, which every PNG reader takes.

#include <algorithm>
#include <cstdint>

#include "host/files/IndexedPng.h"

namespace placas {
namespace {

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32 check.
std::string storedZlib(const std::string& raw) {
  std::string out("\x78\x01", 2);
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? '\x01' : '\x00');
    const auto n = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~n);
    out.push_back(static_cast<char>(n & 0xFFu));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(complement & 0xFFu));
    out.push_back(static_cast<char>(complement >> 8));
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521u;
    b = (b + a) % 65521u;
  }
  appendBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string writeIndexedPng(const std::string& path, const IndexedImage& image) {
  const std::string malformed = imageFault(image);
  if (!malformed.empty()) return pictureFailure("write", path, malformed);
  return savePicture(path, indexedPngBytes(image, storedZlib(filteredRows(image))));
}

}  // namespace placas
