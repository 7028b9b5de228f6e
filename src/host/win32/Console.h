#pragma once
// The console a Windows program starts in: a key script read from standard input is read as it
// is, line ends and all, and the messages (UTF-8, as every text of the program on Windows, by its
// manifest) are shown as UTF-8 rather than in the console's old code page.

namespace placas {

void prepareConsole();

}  // namespace placas
