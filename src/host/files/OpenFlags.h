#pragma once
// The flags every file the program opens itself takes besides its access: kept from programs it
// starts (O_CLOEXEC; O_NOINHERIT on Windows), and on Windows in binary mode, or the C library
// would turn each line end into CR LF and break a picture.

#include <fcntl.h>

namespace placas {

#ifdef _WIN32
inline constexpr int kOwnFileFlags = O_BINARY | O_NOINHERIT;
#else
inline constexpr int kOwnFileFlags = O_CLOEXEC;
#endif

}  // namespace placas
