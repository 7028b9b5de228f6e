#pragma once
// How libpng's failures reach the caller: libpng reports them through a callback that must not
// return, so the callback keeps the message here and jumps back to the set-up point of the call.
// Used by the program's writer and by the tests' reader alike.

#include <png.h>

#include <cstdio>

namespace placas {

struct PngFailure {
  char message[256] = "";
};

[[noreturn]] inline void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (an odd chunk a reader can pass over) change nothing that is written or read.
inline void onPngWarning(png_structp, png_const_charp) {}

}  // namespace placas
