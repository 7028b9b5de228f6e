/*
 * Looks through a path for the first part Windows would refuse as a name. checkWindowsName cuts
 * the path at either slash, and checkPart tests each piece for characters, device names and
 * endings, in that order. The fault returned carries a cause from SafeSave.h and the text refused;
 * an error of 0 means nothing was found.
 */
#include "host/files/win32/WindowsNames.h"

#include <array>
#include <string_view>

#include "host/files/SafeSave.h"

namespace placas {

namespace {

constexpr std::string_view kRefusedCharacters = "<>:\"|?*";

constexpr std::array<std::string_view, 24> kDeviceNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3",   "com4",
    "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2",   "lpt3",
    "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "conin$", "conout$"};

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "con", "CON.txt" and "con .txt" all name the console: the device's name as written, or "".
std::string deviceNamed(std::string_view part) {
  // Cut at the first dot, so "nul.tar.gz" gives "nul".
  std::string stem(part.substr(0, part.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::string folded = stem;
  for (char& c : folded) c = lowerAscii(c);
  for (const std::string_view device : kDeviceNames)
    if (folded == device) return stem;
  return "";
}

WindowsNameFault checkPart(std::string_view part) {
  for (const char c : part) {
    // Without the cast, UTF-8 bytes above 127 would count as control characters where char is
    // signed.
    if (static_cast<unsigned char>(c) < 32 || kRefusedCharacters.find(c) != std::string_view::npos)
      return {kRefusedCharacter, std::string(1, c)};
  }
  // Let through before the ending test, which would refuse the dots; back() needs a non-empty
  // part.
  if (part == "." || part == ".." || part.empty()) return {};
  if (std::string device = deviceNamed(part); !device.empty()) return {kDeviceName, device};
  if (part.back() == '.' || part.back() == ' ') return {kNameEnd, std::string(part)};
  return {};
}

}  // namespace

WindowsNameFault checkWindowsName(const std::string& path, bool driveAllowed) {
  std::string_view rest = path;
  // The drive's colon would otherwise be refused: "C:name" goes on as "name".
  if (driveAllowed && rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')))
    rest.remove_prefix(2);
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, end);
    if (const WindowsNameFault fault = checkPart(part); fault.error != 0) return fault;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace placas
