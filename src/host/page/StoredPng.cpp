// Indexed PNG files where libpng is not at hand (the browser build): the image data is deflate in
// stored blocks, uncompressed, which every PNG reader takes.

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/files/IndexedPng.h"

namespace placas {
namespace {

std::uint32_t crc32Of(const std::string& bytes, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i)
    crc = table[(crc ^ static_cast<std::uint8_t>(bytes[i])) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  putBigEndian(out, crc32Of(out, typeAt));
}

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
  putBigEndian(out, (b << 16) | a);
  return out;
}

std::string pngBytes(const IndexedImage& image) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(image.width));
  putBigEndian(header, static_cast<std::uint32_t>(image.height));
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, no interlace
  putChunk(out, "IHDR", header);
  std::string colours;
  for (const auto& rgb : image.palette)
    for (const std::uint8_t component : rgb) colours.push_back(static_cast<char>(component));
  putChunk(out, "PLTE", colours);
  std::string rows;
  const auto width = static_cast<std::size_t>(image.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows.push_back('\0');  // no filter
    rows.append(reinterpret_cast<const char*>(image.indices.data()) + y * width, width);
  }
  putChunk(out, "IDAT", storedZlib(rows));
  putChunk(out, "IEND", "");
  return out;
}

}  // namespace

std::string writeIndexedPng(const std::string& path, const IndexedImage& image) {
  const std::string malformed = imageFault(image);
  if (!malformed.empty()) return pictureFailure("write", path, malformed);
  const std::string bytes = pngBytes(image);
  return savePicture(path, bytes);
}

}  // namespace placas
