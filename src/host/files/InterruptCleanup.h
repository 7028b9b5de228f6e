#pragma once
// A file half written when Ctrl-C, SIGTERM or SIGHUP ends the program is removed on the way out.
// The program writes one file at a time, so one slot holds the temporary file being written.

namespace placas {

// Sets the handlers of SIGINT, SIGTERM and SIGHUP: each removes the temporary file in the slot,
// then ends the program as the signal would have without the handler. Called once, before a
// window library can install handlers of its own.
void installInterruptCleanup();

// Puts `path` in the slot (a path too long for it is not kept); the slot is emptied again by
// forgetTemporary once the file is renamed or removed.
void rememberTemporary(const char* path);
void forgetTemporary();

}  // namespace placas
