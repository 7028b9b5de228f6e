// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down reach a console program
// as calls of its console handler, on a thread of their own: the handler removes the temporary
// file being written (opened so that it can be deleted while open), so that the file it was to
// replace stays as it was, and the program ends as it would have. A window hears of a session's end
// by itself and calls removeTemporaryNow (host/files/win32/SessionEnd.h).

#include <windows.h>

#include <atomic>
#include <cstring>

#include "host/files/InterruptCleanup.h"
#include "host/files/win32/SessionEnd.h"
#include "host/files/win32/WideText.h"

namespace placas {

namespace {

// The handler reaches no object the program passes around, so the slot is the one piece of state
// kept at file scope; it is written only by the thread that saves.
struct TemporarySlot {
  wchar_t path[32768] = {};
  std::atomic<bool> filled{false};
};

TemporarySlot slot;

BOOL WINAPI onConsoleEvent(DWORD event) {
  removeTemporaryNow();
  // Ctrl+C and Ctrl+Break end the program as Windows' own handler does, with its status, but at
  // once: nothing of the run is left to finish, and the C library's exit could wait for a lock
  // that the interrupted thread holds. The console closed, a logoff or a shutdown are left to
  // the system, which ends the program itself.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return FALSE;
}

}  // namespace

void removeTemporaryNow() {
  if (slot.filled.exchange(false, std::memory_order_acq_rel)) ::DeleteFileW(slot.path);
}

void installInterruptCleanup() {
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void rememberTemporary(const char* path) {
  slot.filled.store(false, std::memory_order_release);
  const std::wstring wide = wideFromUtf8(path);
  if (wide.size() >= sizeof slot.path / sizeof slot.path[0]) return;
  std::memcpy(slot.path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  slot.filled.store(true, std::memory_order_release);
}

void forgetTemporary() {
  slot.filled.store(false, std::memory_order_release);
}

}  // namespace placas
