#include "host/files/NumberedScreenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/cli/Translation.h"
#include "host/files/IndexedPng.h"
#include "host/files/OpenFlags.h"

namespace placas {

namespace {

// Far more pictures than anyone takes; it bounds the search in a folder that refuses them all.
constexpr int kLastNumber = 99999;

}  // namespace

NumberedScreenshot saveNumberedScreenshot(const std::filesystem::path& folder,
                                          const ScreenDevice& screen) {
  NumberedScreenshot result;
  for (int number = 1; number <= kLastNumber; ++number) {
    result.name = "placas-" + std::to_string(number) + ".png";
    const std::filesystem::path path = folder / result.name;
    // The name is claimed by creating the file exclusively: a number taken meanwhile, by another
    // copy of the program or anything else, is passed over rather than written over.
    const int claimed =
        ::open(path.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | kOwnFileFlags, 0666);
    if (claimed < 0 && errno == EEXIST) continue;
    if (claimed < 0) {
      result.error = pictureFailure("create", path.string(), std::strerror(errno));
      return result;
    }
    ::close(claimed);
    result.error = writeIndexedPng(path.string(), screen);
    if (!result.error.empty()) {
      // The claimed file is ours: nothing of it is left behind.
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    return result;
  }
  result.error = translated("cannot create a picture: placas-1.png to placas-%s.png all exist",
                            {std::to_string(kLastNumber)});
  return result;
}

}  // namespace placas
