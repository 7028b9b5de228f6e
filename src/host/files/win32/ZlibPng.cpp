// Indexed PNG files where libpng is not at hand (the Windows build): the rows are compressed
// with zlib itself. The bytes need not be libpng's; the pixels and the palette are the same.

#include <zlib.h>

#include <cstdint>

#include "host/files/IndexedPng.h"

namespace placas {
namespace {

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  putBigEndian(out, static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), bytes,
                                                       static_cast<uInt>(4 + data.size()))));
}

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
  std::string data;
  if (const std::string fault = compressed(rows, data); !fault.empty())
    return pictureFailure("write", path, fault);
  putChunk(out, "IDAT", data);
  putChunk(out, "IEND", "");
  return savePicture(path, out);
}

}  // namespace placas
