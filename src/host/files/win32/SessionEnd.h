#pragma once
// The end of a Windows session (logging off, shutting down), which a window hears of as a
// message: the temporary file being written, if any, is removed at once, since the program may
// be ended as soon as the message has been answered.

namespace placas {

void removeTemporaryNow();

}  // namespace placas
