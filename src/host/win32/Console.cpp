#include "host/win32/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace placas {

void prepareConsole() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  // Without a console (output to a file or a pipe) there is nothing to set, and nothing fails.
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace placas
