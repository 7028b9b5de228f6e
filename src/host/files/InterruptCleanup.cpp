#include "host/files/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace placas {

namespace {

// A signal handler reaches no object the program passes around, so the slot is the one piece of
// state kept at file scope. Only async-signal-safe means touch it from the handler: a fixed
// buffer, a lock-free flag, unlink and raise.
struct TemporarySlot {
  char path[PATH_MAX] = {};
  std::atomic<bool> filled{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);

TemporarySlot slot;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onInterrupt(int signalNumber) {
  if (slot.filled.load(std::memory_order_acquire)) ::unlink(slot.path);
  // The default action, raised again: the signal is blocked while this handler runs, so it is
  // delivered, and ends the program with the usual status, as soon as the handler returns.
  struct sigaction usual = {};
  usual.sa_handler = SIG_DFL;
  ::sigemptyset(&usual.sa_mask);
  ::sigaction(signalNumber, &usual, nullptr);
  ::raise(signalNumber);
}

}  // namespace

void installInterruptCleanup() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  ::sigemptyset(&action.sa_mask);
  // One cleanup at a time: a second signal waits for the first to have ended the program.
  for (const int other : kCleanedSignals) ::sigaddset(&action.sa_mask, other);
  for (const int signalNumber : kCleanedSignals) {
    struct sigaction previous = {};
    ::sigaction(signalNumber, nullptr, &previous);
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
}

void rememberTemporary(const char* path) {
  slot.filled.store(false, std::memory_order_release);
  const std::size_t length = std::strlen(path);
  if (length >= sizeof slot.path) return;
  std::memcpy(slot.path, path, length + 1);
  slot.filled.store(true, std::memory_order_release);
}

void forgetTemporary() {
  slot.filled.store(false, std::memory_order_release);
}

}  // namespace placas
