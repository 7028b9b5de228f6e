// Loading SDL at run time: the installed library gives every function the window uses, and the
// name can be overridden (which the end-to-end tests use to play a machine without SDL).

#include "host/window/sdl/SdlLibrary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace placas {
namespace {

class SdlLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("PLACAS_SDL_LIBRARY"); }
};

TEST_F(SdlLibraryTest, TheInstalledSdlGivesEveryFunction) {
  unsetenv("PLACAS_SDL_LIBRARY");
  EXPECT_EQ(sdlLibraryName(), "libSDL2-2.0.so.0");
  SdlLibrary sdl;
  std::string error;
  ASSERT_TRUE(loadSdlLibrary(sdl, error)) << error;
  EXPECT_EQ(error, "");
#define PLACAS_SDL_CHECK(function) EXPECT_NE(sdl.function, nullptr) << "SDL_" #function;
  PLACAS_SDL_FUNCTIONS(PLACAS_SDL_CHECK)
#undef PLACAS_SDL_CHECK
  // The functions are SDL's own: one that needs no initialisation answers as SDL does.
  sdl.SetHint("PLACAS_TEST_HINT", "1");
  EXPECT_EQ(std::string(sdl.GetError()), "");
}

TEST_F(SdlLibraryTest, FailuresLeaveAnEmptyTableAndSayWhyInOneLine) {
  struct Case {
    const char* library;
    const char* mentions;
  };
  for (const Case& c :
       {Case{"/nonexistent/libSDL2.so", "cannot be loaded"}, Case{"libz.so.1", "lacks SDL_"}}) {
    setenv("PLACAS_SDL_LIBRARY", c.library, 1);
    EXPECT_EQ(sdlLibraryName(), c.library);
    SdlLibrary sdl;
    std::string error;
    EXPECT_FALSE(loadSdlLibrary(sdl, error)) << c.library;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(sdl.Init, nullptr) << c.library;
    EXPECT_EQ(sdl.WaitEventTimeout, nullptr) << c.library;
  }
}

}  // namespace
}  // namespace placas
