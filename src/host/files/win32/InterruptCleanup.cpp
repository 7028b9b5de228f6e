// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down reach a console program
// as calls of its console handler, on a thread of their own: the handler removes the temporary
// files being written (opened so that they can be deleted while open), so that the files they were
// to replace stay as they were, and the program ends as it would have. While the files of a save
// of several are put in place, it waits for them all. A window hears of a session's end
// by itself and calls removeTemporaryNow (host/files/win32/SessionEnd.h).

#include <windows.h>

#include <atomic>
#include <cstring>

#include "host/files/InterruptCleanup.h"
#include "host/files/win32/SessionEnd.h"
#include "host/files/win32/WideText.h"

namespace placas {

namespace {

// The handler reaches no object the program passes around, so the slots are the one piece of
// state kept at file scope; they are written only by the thread that saves.
struct TemporarySlot {
  wchar_t path[32768] = {};
  std::atomic<bool> filled{false};
};

struct Cleanup {
  TemporarySlot slots[kTemporarySlots];
  // Held while the files of a save of several are put in place (InterruptsDeferred): the
  // handler, on its own thread, waits for it.
  SRWLOCK placing = SRWLOCK_INIT;
};

Cleanup cleanup;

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
  // Once the files being put in place are all there.
  ::AcquireSRWLockExclusive(&cleanup.placing);
  for (TemporarySlot& slot : cleanup.slots)
    if (slot.filled.exchange(false, std::memory_order_acq_rel)) ::DeleteFileW(slot.path);
  ::ReleaseSRWLockExclusive(&cleanup.placing);
}

void installInterruptCleanup() {
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int rememberTemporary(const char* path) {
  const std::wstring wide = wideFromUtf8(path);
  for (int number = 0; number < kTemporarySlots; ++number) {
    TemporarySlot& slot = cleanup.slots[number];
    if (slot.filled.load(std::memory_order_acquire)) continue;
    if (wide.size() >= sizeof slot.path / sizeof slot.path[0]) return -1;
    std::memcpy(slot.path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    slot.filled.store(true, std::memory_order_release);
    return number;
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && slot < kTemporarySlots)
    cleanup.slots[slot].filled.store(false, std::memory_order_release);
}

InterruptsDeferred::InterruptsDeferred() {
  ::AcquireSRWLockExclusive(&cleanup.placing);
}

InterruptsDeferred::~InterruptsDeferred() {
  ::ReleaseSRWLockExclusive(&cleanup.placing);
}

}  // namespace placas
