#pragma once
// Pictures of the screen taken from the window (F12): placas-1.png, placas-2.png, ... in a
// folder, each under the first number no file holds yet, so that no earlier picture, nor any
// other file, is ever written over.

#include <filesystem>
#include <string>

namespace placas {

class ScreenDevice;

struct NumberedScreenshot {
  std::string name;   // "placas-N.png", the file written or the one that failed
  std::string error;  // empty when the picture was written, else what failed, naming the file
};

// Writes the screen as it is now, as the same indexed PNG as --screenshot, into `folder`.
NumberedScreenshot saveNumberedScreenshot(const std::filesystem::path& folder,
                                          const ScreenDevice& screen);

}  // namespace placas
