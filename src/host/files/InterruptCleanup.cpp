#include "host/files/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace placas {

namespace {

// A signal handler reaches no object the program passes around, so the slots are the one piece
// of state kept at file scope. Only async-signal-safe means touch them from the handler: fixed
// buffers, lock-free flags, unlink and raise.
struct TemporarySlot {
  char path[PATH_MAX] = {};
  std::atomic<bool> filled{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct Cleanup {
  TemporarySlot slots[kTemporarySlots];
  // Whether a signal is to wait (InterruptsDeferred), and the signal that waits.
  std::atomic<bool> deferring{false};
  std::atomic<int> pending{0};
};

Cleanup cleanup;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void removeTemporariesAndEnd(int signalNumber) {
  for (TemporarySlot& slot : cleanup.slots)
    if (slot.filled.load(std::memory_order_acquire)) ::unlink(slot.path);
  // The default action, raised again: the signal is blocked while this handler runs, so it is
  // delivered, and ends the program with the usual status, as soon as the handler returns.
  struct sigaction usual = {};
  usual.sa_handler = SIG_DFL;
  ::sigemptyset(&usual.sa_mask);
  ::sigaction(signalNumber, &usual, nullptr);
  ::raise(signalNumber);
}

void onInterrupt(int signalNumber) {
  // Said before looking, so that the end of a deferral, which looks after clearing the flag,
  // cannot miss it; whichever side takes it back ends the program.
  cleanup.pending.store(signalNumber, std::memory_order_seq_cst);
  if (cleanup.deferring.load(std::memory_order_seq_cst)) return;
  if (cleanup.pending.exchange(0, std::memory_order_seq_cst) == 0) return;
  removeTemporariesAndEnd(signalNumber);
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

int rememberTemporary(const char* path) {
  const std::size_t length = std::strlen(path);
  for (int number = 0; number < kTemporarySlots; ++number) {
    TemporarySlot& slot = cleanup.slots[number];
    if (slot.filled.load(std::memory_order_acquire)) continue;
    if (length >= sizeof slot.path) return -1;
    std::memcpy(slot.path, path, length + 1);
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
  cleanup.deferring.store(true, std::memory_order_seq_cst);
}

InterruptsDeferred::~InterruptsDeferred() {
  cleanup.deferring.store(false, std::memory_order_seq_cst);
  // A signal that came meanwhile ends the program now, as it would have then.
  if (const int waiting = cleanup.pending.exchange(0, std::memory_order_seq_cst); waiting != 0)
    removeTemporariesAndEnd(waiting);
}

}  // namespace placas
