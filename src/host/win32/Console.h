#pragma once
// The console a Windows program is started from. placas.exe is a window program, so Windows
// gives it no console of its own (none flashes when it starts from the Start menu); started from
// a command prompt, it takes the prompt's console for its messages, --help and a key script
// typed there. Standard streams redirected to files or pipes stay where they were sent. A key
// script read from standard input is read as it is, line ends and all, and the messages (UTF-8,
// as every text of the program on Windows, by its manifest) are shown as UTF-8 rather than in
// the console's old code page.

#include <string>

namespace placas {

void prepareConsole();

// Whether what the program says on standard error reaches anyone: not where it was started with
// no console and no standard error (from the desktop, the Start menu, a double click).
bool standardErrorIsSeen();

// Says why the program will not run in a message box of its own, and waits for it to be closed.
void showRefusal(const std::string& why);

}  // namespace placas
