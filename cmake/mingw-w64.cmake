# The Windows program cross-built on Debian: MinGW-w64's GCC with POSIX threads (std::thread),
# linked statically so that placas.exe needs no runtime libraries beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLACAS_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLACAS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLACAS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PLACAS_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PLACAS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise answer with this machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PLACAS_MINGW}/lib/pkgconfig)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
