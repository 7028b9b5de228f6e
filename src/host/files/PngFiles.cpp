// The parts of the PNG files that do not depend on how a PNG is encoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/cli/Translation.h"
#include "host/files/IndexedPng.h"
#include "host/files/SafeSave.h"
#include "host/files/StoredBlocks.h"
#include "platform/ScreenDevice.h"

namespace placas {

namespace {

// One chunk: length, type, data, and the CRC of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  appendBigEndian(out, crc32(std::string_view(out).substr(typeAt)));
}

}  // namespace

void appendBigEndian(std::string& out, std::uint32_t value) {
  // The cast keeps the low byte of each shift: 258 becomes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

std::string filteredRows(const IndexedImage& image) {
  std::string rows;
  const auto width = static_cast<std::size_t>(image.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows.push_back('\0');  // no filter
    // Rows lie end to end without padding, so `indices` must hold width * height bytes.
    rows.append(reinterpret_cast<const char*>(image.indices.data()) + y * width, width);
  }
  return rows;
}

std::string indexedPngBytes(const IndexedImage& image, const std::string& zlibRows) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(image.width));
  appendBigEndian(header, static_cast<std::uint32_t>(image.height));
  // The explicit 5 keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, no interlace
  putChunk(out, "IHDR", header);
  std::string colours;
  for (const auto& rgb : image.palette)
    for (const std::uint8_t component : rgb) colours.push_back(static_cast<char>(component));
  putChunk(out, "PLTE", colours);
  putChunk(out, "IDAT", zlibRows);
  putChunk(out, "IEND", "");
  return out;
}

std::string writeIndexedPng(const std::string& path, const ScreenDevice& screen) {
  return writeIndexedPng(path, screenImage(screen));
}

std::string pictureFailure(const char* what, const std::string& path, const std::string& cause) {
  // The cause too in the user's language: the system's words come in it already, the program's
  // own through the catalogue.
  const std::string said = cause.empty() ? cause : translated(cause);
  if (std::string_view(what) == "create") return translated("cannot create %s: %s", {path, said});
  return translated("cannot write %s: %s", {path, said});
}

std::string savePicture(const std::string& path, const std::string& bytes) {
  // A fault in opening needs no check here: `write` then does nothing and `finish` returns that
  // first fault.
  SafeSave save(path);
  save.write(bytes);
  if (const SaveFault fault = save.finish())
    return pictureFailure("write", path, describeSaveError(fault.error));
  return {};
}

}  // namespace placas
