#include "support/IndexedPngReading.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/files/IndexedPng.h"
#include "host/files/libpng/PngFailure.h"

namespace placas::testing {

namespace {

// Owns a FILE* for the length of one call.
struct OpenFile {
  std::FILE* file;
  explicit OpenFile(std::FILE* f) : file(f) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (file != nullptr) std::fclose(file);
  }
};

// What the reader needs from the header. The palette stays owned by libpng.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colourType = 0;
  png_colorp colours = nullptr;
  int colourCount = 0;
};

// Far more than any screen; it keeps a damaged header from asking for gigabytes.
constexpr std::uint64_t kLargestImage = std::uint64_t{1} << 26;

// The two steps that may jump back from libpng are kept in functions of their own holding only
// plain data, so a jump never passes over a C++ object.
bool readHeader(png_structp png, png_infop info, std::FILE* file, int signatureBytes,
                PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, signatureBytes);
  png_read_info(png, info);
  header.colourType = png_get_color_type(png, info);
  if (header.colourType != PNG_COLOR_TYPE_PALETTE) return true;
  png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
  png_read_update_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  png_get_PLTE(png, info, &header.colours, &header.colourCount);
  return true;
}

bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

IndexedPngRead readIndexedPng(const std::string& path) {
  IndexedPngRead result;
  OpenFile in(std::fopen(path.c_str(), "rb"));
  if (in.file == nullptr) {
    result.error = pictureFailure("read", path, std::strerror(errno));
    return result;
  }
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, in.file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    result.error = pictureFailure("read", path, "not a PNG file");
    return result;
  }

  PngFailure failure;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    result.error = pictureFailure("read", path, "out of memory");
    return result;
  }

  PngHeader header;
  const char* fault = nullptr;
  if (!readHeader(png, info, in.file, sizeof signature, header)) {
    fault = failure.message;
  } else if (header.colourType != PNG_COLOR_TYPE_PALETTE) {
    fault = "not an indexed PNG";
  } else if (static_cast<std::uint64_t>(header.width) * header.height > kLargestImage) {
    fault = "the image is too large";
  } else {
    IndexedImage& image = result.image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.indices.resize(static_cast<std::size_t>(header.width) * header.height);
    for (int i = 0; i < header.colourCount; ++i)
      image.palette.push_back(
          {header.colours[i].red, header.colours[i].green, header.colours[i].blue});
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
      rows[y] = image.indices.data() + static_cast<std::size_t>(y) * header.width;
    if (!readRows(png, rows.data())) fault = failure.message;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (fault != nullptr) {
    result.image = {};
    result.error = pictureFailure("read", path, fault);
  }
  return result;
}

}  // namespace placas::testing
