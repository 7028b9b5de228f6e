#pragma once
// The names Windows refuses, found before anything is written: the characters < > : " | ? * and
// the control characters, the device names (con, nul, aux, com1, ... with any extension), and
// names ending in a dot or a blank, which Windows would silently cut. With `driveAllowed`, a
// leading drive ("C:") is the drive, not a refused colon.

#include <string>

namespace placas {

struct WindowsNameFault {
  int error = 0;       // 0, kRefusedCharacter, kDeviceName or kNameEnd (host/files/SafeSave.h)
  std::string detail;  // the character or the part of the name that is refused
};

WindowsNameFault checkWindowsName(const std::string& path, bool driveAllowed = true);

}  // namespace placas
