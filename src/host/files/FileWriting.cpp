#include "host/files/FileWriting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/files/SafeSave.h"
#ifdef _WIN32
#include "host/files/win32/WindowsNames.h"
#endif
#include "platform/CodePage437.h"

namespace placas {

namespace {

// The usual causes in the screen's own language; anything rarer in the system's words.
std::string causeOf(const SaveFault& fault) {
  switch (fault.error) {
    case ENOENT:
      return "la carpeta no existe";
    case ENOTDIR:
      return "una parte del nombre no es una carpeta";
    case EISDIR:
      return "ya existe una carpeta con ese nombre";
    case kNotARegularFile:
      return "ya existe con ese nombre algo que no es un archivo";
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "el disco esta lleno";
    case EROFS:
      return "el disco es de solo lectura";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EFBIG:
      return "el archivo es demasiado grande";
    case ELOOP:
      return "hay un ciclo de enlaces simbolicos";
    case kRefusedCharacter:
      return "Windows no admite el caracter \"" + fault.detail + "\" en un nombre";
    case kDeviceName:
      return fault.detail + " es el nombre de un dispositivo de Windows";
    case kNameEnd:
      return "Windows no admite un nombre que termine en punto o en blanco (" + fault.detail + ")";
    case kReadOnlyTarget:
      return "el archivo es de solo lectura";
    default:
      return std::strerror(fault.error);
  }
}

// Three lines of the message box: a deep folder is shown by its last part, so that the cause
// after it is never cut off.
constexpr std::size_t kLongestMessage = 3 * 72;
constexpr std::string_view kCutMark = "...";

// A path's text in UTF-8 (on POSIX systems its own bytes), and back.
std::string textOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool isSeparator(char c) {
  return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

// The folder the report goes to, absolute, as the screen can show it: as the system writes it,
// without a separator at the end (but for the root itself).
std::string folderText(const std::filesystem::path& directory) {
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(directory, unknown);
  if (unknown) folder = directory;
  folder = folder.lexically_normal();
  std::string text = textOf(folder);
  if (text.size() > textOf(folder.root_path()).size() && isSeparator(text.back())) text.pop_back();
  return codePage437FromUtf8(text);
}

std::string failure(const SaveFault& fault, std::string_view name,
                    const std::filesystem::path& directory) {
  constexpr std::array<std::string_view, 3> kVerb = {"crear", "escribir", "guardar"};
  std::string head = "No se pudo ";
  head += kVerb[static_cast<std::size_t>(fault.stage)];
  head += " el archivo ";
  head += name;
  head += " en ";
  const std::string tail = ": " + causeOf(fault);
  std::string folder = folderText(directory);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + folder.size() > kLongestMessage) {
    // Cut from the left, at a folder boundary where one is in reach.
    const std::size_t room = kLongestMessage > fixed + kCutMark.size() + 1
                                 ? kLongestMessage - fixed - kCutMark.size()
                                 : 1;
    std::string kept = folder.substr(folder.size() - std::min(room, folder.size()));
    const auto slash = std::find_if(kept.begin(), kept.end(), isSeparator);
    if (slash != kept.end() && slash != kept.begin()) kept.erase(kept.begin(), slash);
    folder = std::string(kCutMark) + kept;
  }
  return head + folder + tail;
}

}  // namespace

std::string writeFileSafely(const std::filesystem::path& path, std::string_view name,
                            const ContentsProducer& produce,
                            const std::function<void()>& whileWriting) {
  // The folder a message names is the one the name was given in, whatever folders the name
  // itself goes through.
  const std::string target = textOf(path);
  const std::filesystem::path directory =
      target.size() > name.size() && target.ends_with(name)
          ? pathOf(target.substr(0, target.size() - name.size()))
          : path.parent_path();
#ifdef _WIN32
  // The name as given, before its folder was put in front: Windows reads "a:b" as a drive, which
  // a folder put in front of it gives way to (the folder asked for is then the current one).
  if (const WindowsNameFault refused = checkWindowsName(std::string(name), false);
      refused.error != 0)
    return failure({SaveStage::Create, refused.error, refused.detail}, name,
                   target == name ? std::filesystem::path(".") : directory);
#endif
  SafeSave save(target);
  if (const SaveFault fault = save.fault()) return failure(fault, name, directory);

  // Written in large pieces; after the first fault the rest is only skipped. Whatever stops the
  // writing (the window closed meanwhile) leaves no partial file behind: the save is abandoned.
  constexpr std::size_t kChunk = 1 << 16;
  std::string buffer;
  produce([&](std::string_view line) {
    if (save.fault()) return;
    buffer += line;
    if (buffer.size() >= kChunk) {
      save.write(buffer);
      buffer.clear();
      if (whileWriting) whileWriting();
    }
  });
  save.write(buffer);
  if (const SaveFault fault = save.finish()) return failure(fault, name, directory);
  return "";
}

std::string SystemHost::saveFile(const std::filesystem::path& path, std::string_view name,
                                 const ContentsProducer& produce,
                                 const std::function<void()>& whileWriting) {
  return writeFileSafely(path, name, produce, whileWriting);
}

}  // namespace placas
