#include "host/files/FileWriting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/files/SafeSave.h"
#include "platform/CodePage437.h"

namespace placas {

namespace {

// The usual causes in the screen's own language; anything rarer in the system's words.
std::string causeOf(int error) {
  switch (error) {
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
    case EDQUOT:
      return "el disco esta lleno";
    case EROFS:
      return "el disco es de solo lectura";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EFBIG:
      return "el archivo es demasiado grande";
    case ELOOP:
      return "hay un ciclo de enlaces simbolicos";
    default:
      return std::strerror(error);
  }
}

// Three lines of the message box: a deep folder is shown by its last part, so that the cause
// after it is never cut off.
constexpr std::size_t kLongestMessage = 3 * 72;
constexpr std::string_view kCutMark = "...";

// The folder the report goes to, absolute, as the screen can show it.
std::string folderText(const std::filesystem::path& directory) {
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(directory, unknown);
  if (unknown) folder = directory;
  std::string text = folder.lexically_normal().native();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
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
  const std::string tail = ": " + causeOf(fault.error);
  std::string folder = folderText(directory);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + folder.size() > kLongestMessage) {
    // Cut from the left, at a folder boundary where one is in reach.
    const std::size_t room = kLongestMessage > fixed + kCutMark.size() + 1
                                 ? kLongestMessage - fixed - kCutMark.size()
                                 : 1;
    std::string kept = folder.substr(folder.size() - std::min(room, folder.size()));
    if (const std::size_t slash = kept.find('/'); slash != std::string::npos && slash > 0)
      kept.erase(0, slash);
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
  const std::string& target = path.native();
  const std::filesystem::path directory =
      target.size() > name.size() && target.ends_with(name)
          ? std::filesystem::path(target.substr(0, target.size() - name.size()))
          : path.parent_path();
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
