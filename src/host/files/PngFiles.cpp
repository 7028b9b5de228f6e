// The parts of the PNG files that do not depend on how a PNG is encoded.

#include "host/files/IndexedPng.h"
#include "host/files/SafeSave.h"
#include "platform/ScreenDevice.h"

namespace placas {

std::string writeIndexedPng(const std::string& path, const ScreenDevice& screen) {
  return writeIndexedPng(path, screenImage(screen));
}

std::string pictureFailure(const char* what, const std::string& path, const std::string& cause) {
  return std::string("cannot ") + what + " " + path + ": " + cause;
}

std::string savePicture(const std::string& path, const std::string& bytes) {
  SafeSave save(path);
  save.write(bytes);
  if (const SaveFault fault = save.finish())
    return pictureFailure("write", path, describeSaveError(fault.error));
  return {};
}

}  // namespace placas
