/*
 * Turns a palette image into an 8-bit PNG held in a string, then passes the finished bytes to
 * savePicture. The image is checked first, and writeImage makes the libpng calls that may jump out
 * on an error. Such an error leaves its text in PngFailure and comes back as false, so libpng's
 * structs are freed on either outcome.
 */
#include "host/files/IndexedPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/files/libpng/PngFailure.h"

namespace placas {

namespace {

struct PngWriteJob {
  std::string* bytes;
  png_uint_32 width;
  png_uint_32 height;
  const png_color* colours;
  int colourCount;
  png_bytepp rows;
};

// The picture is made in memory and saved whole, like every file the program writes.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// A null flush function would make libpng use its own, which takes the io pointer for a FILE*;
// here it is a string.
void noFlush(png_structp) {}

bool writeImage(png_structp png, png_infop info, const PngWriteJob& job) {
  // A libpng error further down jumps back here with 1. The jump runs no destructors, so strings
  // and vectors stay in the caller.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, job.bytes, appendToBytes, noFlush);
  png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, job.colours, job.colourCount);
  png_write_info(png, info);
  png_write_image(png, job.rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string writeIndexedPng(const std::string& path, const IndexedImage& image) {
  const std::string malformed = imageFault(image);
  if (!malformed.empty()) return pictureFailure("write", path, malformed);

  std::vector<png_color> colours;
  for (const auto& rgb : image.palette) colours.push_back({rgb[0], rgb[1], rgb[2]});
  std::vector<png_const_bytep> rows;
  // Rows point into image.indices without a copy: at width 5, row 2 starts at index 10.
  for (int y = 0; y < image.height; ++y)
    rows.push_back(image.indices.data() + static_cast<std::size_t>(y) * image.width);

  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // A null info covers both failures, and the destroy call accepts a null png.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return pictureFailure("write", path, "out of memory");
  }
  std::string bytes;
  const PngWriteJob job{
      &bytes,         static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
      colours.data(), static_cast<int>(colours.size()),      const_cast<png_bytepp>(rows.data())};
  const bool made = writeImage(png, info, job);
  png_destroy_write_struct(&png, &info);
  if (!made) return pictureFailure("write", path, failure.message);

  return savePicture(path, bytes);
}

}  // namespace placas
