#include "host/win32/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/files/win32/WideText.h"
#include "host/window/TitleNotices.h"

namespace placas {

namespace {

struct StandardStream {
  std::FILE* (*stream)();
  int descriptor;  // the C library's: 0, 1 or 2, which stdin, stdout and stderr stand on
  DWORD handle;    // Windows' STD_INPUT_HANDLE and the others
  const wchar_t* device;
  DWORD access;
  int mode;
};

constexpr StandardStream kStreams[] = {
    {[] { return stdin; }, 0, STD_INPUT_HANDLE, L"CONIN$", GENERIC_READ | GENERIC_WRITE, _O_RDONLY},
    {[] { return stdout; }, 1, STD_OUTPUT_HANDLE, L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
     _O_WRONLY},
    {[] { return stderr; }, 2, STD_ERROR_HANDLE, L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
     _O_WRONLY},
};

// A file, a pipe or a console the stream was given when the program started: the C library
// took it up then, and it stays.
bool given(const StandardStream& stream) {
  const HANDLE handle = ::GetStdHandle(stream.handle);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Puts the stream on the console the program is now attached to, under the same descriptor, so
// that stdout, stderr and writes to descriptor 1 all reach it; false without a console.
bool putOnConsole(const StandardStream& stream) {
  const HANDLE console =
      ::CreateFileW(stream.device, stream.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), stream.mode);
  if (opened < 0) {
    ::CloseHandle(console);
    return false;
  }
  if (opened != stream.descriptor) {
    const int moved = ::_dup2(opened, stream.descriptor);
    ::_close(opened);
    if (moved != 0) return false;
  }
  ::SetStdHandle(stream.handle, reinterpret_cast<HANDLE>(::_get_osfhandle(stream.descriptor)));
  // The C library may have left a stream it found no handle for on no descriptor at all (Wine's
  // does, -2, and its freopen then refuses it), failing every write: it is put back on its own.
  std::FILE* const file = stream.stream();
  file->_file = stream.descriptor;
  file->_flag &= ~(_IOERR | _IOEOF);
  // Unbuffered, a console stream may be written a byte at a time (Wine's is), and the console
  // then shows a letter of two bytes in UTF-8 as two wrong ones: each message is flushed whole.
  if (stream.descriptor != 0) std::setvbuf(file, nullptr, _IOFBF, 4096);
  return true;
}

}  // namespace

void prepareConsole() {
  bool wasGiven[3];
  for (const StandardStream& stream : kStreams) wasGiven[stream.descriptor] = given(stream);
  // Fails where no console started the program (the desktop, the Start menu), and where the
  // program has one already: either way the streams not given go to the console there is, if
  // any, or nowhere.
  ::AttachConsole(ATTACH_PARENT_PROCESS);
  for (const StandardStream& stream : kStreams)
    if (!wasGiven[stream.descriptor]) putOnConsole(stream);
  ::_setmode(::_fileno(stdin), _O_BINARY);
  // Without a console (output to a file or a pipe) there is nothing to set, and nothing fails.
  ::SetConsoleOutputCP(CP_UTF8);
}

bool standardErrorIsSeen() {
  return given(kStreams[2]);
}

void showRefusal(const std::string& why) {
  ::MessageBoxW(nullptr, wideFromUtf8(why).c_str(), wideFromUtf8(kWindowTitle).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace placas
