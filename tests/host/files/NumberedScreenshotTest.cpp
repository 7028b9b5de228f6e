// F12's pictures: the first number no file holds, never written over anything, nothing left of a
// picture that could not be written.

#include "host/files/NumberedScreenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ScreenDevice.h"
#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;

TEST(NumberedScreenshot, TakesTheFirstFreeNumberAndWritesOverNothing) {
  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  ScreenDevice screen;
  screen.drawLine({10, 10}, {200, 100}, 14);

  std::ofstream(folder / "placas-1.png") << "somebody's";
  fs::create_directory(folder / "placas-2.png");
  // A link to where nothing is yet: following it would create a file out of the folder.
  fs::create_symlink(folder / "elsewhere.png", folder / "placas-3.png");

  const NumberedScreenshot first = saveNumberedScreenshot(folder, screen);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.name, "placas-4.png");
  const IndexedPngRead saved = readIndexedPng((folder / "placas-4.png").string());
  ASSERT_EQ(saved.error, "");
  const IndexedImage expected = screenImage(screen);
  EXPECT_EQ(saved.image.indices, expected.indices);
  EXPECT_EQ(saved.image.palette, expected.palette);

  EXPECT_EQ(saveNumberedScreenshot(folder, screen).name, "placas-5.png");
  EXPECT_EQ(testing::contentsOf(folder / "placas-1.png"), "somebody's");
  EXPECT_FALSE(fs::exists(folder / "elsewhere.png"));
}

TEST(NumberedScreenshot, AFolderThatCannotTakeItSaysWhy) {
  testing::ScratchFolder scratch;
  ScreenDevice screen;
  const NumberedScreenshot shot = saveNumberedScreenshot(scratch.path() / "gone", screen);
  EXPECT_EQ(shot.name, "placas-1.png");
  EXPECT_EQ(shot.error, "cannot create " + (scratch.path() / "gone" / "placas-1.png").string() +
                            ": No such file or directory");
}

}  // namespace
}  // namespace placas
