// End-to-end runs of the built program: a headless scripted run to a screenshot, the ways a run
// is refused before it starts, files that cannot be written, signals while a report is written
// and a recorded session replayed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Program.h"
#include "host/keys/KeyScript.h"
#include "platform/IndexedImage.h"
#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;

using RunResult = testing::FinishedRun;

class BinaryRunTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& content) const {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  struct RunIn {
    fs::path input = "/dev/null";
    const std::vector<std::string>* environment = nullptr;  // replaces the inherited one
    fs::path folder;            // where the program works; "" for the test's folder
    bool unprivileged = false;  // as the user nobody when the test runs as root
  };

  // Runs the program with `arguments`, standard input from `input` (or nothing), in the test's
  // folder. `environment` replaces the inherited one when given.
  RunResult run(const std::vector<std::string>& arguments, const fs::path& input = "/dev/null",
                const std::vector<std::string>* environment = nullptr) const {
    RunIn how;
    how.input = input;
    how.environment = environment;
    return run(arguments, how);
  }

  RunResult run(const std::vector<std::string>& arguments, const RunIn& how) const {
    testing::ChildStart start;
    // Root may write anywhere; a folder closed to writing is tried as a user it is closed to.
    if (how.unprivileged && ::geteuid() == 0)
      start.command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    start.command.push_back(PLACAS_BINARY);
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    // The program works in the test's folder, so a report it writes lands there.
    start.folder = how.folder.empty() ? folder : how.folder;
    start.input = how.input;
    start.output = folder / "stdout.txt";
    start.errors = folder / "stderr.txt";
    if (how.environment != nullptr) start.environment = *how.environment;
    RunResult result = testing::runToEnd(start);
    if (!result.failure.empty()) ADD_FAILURE() << result.failure;
    return result;
  }

  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
};

// round(v * 255 / 63) for each 6-bit component of a palette value.
std::array<std::uint8_t, 3> expectedRgb(std::int32_t value) {
  const auto scaled = [](int v) { return static_cast<std::uint8_t>(std::lround(v * 255.0 / 63)); };
  return {scaled(value & 63), scaled((value >> 8) & 63), scaled((value >> 16) & 63)};
}

TEST_F(BinaryRunTest, HeadlessScriptedRunWritesTheMainScreen) {
  const fs::path keys = file("none.txt", "");
  const fs::path shot = folder / "main.png";
  const RunResult run1 =
      run({"--headless", "--keys", keys.string(), "--screenshot", shot.string()});
  EXPECT_EQ(run1.status, 0) << run1.err;
  EXPECT_EQ(run1.err, "");

  const IndexedPngRead read = readIndexedPng(shot.string());
  ASSERT_EQ(read.error, "");
  const IndexedImage& image = read.image;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  ASSERT_EQ(image.palette.size(), 16u);
  for (int colour = 0; colour < 16; ++colour)
    EXPECT_EQ(image.palette[colour], expectedRgb(kScreenPalette[colour])) << "colour " << colour;
  const auto at = [&](int x, int y) {
    return image.indices[static_cast<std::size_t>(y) * 640 + x];
  };
  EXPECT_EQ(at(0, 0), 7);  // the black background
  EXPECT_EQ(at(639, 479), 7);
  EXPECT_EQ(at(30, 240), 1);   // the blue band down the left side
  EXPECT_EQ(at(156, 184), 0);  // the grey face of the load panel, right of "6. Triangular Y"
}

TEST_F(BinaryRunTest, KeysFromStandardInputActAsFromAFile) {
  // The report name edited in place: the screen shows the new name once Enter is typed.
  const std::string script = "G{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}losa\r\n{Enter}";
  const fs::path keys = file("keys.txt", script);
  const fs::path fromFile = folder / "file.png";
  const fs::path fromInput = folder / "input.png";
  const fs::path untouched = folder / "untouched.png";
  ASSERT_EQ(run({"--headless", "--keys", keys.string(), "--screenshot", fromFile.string()}).status,
            0);
  ASSERT_EQ(run({"--headless", "--keys", "-", "--screenshot", fromInput.string()}, keys).status, 0);
  ASSERT_EQ(run({"--headless", "--screenshot", untouched.string()}).status, 0);

  const IndexedPngRead a = readIndexedPng(fromFile.string());
  const IndexedPngRead b = readIndexedPng(fromInput.string());
  const IndexedPngRead c = readIndexedPng(untouched.string());
  ASSERT_EQ(a.error + b.error + c.error, "");
  EXPECT_EQ(a.image.indices, b.image.indices);
  EXPECT_NE(a.image.indices, c.image.indices) << "the typed keys changed nothing";
}

TEST_F(BinaryRunTest, FaultsAreRefusedInOneLineWithStatusTwo) {
  struct Case {
    const char* what;
    std::string script;  // written to keys.txt when not empty
    std::vector<std::string> arguments;
    std::string mentions;
  };
  const std::string keys = (folder / "keys.txt").string();
  const std::string shot = (folder / "shot.png").string();
  const std::string unwritable = (folder / "no-such-folder" / "shot.png").string();
  const Case cases[] = {
      {"unknown key name",
       "1{Enter}\n  {Entr}",
       {"--headless", "--keys", keys, "--screenshot", shot},
       "line 2, column 3: unknown key name {Entr}"},
      {"unclosed brace",
       "ab{Esc",
       {"--headless", "--keys", keys, "--screenshot", shot},
       "line 1, column 3: unclosed brace"},
      {"missing key file",
       "",
       {"--headless", "--keys", (folder / "absent.txt").string()},
       "absent.txt: No such file or directory"},
      {"unwritable screenshot", "", {"--headless", "--screenshot", unwritable}, unwritable},
      {"unknown option", "", {"--headless", "--fast"}, "unknown option --fast"},
      {"bad scale", "", {"--scale", "0"}, "--scale"},
      {"option without its value", "", {"--headless", "--keys"}, "--keys needs a value"},
  };
  for (const Case& c : cases) {
    fs::remove(shot);
    if (!c.script.empty()) file("keys.txt", c.script);
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.what;
    EXPECT_NE(result.err.find(c.mentions), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.what << ": not one line";
    EXPECT_EQ(result.out, "") << c.what;
    // A refused run keeps no screen.
    EXPECT_FALSE(fs::exists(shot)) << c.what;
  }
}

TEST_F(BinaryRunTest, WithoutADisplayTheWindowIsRefusedPointingAtHeadless) {
  const std::vector<std::string> environment =
      testing::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const RunResult result = run({}, "/dev/null", &environment);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--headless"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST_F(BinaryRunTest, AHeadlessRunLoadsNoWindowLibrary) {
  // The dynamic loader tells of every library it maps; libpng, which headless runs use, shows that
  // the account is there to be read.
  std::vector<std::string> environment = testing::environmentWithout({"LD_DEBUG", "LD_PRELOAD"});
  environment.push_back("LD_DEBUG=libs");
  const fs::path keys = file("none.txt", "");
  const RunResult result = run({"--headless", "--keys", keys.string()}, "/dev/null", &environment);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("libpng16"), std::string::npos) << result.err;
  for (const char* window : {"libSDL2", "libX11", "libwayland", "libasound", "libpulse"})
    EXPECT_EQ(result.err.find(window), std::string::npos) << window << " loaded:\n" << result.err;
}

TEST_F(BinaryRunTest, AMissingOrUnusableSdlIsRefusedInOneLine) {
  struct Case {
    const char* what;
    const char* library;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {"no such library", "/nonexistent/libSDL2-2.0.so.0", "SDL2 cannot be loaded"},
      {"a library that is not SDL", "libz.so.1", "libz.so.1 is not a usable SDL2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = testing::environmentWithout({"PLACAS_SDL_LIBRARY"});
    environment.push_back(std::string("PLACAS_SDL_LIBRARY=") + c.library);
    const RunResult result = run({}, "/dev/null", &environment);
    EXPECT_EQ(result.status, 2) << c.what;
    EXPECT_NE(result.err.find(c.mentions), std::string::npos) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find("--headless"), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.what << ": not one line";
    EXPECT_EQ(result.out, "") << c.what;
  }
}

TEST_F(BinaryRunTest, HelpAndVersionNeedNoDisplay) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--screenshot"), std::string::npos) << help.out;
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("placas ") + PLACAS_VERSION + "\n");
}

// Every file the program fails to write fails the run (status 1) and is said on standard error
// in the screen's words, while the run goes on; a command line that cannot work is refused at
// once (status 2). Neither removes anything the program did not make.
TEST_F(BinaryRunTest, FailedWritesAndRefusalsHaveTheirStatusAndMessage) {
  const fs::path locked = folder / "solo-lectura";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::create_directory(folder / "carpeta.png");
  fs::create_directory(folder / "prueba.txt");
  ASSERT_EQ(::mkfifo((folder / "tubo.png").c_str(), 0644), 0);
  const std::string keys = (folder / "keys.txt").string();
  const std::string shot = (folder / "shot.png").string();
  const std::string here = folder.string();
  {
    std::ofstream large(folder / "large.txt", std::ios::binary);
    large << std::string((std::size_t{16} << 20) + 1, 'a');
  }
  const std::string longName(5'000'000, 'x');

  struct Case {
    const char* what;
    std::string script;  // written to keys.txt when not empty
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the whole of standard error, or (ending in "*") how it starts
    bool unprivileged = false;
    fs::path workIn = {};
  };
  const Case cases[] = {
      {"report into a missing folder",
       "1{Enter}Gno/x{Enter}",
       {"--headless", "--keys", keys, "--screenshot", shot},
       1,
       "placas: No se pudo crear el archivo no/xba.txt en " + here + ": la carpeta no existe\n"},
      {"report over a folder",
       "G{Enter}",
       {"--headless", "--keys", keys, "--screenshot", shot},
       1,
       "placas: No se pudo guardar el archivo prueba.txt en " + here +
           ": ya existe una carpeta con ese nombre\n"},
      {"report in a folder closed to writing",
       "1{Enter}G{Enter}",
       {"--headless", "--keys", keys},
       1,
       "placas: No se pudo crear el archivo prueba.txt en " + locked.string() +
           ": permiso denegado\n",
       true,
       locked},
      {"screenshot in a folder closed to writing",
       "",
       {"--headless", "--screenshot", (locked / "s.png").string()},
       2,
       "placas: cannot write " + (locked / "s.png").string() + ": Permission denied\n",
       true},
      {"screenshot not named .png",
       "",
       {"--headless", "--screenshot", "out.jpg"},
       2,
       "placas: --screenshot wants a file name ending in .png, not out.jpg*"},
      {"screenshot over a device",
       "",
       {"--headless", "--screenshot", "/dev/full"},
       2,
       "placas: --screenshot wants a file name ending in .png, not /dev/full*"},
      {"screenshot over a named pipe",
       "",
       {"--headless", "--screenshot", (folder / "tubo.png").string()},
       2,
       "placas: cannot write " + (folder / "tubo.png").string() +
           ": it exists and is not a regular file\n"},
      {"screenshot over a folder",
       "",
       {"--headless", "--screenshot", (folder / "carpeta.png").string()},
       2,
       "placas: cannot write " + (folder / "carpeta.png").string() + ": Is a directory\n"},
      {"key file without an end",
       "",
       {"--headless", "--keys", "/dev/zero"},
       2,
       "placas: key file /dev/zero is larger than 16 MiB: not a key script\n"},
      {"key file too large",
       "",
       {"--headless", "--keys", (folder / "large.txt").string()},
       2,
       "placas: key file " + (folder / "large.txt").string() +
           " is larger than 16 MiB: not a key script\n"},
      {"unknown key name of megabytes",
       "1{" + longName + "}",
       {"--headless", "--keys", keys},
       2,
       "placas: key file " + keys + ", line 1, column 2: unknown key name {" +
           std::string(40, 'x') + "...\n"},
      {"key file given twice",
       "",
       {"--headless", "--keys", keys, "--keys", keys},
       2,
       "placas: option --keys given twice*"},
      {"record in a missing folder",
       "",
       {"--headless", "--record", (folder / "falta" / "r.txt").string()},
       2,
       "placas: cannot record the keys in " + (folder / "falta" / "r.txt").string() +
           ": No such file or directory\n"},
      // The first key that cannot be written is said once; the run goes on and ends with 1.
      {"record on a full device",
       "D8{Enter}I6{Enter}",
       {"--headless", "--keys", keys, "--record", "/dev/full"},
       1,
       "placas: cannot record the keys in /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(shot);
    fs::remove(keys);
    if (!c.script.empty()) file("keys.txt", c.script);
    RunIn how;
    how.unprivileged = c.unprivileged;
    how.folder = c.workIn;
    const RunResult result = run(c.arguments, how);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.err.ends_with('*'))
      EXPECT_EQ(result.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1));
    else
      EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    EXPECT_EQ(result.out, "");
    const bool shotAsked =
        std::find(c.arguments.begin(), c.arguments.end(), shot) != c.arguments.end();
    // A failed report does not stop the run: the screen is still kept. A refused run keeps none.
    EXPECT_EQ(fs::exists(shot), shotAsked && c.status == 1);
  }
  // What was in the way is still there, and nothing was left beside it.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_directory(folder / "carpeta.png"));
  EXPECT_TRUE(fs::is_empty(folder / "carpeta.png"));
  EXPECT_TRUE(fs::is_empty(folder / "prueba.txt"));
  EXPECT_TRUE(fs::is_fifo(folder / "tubo.png"));
  EXPECT_TRUE(fs::is_empty(locked));
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The screenshot goes through the same safe save as the report: a link to a picture is written
// through, and the picture keeps its permission bits.
TEST_F(BinaryRunTest, AScreenshotThroughALinkReplacesItsTargetAndKeepsItsMode) {
  fs::create_directory(folder / "fotos");
  file("fotos/pantalla.png", "antes");
  fs::permissions(folder / "fotos" / "pantalla.png",
                  fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("fotos/pantalla.png", folder / "enlace.png");
  const RunResult result = run({"--headless", "--screenshot", "enlace.png"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(folder / "enlace.png"));
  const IndexedPngRead read = readIndexedPng((folder / "fotos" / "pantalla.png").string());
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(fs::status(folder / "fotos" / "pantalla.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "fotos"), fs::directory_iterator{}), 1);
}

// Ctrl-C, SIGTERM, a closed terminal or Ctrl-\ in the middle of a large report: the program ends
// as the signal ends any program, and its temporary file goes with it, whether it has no name yet
// or, on a file system without unnamed files (stood for by a shim that refuses them), has one
// from the start.
TEST_F(BinaryRunTest, ASignalDuringAWriteLeavesNoTemporaryFile) {
  // A grid of 999 divisions makes a report of some 140 MB; one series term keeps the evaluation
  // before it short, as the size of the report does not depend on it.
  const fs::path keys = file("keys.txt", "D999{Enter}I1  {Enter}1{Enter}G{Enter}");
#if defined(__SANITIZE_ADDRESS__)
  const bool namedToo = false;  // the sanitizers' runtime must be the first library loaded
#else
  const bool namedToo = true;
#endif
  for (const bool named : {false, true}) {
    if (named && !namedToo) continue;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(::strsignal(signalNumber)) + (named ? ", named" : ", unnamed"));
      testing::ChildStart start;
      // SIGQUIT's default action would leave a core dump: the shell forbids it, then gives way.
      start.command = {"sh",          "-c",         "ulimit -c 0; exec \"$0\" \"$@\"",
                       PLACAS_BINARY, "--headless", "--keys",
                       keys.string()};
      start.folder = folder;
      start.errors = folder / "stderr.txt";
      if (named) {
        start.environment = testing::environmentWithout({"LD_PRELOAD"});
        start.environment->push_back(std::string("LD_PRELOAD=") + PLACAS_NO_UNNAMED_FILES);
      }
      testing::ChildProcess child(start);
      ASSERT_EQ(child.startFailure(), "");

      const auto temporaryFiles = [this] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
          if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path());
        return found;
      };
      // Once the file being written (named or not: it is among the process's open files) has
      // grown a little, the report is being written.
      ASSERT_TRUE(testing::waitUntilWriting(child, folder, 1u << 20, std::chrono::minutes(2)))
          << "the report was never seen being written: " << child.howItEnded();
      EXPECT_EQ(temporaryFiles().size(), named ? 1u : 0u) << "the file being written";
      ASSERT_EQ(::kill(child.pid(), signalNumber), 0);
      ASSERT_TRUE(child.waitFor(std::chrono::seconds(30)));
      EXPECT_EQ(child.howItEnded(), "killed by signal " + std::to_string(signalNumber));
      EXPECT_EQ(temporaryFiles(), std::vector<fs::path>{});
      EXPECT_FALSE(fs::exists(folder / "prueba.txt")) << "no report appears half written";
      EXPECT_EQ(testing::contentsOf(folder / "stderr.txt"), "");
    }
  }
}

// --help and --version on an output that takes nothing (a full disk, stood for by /dev/full):
// said once on standard error, in the user's language, and the run fails.
TEST_F(BinaryRunTest, HelpThatCannotBeWrittenIsAWriteError) {
  const struct {
    const char* language;
    std::string err;
  } languages[] = {
      {"LANG=C.UTF-8", "placas: write error: No space left on device\n"},
      {"LANG=es_ES.UTF-8", "placas: error de escritura: No queda espacio en el dispositivo\n"},
  };
  for (const auto& language : languages) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(language.language) + " " + option);
      testing::ChildStart start;
      start.command = {PLACAS_BINARY, option};
      start.folder = folder;
      start.output = "/dev/full";
      start.errors = folder / "stderr.txt";
      start.environment =
          testing::environmentWithout({"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"});
      start.environment->push_back(language.language);
      testing::ChildProcess child(start);
      ASSERT_TRUE(child.waitFor(std::chrono::minutes(1)));
      EXPECT_EQ(child.howItEnded(), "exit status 1");
      EXPECT_EQ(testing::contentsOf(folder / "stderr.txt"), language.err);
    }
  }
}

// Every key read, from the script or the keyboard, is recorded as a script that gives the same
// session again.
// --doble: the program gives the files that the same keys give in double precision in-process,
// and they are not the single-precision run's; the screen ends as the same plots drawn from them.
TEST_F(BinaryRunTest, InDoubleTheFilesComeFromTheDoubleEvaluation) {
  const std::string session = "I40{Enter}1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}";
  const fs::path keys = file("keys.txt", session);
  const fs::path single = folder / "single", inDouble = folder / "double";
  fs::create_directory(single);
  fs::create_directory(inDouble);
  RunIn how;
  how.folder = single;
  ASSERT_EQ(run({"--headless", "--csv", "--keys", keys.string()}, how).status, 0);
  how.folder = inDouble;
  const RunResult doubled = run(
      {"--headless", "--csv", "--doble", "--keys", keys.string(), "--screenshot", "end.png"}, how);
  ASSERT_EQ(doubled.status, 0) << doubled.err;

  Options options;
  options.csv = true;
  options.inDouble = true;
  const testing::ProgramRun inProcess =
      testing::runProgramWithKeys(session, testing::ScriptEnd::Esc, options);
  for (const std::string name : {"prueba.txt", "prueba.csv", "prueba-resumen.csv",
                                 "prueba-reacciones.csv", "prueba-diseno.csv"}) {
    SCOPED_TRACE(name);
    const std::string written = testing::contentsOf(inDouble / name);
    ASSERT_NE(written, "");
    EXPECT_EQ(written, inProcess.files.at(name));
    EXPECT_NE(written, testing::contentsOf(single / name));
  }
  const IndexedPngRead shot = readIndexedPng((inDouble / "end.png").string());
  ASSERT_EQ(shot.error, "");
  EXPECT_EQ(shot.image.indices, screenImage(*inProcess.screen).indices);
}

TEST_F(BinaryRunTest, ARecordedSessionReplaysToTheSameReport) {
  // Named keys, a brace (which the name field does not take), a letter of code page 437 (a key
  // that does nothing in the command loop) and a key the field editor ignores.
  const std::string session =
      "ñE3000000{Enter}1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}"
      "G{Del}{Del}{Del}{Del}{Del}{Del}a{{{Left}{Right}{Home}b{Enter}";
  // The Esc that ends the program is taken back, so that a replay in the window carries on; a key
  // after it is never read, so never recorded.
  const fs::path keys = file("keys.txt", session + "{Esc}Z");
  const fs::path record = folder / "record.txt";
  const RunResult first = run({"--headless", "--keys", keys.string(), "--record", record.string(),
                               "--screenshot", "first.png"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string report = testing::contentsOf(folder / "ab.txt");
  ASSERT_NE(report, "");
  const std::string recorded = testing::contentsOf(record);
  EXPECT_EQ(recorded,
            "ñE3000000{Enter}\n1{Enter}\n2{Enter}\n{Enter}\n{Enter}\n{Enter}\n{Enter}\n"
            "G{Del}{Del}{Del}{Del}{Del}{Del}a{{{Left}{Right}{Home}b{Enter}\n");

  fs::remove(folder / "ab.txt");
  const RunResult replay =
      run({"--headless", "--keys", record.string(), "--screenshot", "replay.png"});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(testing::contentsOf(folder / "ab.txt"), report);
  const IndexedPngRead a = readIndexedPng((folder / "first.png").string());
  const IndexedPngRead b = readIndexedPng((folder / "replay.png").string());
  ASSERT_EQ(a.error + b.error, "");
  EXPECT_EQ(a.image.indices, b.image.indices);

  // A second recording is appended to the first.
  ASSERT_EQ(run({"--headless", "--keys", keys.string(), "--record", record.string()}).status, 0);
  EXPECT_EQ(testing::contentsOf(record), recorded + recorded);
}

// The guide's way out of a stray Esc: the session recorded up to it is typed again, and the
// user carries on where it ended.
TEST_F(BinaryRunTest, ASessionEndedByAStrayEscComesBackFromItsRecord) {
  const fs::path record = folder / "record.txt";
  const RunResult lost = run({"--headless", "--keys", file("lost.txt", "1{Enter}{Esc}").string(),
                              "--record", record.string()});
  ASSERT_EQ(lost.status, 0) << lost.err;
  EXPECT_FALSE(fs::exists(folder / "prueba.txt")) << "the Esc ended the run before any report";

  const RunResult resumed =
      run({"--headless", "--keys",
           file("resumed.txt", testing::contentsOf(record) + "G{Enter}").string()});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const std::string report = testing::contentsOf(folder / "prueba.txt");
  fs::remove(folder / "prueba.txt");
  ASSERT_EQ(run({"--headless", "--keys", file("direct.txt", "1{Enter}G{Enter}").string()}).status,
            0);
  EXPECT_EQ(report, testing::contentsOf(folder / "prueba.txt"));
  EXPECT_NE(report, "");
}

// The largest script there may be, every byte a key that leaves the screen as it was: the run
// holds its keys in a few bytes each, not as a string apiece.
TEST_F(BinaryRunTest, TheLargestKeyScriptIsHeldInAFewBytesAKey) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory would count in the figure";
#else
  const fs::path keys = file("keys.txt", std::string(kLargestKeyScript, '7'));
  const RunResult result = run({"--headless", "--keys", keys.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  // The program is the only child this test has waited for.
  struct rusage used {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &used), 0);
  const long megabytes = used.ru_maxrss / 1024;
  EXPECT_LT(megabytes, 200) << "for " << (kLargestKeyScript >> 20) << " MiB of keys";
  RecordProperty("peak_megabytes", static_cast<int>(megabytes));
#endif
}

}  // namespace
}  // namespace placas
