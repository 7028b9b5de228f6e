#pragma once
// A file half written when Ctrl-C, SIGTERM, SIGHUP or SIGQUIT (Ctrl-\ on a terminal) ends the
// program is removed on the way out.
// A save of several files (a report with its data files and note) has a temporary file for each
// at once, so the cleanup keeps a few slots, one for each temporary file that exists.

namespace placas {

// As many temporary files as a save of several files has at once: the report, its four data
// files and its note, with room to spare.
inline constexpr int kTemporarySlots = 8;

// Sets the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT: each removes the temporary files in the
// slots, then ends the program as the signal would have without the handler. Called once, before
// a window library can install handlers of its own.
void installInterruptCleanup();

// Puts `path` in a free slot and returns the slot's number, or -1 when none is free or the path
// is too long for it; forgetTemporary empties the slot again once the file is renamed or removed
// (-1 does nothing).
int rememberTemporary(const char* path);
void forgetTemporary(int slot);

// While one lives, a signal that ends the program waits: the files of a save of several are put
// in place together, and the signal then finds every temporary file gone. Not nested.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(const InterruptsDeferred&) = delete;
  InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;
};

}  // namespace placas
