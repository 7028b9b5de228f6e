// The installer under Wine, in a prefix of its own: run silently (/S) it puts the program, the
// guide and the licences in the user's programs folder, four Start-menu entries and an
// uninstall entry; the program runs from there; the uninstaller, run silently too, leaves
// nothing of it behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/TestFiles.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kUninstallKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\placas";

// The file names in `folder`.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The user's folder in the prefix (drive_c/users/<name>), where the installer writes.
fs::path userFolder(const fs::path& prefix) {
  for (const auto& entry : fs::directory_iterator(prefix / "drive_c" / "users"))
    if (entry.path().filename() != "Public" && fs::exists(entry.path() / "AppData"))
      return entry.path();
  return {};
}

TEST(WineInstallerTest, InstallsForTheUserRunsAndUninstallsLeavingNothing) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::installWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;

  ASSERT_EQ(testing::runUnderWine({"wine", setup.string(), "/S"}, prefix, 120s), "");
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = user / "AppData" / "Local" / "Programs" / "placas";
  const fs::path menu = user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" /
                        "Programs" / "Calculo de placas";
  ASSERT_TRUE(fs::is_directory(installed));
  EXPECT_EQ(namesIn(installed),
            (std::set<std::string>{"FONT-LICENSE.txt", "LICENSE.txt", "desinstalar.exe", "guia.txt",
                                   "placas.exe"}));
  ASSERT_TRUE(fs::is_directory(menu));
  EXPECT_EQ(namesIn(menu), (std::set<std::string>{"Calculo de placas.lnk", "Con archivos CSV.lnk",
                                                  "Desinstalar.lnk", "Guia del usuario.lnk"}));
  // The guide as Windows' editors show it: the same text, with CR LF line ends.
  std::string guide = testing::contentsOf(PLACAS_GUIDE);
  for (std::size_t at = guide.find('\n'); at != std::string::npos; at = guide.find('\n', at + 2))
    guide.insert(at, 1, '\r');
  EXPECT_EQ(testing::contentsOf(installed / "guia.txt"), guide);
  EXPECT_EQ(testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s), "");

  std::string version;
  EXPECT_EQ(testing::runUnderWine({"wine", (installed / "placas.exe").string(), "--version"},
                                  prefix, 60s, &version),
            "");
  EXPECT_EQ(version, std::string("placas ") + PLACAS_VERSION + "\r\n");

  // The uninstaller copies itself away and goes on from there: its end is seen in the files.
  ASSERT_EQ(
      testing::runUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix, 120s),
      "");
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while ((fs::exists(installed) || fs::exists(menu)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s), "");
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", "HKCU\\Software\\placas"}, prefix, 60s),
            "");
}

}  // namespace
}  // namespace placas
