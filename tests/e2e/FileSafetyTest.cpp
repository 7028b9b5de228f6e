// End-to-end runs of the built program against what could lose or expose a user's data: a link
// planted by another user in a shared folder, a file the user may not write, the key record's
// reader going away or its close failing, the key record named as another file of the run, a
// run killed outright, names at the system's limit, and messages that name where a failure is.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

using Ran = testing::FinishedRun;

class FileSafetyTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& contents) const {
    testing::writeFile(folder / name, contents);
    return folder / name;
  }

  // The program in `where` (the test's folder when empty); `prefix` runs it (runuser, setpriv).
  Ran run(const std::vector<std::string>& arguments, const fs::path& where = {},
          const std::vector<std::string>& prefix = {},
          const std::vector<std::string>& extraEnvironment = {}, int fd3 = -1) const {
    testing::ChildStart start;
    start.command = prefix;
    start.command.push_back(PLACAS_BINARY);
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    start.folder = where.empty() ? folder : where;
    start.output = outputs / "stdout.txt";
    start.errors = outputs / "stderr.txt";
    start.signalFd = fd3;
    if (!extraEnvironment.empty()) {
      // Each variable given replaces the test's own.
      std::vector<std::string> replaced;
      for (const std::string& entry : extraEnvironment)
        replaced.push_back(entry.substr(0, entry.find('=')));
      std::vector<std::string> environment = testing::environmentWithout(replaced);
      environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
      start.environment = environment;
    }
    Ran ran = testing::runToEnd(start);
    if (!ran.failure.empty()) ADD_FAILURE() << ran.failure;
    return ran;
  }

  // The program run by a shell that first runs `setUp`, in the test's folder: the shell then
  // gives way to the program, whose process number is the shell's `$$`.
  Ran runAfter(const std::string& setUp, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment = {}) const {
    return run(arguments, {}, {"sh", "-c", setUp + "\nexec \"$0\" \"$@\""}, extraEnvironment);
  }

  testing::ScratchFolder scratch;
  testing::ScratchFolder outputsScratch;
  const fs::path folder = scratch.path();
  const fs::path outputs = outputsScratch.path();
};

// A user made for one test and removed after it, so that a file can be another user's.
class ThrowawayUser {
 public:
  ThrowawayUser() : name("placas-t" + std::to_string(::getpid())) {
    const std::string command =
        "useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
    made = std::system(command.c_str()) == 0;
  }
  ~ThrowawayUser() {
    // A user left behind would only be a name in /etc/passwd; nothing to report to the test.
    if (made && std::system(("userdel " + name + " >/dev/null 2>&1").c_str()) != 0) {
    }
  }
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;
  bool made = false;
  std::string name;
};

bool toolFound(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Why a test cannot plant files as another user here, or "" when it can.
std::string whyNoOtherUser() {
  if (::geteuid() != 0) return "planting files as another user needs root";
  if (!toolFound("runuser") || !toolFound("useradd")) return "runuser or useradd is missing";
  return "";
}

// A folder shared by all, sticky and writable by everyone as the system's temporary folder is,
// in `folder`, which is opened to other users' reading.
fs::path makeSharedFolder(const fs::path& folder) {
  const fs::path shared = folder / "compartida";
  fs::create_directory(shared);
  ::chmod(folder.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  return shared;
}

TEST_F(FileSafetyTest, ALinkPlantedByAnotherUserInASharedFolderIsNotWrittenThrough) {
  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  ThrowawayUser other;
  if (!other.made) GTEST_SKIP() << "cannot make a throwaway user";
  const fs::path shared = makeSharedFolder(folder);
  const fs::path victim = file("mio.txt", "lo que era mio\n");
  ::chmod(victim.c_str(), 0644);
  for (const char* name : {"prueba.txt", "foto.png"}) {
    const std::string command = "runuser -u " + other.name + " -- ln -s " + victim.string() + " " +
                                (shared / name).string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const Ran report = run({"--headless", "--keys", keys.string()}, shared);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "placas: No se pudo guardar el archivo prueba.txt en " + shared.string() +
                            ": es un enlace de otro usuario en una carpeta compartida\n");
  const Ran picture = run({"--headless", "--screenshot", "foto.png"}, shared);
  EXPECT_EQ(picture.status, 2);
  EXPECT_EQ(picture.err,
            "placas: cannot write foto.png: it is another user's link in a folder "
            "shared by all\n");
  EXPECT_EQ(testing::contentsOf(victim), "lo que era mio\n");
  EXPECT_EQ(testing::namesIn(shared), (std::vector<std::string>{"foto.png", "prueba.txt"}));

  // Outside the shared folder the same user's link is followed, as any link of one's own.
  fs::create_symlink(victim, folder / "prueba.txt");
  EXPECT_EQ(run({"--headless", "--keys", keys.string()}).status, 0);
  EXPECT_NE(testing::contentsOf(victim), "lo que era mio\n");
}

// The key record in a shared folder, where another user has put a link to the user's own file, a
// file of their own that anyone may write, or a FIFO: each refused before anything runs (no
// write through the link, no keys handed to the other user, no wait for a reader), in the words
// a report's refusal has. The user's own link there is followed, as a save follows it.
TEST_F(FileSafetyTest, TheRecordIsNotOpenedWhereAnotherUserPutSomething) {
  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  ThrowawayUser other;
  if (!other.made) GTEST_SKIP() << "cannot make a throwaway user";
  const fs::path shared = makeSharedFolder(folder);
  const fs::path victim = file("mio.txt", "lo que era mio\n");
  ::chmod(victim.c_str(), 0644);
  const auto asOther = [&](const std::string& command) {
    const std::string line = "runuser -u " + other.name + " -- sh -c '" + command + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  };
  asOther("ln -s " + victim.string() + " " + (shared / "enlace.txt").string());
  asOther("printf suyo > " + (shared / "suyo.txt").string() + " && chmod 666 " +
          (shared / "suyo.txt").string());
  asOther("mkfifo -m 666 " + (shared / "tubo.txt").string());
  // Through the user's own link, to the other user's file in the shared folder.
  fs::create_symlink(shared / "suyo.txt", shared / "mi-enlace.txt");

  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const std::string link = ": es un enlace de otro usuario en una carpeta compartida\n";
  const std::string foreign = ": es un archivo de otro usuario en una carpeta compartida\n";
  const struct {
    const char* record;
    const char* language;
    std::string err;
  } cases[] = {
      {"enlace.txt", "LANG=es_ES.UTF-8",
       "placas: no se pueden grabar las teclas en enlace.txt" + link},
      {"suyo.txt", "LANG=es_ES.UTF-8",
       "placas: no se pueden grabar las teclas en suyo.txt" + foreign},
      {"tubo.txt", "LANG=es_ES.UTF-8",
       "placas: no se pueden grabar las teclas en tubo.txt" + foreign},
      {"mi-enlace.txt", "LANG=es_ES.UTF-8",
       "placas: no se pueden grabar las teclas en mi-enlace.txt" + foreign},
      {"enlace.txt", "LANG=C.UTF-8",
       "placas: cannot record the keys in enlace.txt: it is another user's link in a folder "
       "shared by all\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.language);
    const Ran ran = run({"--headless", "--keys", keys.string(), "--record", c.record}, shared, {},
                        {c.language});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_FALSE(fs::exists(shared / "prueba.txt")) << "no key ran";
  }
  EXPECT_EQ(testing::contentsOf(victim), "lo que era mio\n");
  EXPECT_EQ(testing::contentsOf(shared / "suyo.txt"), "suyo");
  EXPECT_TRUE(fs::is_fifo(shared / "tubo.txt"));

  // The user's own link in the shared folder, to a file outside it, is followed.
  fs::create_symlink(victim, shared / "propio.txt");
  const Ran own = run({"--headless", "--keys", keys.string(), "--record", "propio.txt"}, shared);
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(testing::contentsOf(victim), "lo que era mio\n1{Enter}\nG{Enter}\n");
}

TEST_F(FileSafetyTest, AFileTheUserMayNotWriteIsKept) {
  // Root may write any file; the run is tried as a user who may not.
  std::vector<std::string> asUser;
  if (::geteuid() == 0) {
    asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  const fs::path readOnly = file("prueba.txt", "informe anterior\n");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
  }
  ::chmod(readOnly.c_str(), 0444);
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  ::chmod(keys.c_str(), 0644);
  const Ran ran = run({"--headless", "--keys", keys.string()}, {}, asUser);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo prueba.txt en " + folder.string() +
                         ": permiso denegado\n");
  EXPECT_EQ(testing::contentsOf(readOnly), "informe anterior\n");
  EXPECT_EQ(fs::status(readOnly).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"keys.txt", "prueba.txt"}));
}

// Root is kept from the mistakes anyone else is kept from: a file no one may write is not
// replaced nor appended to, and another user's file in a shared folder is not replaced (nor given
// back to that user to edit).
TEST_F(FileSafetyTest, RootIsRefusedWhatAnyoneIsRefused) {
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const fs::path report = file("prueba.txt", "informe anterior\n");
  const fs::path picture = file("foto.png", "foto anterior");
  const fs::path record = file("teclas.txt", "teclas anteriores\n");
  for (const fs::path& readOnly : {report, picture, record}) ::chmod(readOnly.c_str(), 0444);
  const Ran saved = run({"--headless", "--keys", keys.string()});
  EXPECT_EQ(saved.status, 1);
  EXPECT_EQ(saved.err, "placas: No se pudo guardar el archivo prueba.txt en " + folder.string() +
                           ": permiso denegado\n");
  const Ran shot = run({"--headless", "--screenshot", "foto.png"});
  EXPECT_EQ(shot.status, 2);
  EXPECT_EQ(shot.err, "placas: cannot write foto.png: Permission denied\n");
  const Ran recorded = run({"--headless", "--keys", keys.string(), "--record", "teclas.txt"});
  EXPECT_EQ(recorded.status, 2);
  EXPECT_EQ(recorded.err, "placas: cannot record the keys in teclas.txt: Permission denied\n");
  EXPECT_EQ(testing::contentsOf(report), "informe anterior\n");
  EXPECT_EQ(testing::contentsOf(picture), "foto anterior");
  EXPECT_EQ(testing::contentsOf(record), "teclas anteriores\n");
  for (const fs::path& readOnly : {report, picture, record})
    EXPECT_EQ(fs::status(readOnly).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  if (const std::string why = whyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  ThrowawayUser other;
  if (!other.made) GTEST_SKIP() << "cannot make a throwaway user";
  const fs::path shared = makeSharedFolder(folder);
  const std::string command = "runuser -u " + other.name + " -- sh -c 'printf suyo > " +
                              (shared / "prueba.txt").string() + " && chmod 666 " +
                              (shared / "prueba.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  struct stat before;
  ASSERT_EQ(::stat((shared / "prueba.txt").c_str(), &before), 0);
  const Ran theirs = run({"--headless", "--keys", keys.string()}, shared);
  EXPECT_EQ(theirs.status, 1);
  EXPECT_EQ(theirs.err, "placas: No se pudo guardar el archivo prueba.txt en " + shared.string() +
                            ": es un archivo de otro usuario en una carpeta compartida\n");
  struct stat after;
  ASSERT_EQ(::stat((shared / "prueba.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file is the other user's still";
  EXPECT_EQ(testing::contentsOf(shared / "prueba.txt"), "suyo");
  EXPECT_EQ(testing::namesIn(shared), std::vector<std::string>{"prueba.txt"});
}

// The reader of the record going away is one failed write: said once, the run goes on to its
// report and screenshot, and ends with status 1, not by SIGPIPE.
TEST_F(FileSafetyTest, ARecordWhoseReaderGoesAwayIsOneFailure) {
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const Ran ran = run(
      {"--headless", "--keys", keys.string(), "--record", "/dev/fd/3", "--screenshot", "fin.png"},
      {}, {}, {}, ends[1]);
  ::close(ends[1]);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "placas: cannot record the keys in /dev/fd/3: Broken pipe\n");
  EXPECT_FALSE(testing::contentsOf(folder / "prueba.txt").empty());
  EXPECT_TRUE(fs::exists(folder / "fin.png"));

  // Standard output as the record, with nobody reading it.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  testing::ChildStart start;
  start.command = {"sh", "-c",
                   std::string("exec ") + PLACAS_BINARY + " --headless --keys " + keys.string() +
                       " --record - >&3"};
  start.folder = folder;
  start.errors = outputs / "stderr.txt";
  start.signalFd = ends[1];
  testing::ChildProcess child(start);
  ::close(ends[1]);
  ASSERT_TRUE(child.waitFor(std::chrono::minutes(1)));
  EXPECT_EQ(child.howItEnded(), "exit status 1");
  EXPECT_EQ(testing::contentsOf(outputs / "stderr.txt"),
            "placas: cannot record the keys in standard output: Broken pipe\n");
}

TEST_F(FileSafetyTest, ARecordOnStandardOutputIsAKeyScript) {
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const Ran ran = run({"--headless", "--keys", keys.string(), "--record", "-"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // A file, as here, gives the closing Esc back, as a record in a file does.
  EXPECT_EQ(ran.out, "1{Enter}\nG{Enter}\n");
  EXPECT_FALSE(fs::exists(folder / "-"));
}

// A file system that reports at the close that it could not keep the data (a network or
// user-space one), stood for by a close that fails under one folder.
TEST_F(FileSafetyTest, AFailingCloseIsAFailedWrite) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#else
  const fs::path failing = folder / "falla";
  fs::create_directory(failing);
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const std::vector<std::string> environment = {std::string("LD_PRELOAD=") + PLACAS_FAILING_CLOSE,
                                                "PLACAS_FAILING_CLOSE=" + failing.string() + "/"};

  // The key record.
  const Ran record =
      run({"--headless", "--keys", keys.string(), "--record", (failing / "teclas.txt").string()},
          {}, {}, environment);
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.err, "placas: cannot record the keys in " + (failing / "teclas.txt").string() +
                            ": Input/output error\n");
  EXPECT_FALSE(testing::contentsOf(folder / "prueba.txt").empty()) << "the run went on";

  // A report: the earlier one stays, and nothing is left beside it.
  testing::writeFile(failing / "prueba.txt", "anterior\n");
  const Ran report = run({"--headless", "--keys", keys.string()}, failing, {}, environment);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "placas: No se pudo escribir el archivo prueba.txt en " + failing.string() +
                            ": Input/output error\n");
  EXPECT_EQ(testing::contentsOf(failing / "prueba.txt"), "anterior\n");
  EXPECT_EQ(testing::namesIn(failing), (std::vector<std::string>{"prueba.txt", "teclas.txt"}));

  // A screenshot.
  const Ran picture =
      run({"--headless", "--screenshot", (failing / "s.png").string()}, {}, {}, environment);
  EXPECT_EQ(picture.status, 1);
  EXPECT_EQ(picture.err.rfind("placas: cannot write " + (failing / "s.png").string(), 0), 0u)
      << picture.err;
  EXPECT_FALSE(fs::exists(failing / "s.png"));
#endif
}

TEST_F(FileSafetyTest, TheKeyRecordIsNeverWrittenOver) {
  const fs::path keys = file("keys.txt", "1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}teclas{Enter}");
  // Named by the screenshot: refused before anything runs, and no record is begun.
  const Ran picture = run({"--headless", "--record", "teclas.png", "--screenshot", "teclas.png"});
  EXPECT_EQ(picture.status, 2);
  EXPECT_EQ(picture.err, "placas: --record and --screenshot name the same file, teclas.png\n");
  fs::create_symlink("teclas.png", folder / "enlace.png");
  file("teclas.png", "");
  EXPECT_EQ(run({"--headless", "--record", "teclas.png", "--screenshot", "enlace.png"}).status, 2);
  EXPECT_EQ(testing::contentsOf(folder / "teclas.png"), "");

  // The report (and its data files) over the record: refused before any of them is written,
  // the record goes on.
  for (const char* record : {"teclas.txt", "teclas.csv"}) {
    SCOPED_TRACE(record);
    fs::remove(folder / "teclas.txt");
    fs::remove(folder / "teclas.csv");
    const Ran ran = run({"--headless", "--csv", "--keys", keys.string(), "--record", record});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo " + std::string(record) + " en " +
                           folder.string() +
                           ": es el archivo donde se graban las teclas. Quedan como estaban: "
                           "teclas.csv, teclas-resumen.csv, teclas-reacciones.csv, "
                           "teclas-diseno.csv, teclas-extremos.csv y teclas.txt\n");
    EXPECT_FALSE(
        fs::exists(folder / (std::string(record) == "teclas.txt" ? "teclas.csv" : "teclas.txt")));
    EXPECT_EQ(testing::contentsOf(folder / record),
              "1{Enter}\nG{Del}{Del}{Del}{Del}{Del}{Del}teclas{Enter}\n{Esc}")
        << "the keys up to the one that dismissed the message";
  }
}

// The key script is the run's input: no report, data file or note written over it (by any of its
// names: a hard link is the same file), and a record or screenshot named as it refused before any
// key runs, as a compiler refuses an output that is its input.
TEST_F(FileSafetyTest, TheKeyScriptIsNeverWrittenOver) {
  const std::string script = "1{Enter}G{Enter}";
  const std::string refusal = ": es el archivo de donde se leen las teclas";
  const std::string withData =
      ". Quedan como estaban: prueba.csv, prueba-resumen.csv, prueba-reacciones.csv, "
      "prueba-diseno.csv, prueba-extremos.csv y prueba.txt";
  // The report and each file saved with it: the one refused, and every file kept as it was.
  const struct {
    const char* scriptName;
    std::vector<std::string> options;
    std::string kept;
  } reports[] = {
      {"prueba.txt", {}, ""},
      {"prueba.csv", {"--csv"}, withData},
      {"prueba-diseno.csv", {"--csv"}, withData},
      {"prueba-extremos.csv", {"--csv"}, withData},
      {"prueba.html",
       {"--nota"},
       ". Quedan como estaban: prueba-extremos.csv, prueba.html y prueba.txt"},
      {"prueba-extremos.csv",
       {"--nota"},
       ". Quedan como estaban: prueba-extremos.csv, prueba.html y prueba.txt"},
  };
  for (const auto& c : reports) {
    SCOPED_TRACE(c.scriptName);
    for (const std::string& name : testing::namesIn(folder)) fs::remove(folder / name);
    const fs::path keys = file(c.scriptName, script);
    std::vector<std::string> arguments = {"--headless", "--keys", c.scriptName};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo " + std::string(c.scriptName) +
                           " en " + folder.string() + refusal + c.kept + "\n");
    EXPECT_EQ(testing::contentsOf(keys), script);
    EXPECT_EQ(testing::namesIn(folder), std::vector<std::string>{c.scriptName}) << "none written";
  }
  // A second name of the script, and the script read from standard input.
  for (const std::string& name : testing::namesIn(folder)) fs::remove(folder / name);
  const fs::path keys = file("teclas.txt", script);
  fs::create_hard_link(keys, folder / "prueba.txt");
  EXPECT_EQ(run({"--headless", "--keys", "teclas.txt"}).status, 1);
  testing::ChildStart start;
  start.command = {PLACAS_BINARY, "--headless", "--keys", "-"};
  start.folder = folder;
  start.input = folder / "prueba.txt";
  start.errors = outputs / "stderr.txt";
  start.output = outputs / "stdout.txt";
  const Ran piped = testing::runToEnd(start);
  EXPECT_EQ(piped.status, 1) << piped.failure;
  EXPECT_EQ(piped.err, "placas: No se pudo guardar el archivo prueba.txt en " + folder.string() +
                           refusal + "\n");
  EXPECT_EQ(testing::contentsOf(keys), script);
  fs::remove(folder / "prueba.txt");

  // The record or the screenshot named as the script: nothing runs.
  fs::create_symlink("teclas.txt", folder / "enlace.txt");
  const fs::path picture = file("teclas.png", script);
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } refusals[] = {
      {{"--keys", "teclas.txt", "--record", "teclas.txt"},
       "placas: --keys and --record name the same file, teclas.txt\n"},
      {{"--keys", "teclas.txt", "--record", "enlace.txt"},
       "placas: --keys and --record name the same file, enlace.txt\n"},
      {{"--keys", "teclas.png", "--screenshot", "teclas.png"},
       "placas: --keys and --screenshot name the same file, teclas.png\n"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> arguments = {"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, c.err);
  }
  // The script from standard input, recorded in the file it comes from; in Spanish.
  start.command = {PLACAS_BINARY, "--headless", "--keys", "-", "--record", "teclas.txt"};
  start.input = keys;
  start.environment = testing::environmentWithout({"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"});
  start.environment->push_back("LANG=es_ES.UTF-8");
  const Ran recorded = testing::runToEnd(start);
  EXPECT_EQ(recorded.status, 2) << recorded.failure;
  EXPECT_EQ(recorded.err, "placas: --keys y --record nombran el mismo archivo, teclas.txt\n");
  EXPECT_EQ(testing::contentsOf(keys), script);
  EXPECT_EQ(testing::contentsOf(picture), script);
  EXPECT_EQ(testing::namesIn(folder),
            (std::vector<std::string>{"enlace.txt", "teclas.png", "teclas.txt"}))
      << "no key ran: no report";
}

TEST_F(FileSafetyTest, ARefusedRunBeginsNoRecord) {
  const std::vector<std::string> noDisplay =
      testing::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"a bad key script", {"--headless", "--keys", file("malo.txt", "{Nada}").string()}},
      {"a screenshot that cannot be written", {"--headless", "--screenshot", "falta/s.png"}},
      {"no display for the window", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--record", "teclas.txt"});
    testing::ChildStart start;
    start.command = {PLACAS_BINARY};
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    start.folder = folder;
    start.environment = noDisplay;
    testing::ChildProcess child(start);
    ASSERT_TRUE(child.waitFor(std::chrono::minutes(1)));
    EXPECT_EQ(child.exitStatus(), 2);
    EXPECT_FALSE(fs::exists(folder / "teclas.txt"));
  }
}

// Killed outright in the middle of a large report (SIGKILL, which no handler sees): the report
// was being written to a file without a name, which goes with the process.
TEST_F(FileSafetyTest, AKilledRunLeavesNothingHalfWritten) {
  const fs::path keys = file("keys.txt", "D999{Enter}I1  {Enter}1{Enter}G{Enter}");
  const fs::path work = folder / "trabajo";
  fs::create_directory(work);
  testing::ChildStart start;
  start.command = {PLACAS_BINARY, "--headless", "--keys", keys.string()};
  start.folder = work;
  testing::ChildProcess child(start);
  ASSERT_EQ(child.startFailure(), "");
  // The file being written is found among the process's open files.
  ASSERT_TRUE(testing::waitUntilWriting(child, work, 1u << 20, std::chrono::minutes(2)))
      << "the report was never seen being written: " << child.howItEnded();
  EXPECT_EQ(testing::namesIn(work), std::vector<std::string>{}) << "it has no name yet";
  ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
  ASSERT_TRUE(child.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(child.howItEnded(), "killed by signal 9");
  EXPECT_EQ(testing::namesIn(work), std::vector<std::string>{});
}

// A report's name may go down into a folder below the working folder, but not out of it: an
// absolute name and one whose `..` climbs above the working folder are refused, in the page's
// words (a folder on the way that is not there first, as the page walks the name), and nothing
// is written outside.
TEST_F(FileSafetyTest, AReportNameStaysInsideTheWorkingFolder) {
  const fs::path work = folder / "trabajo";
  fs::create_directories(work / "sub");
  fs::create_directories(work / "a");
  // An absolute name short enough for the name field (eight characters), of this test alone.
  const std::string absolute = "/tmp/" + std::to_string(::getpid() % 900 + 100);
  ASSERT_FALSE(fs::exists(absolute + ".txt")) << "left by another run";
  const std::string clear = "{Del}{Del}{Del}{Del}{Del}{Del}";
  const struct {
    std::string name;
    int status;
    std::string err;
    fs::path written;  // where the report goes, if it is written
  } cases[] = {
      {"../fuera",
       1,
       "placas: No se pudo crear el archivo ../fuera.txt en " + work.string() +
           ": permiso denegado\n",
       {}},
      {"a/../../",
       1,
       "placas: No se pudo crear el archivo a/../../.txt en " + work.string() +
           ": permiso denegado\n",
       {}},
      {"b/../../",
       1,
       "placas: No se pudo crear el archivo b/../../.txt en " + work.string() +
           ": la carpeta no existe\n",
       {}},
      {absolute,
       1,
       "placas: No se pudo crear el archivo " + absolute + ".txt en /tmp: permiso denegado\n",
       {}},
      {"sub/dos", 0, "", work / "sub" / "dos.txt"},
      {"sub/../y", 0, "", work / "y.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path keys = file("keys.txt", "1{Enter}G" + clear + c.name + "{Enter}");
    const Ran ran = run({"--headless", "--keys", keys.string()}, work);
    if (fs::exists(absolute + ".txt") && c.name == absolute) {
      ADD_FAILURE() << "written outside the working folder";
      fs::remove(absolute + ".txt");
    }
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, c.err);
    if (!c.written.empty()) {
      EXPECT_FALSE(testing::contentsOf(c.written).empty());
    }
  }
  // Nothing beside the test's own files, its folder and what stayed inside it.
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"keys.txt", "trabajo"}));
  EXPECT_EQ(testing::namesIn(work), (std::vector<std::string>{"a", "sub", "y.txt"}));
  EXPECT_EQ(testing::namesIn(work / "sub"), std::vector<std::string>{"dos.txt"});
}

TEST_F(FileSafetyTest, NamesAtTheSystemsLimitAreWrittenWhole) {
  // A picture name of 250 characters, which its temporary name would pass.
  const std::string picture = std::string(246, 'p') + ".png";
  const Ran shot = run({"--headless", "--screenshot", picture});
  EXPECT_EQ(shot.status, 0) << shot.err;
  EXPECT_TRUE(fs::exists(folder / picture));
  // A short report name that links to the longest name there is.
  const std::string longest(251, 'r');
  fs::create_symlink(longest + ".txt", folder / "corto.txt");
  const Ran report =
      run({"--headless", "--keys",
           file("keys.txt", "1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}corto{Enter}").string()});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_FALSE(testing::contentsOf(folder / (longest + ".txt")).empty());
  EXPECT_EQ(testing::namesIn(folder).size(), 4u) << "no temporary file left";
}

// A failure names the folder where it is: the one a link leads to, a working folder removed
// under the run, and on standard error each name as it is, not as the screen can show it.
TEST_F(FileSafetyTest, MessagesNameTheFolderWhereTheFailureIs) {
  // Through a link to a folder that is not there.
  fs::create_directory(folder / "otra");
  fs::create_symlink(folder / "otra" / "falta" / "real.txt", folder / "prueba.txt");
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const Ran linked = run({"--headless", "--keys", keys.string()});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "placas: No se pudo crear el archivo real.txt en " +
                            (folder / "otra" / "falta").string() + ": la carpeta no existe\n");
  fs::remove(folder / "prueba.txt");

  // A folder whose name has characters the screen cannot show.
  const fs::path greek = folder / "\xCF\x89-omega";
  fs::create_directory(greek);
  ::chmod(greek.c_str(), 0555);
  std::vector<std::string> asUser;
  if (::geteuid() == 0) asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  ::chmod(keys.c_str(), 0644);
  ::chmod(folder.c_str(), 0755);
  const Ran named = run({"--headless", "--keys", keys.string()}, greek, asUser);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "placas: No se pudo crear el archivo prueba.txt en " + greek.string() +
                           ": permiso denegado\n");

  // The working folder removed once the run has started: a shell removes it, then the program
  // runs in it.
  const fs::path gone = folder / "borrada";
  fs::create_directory(gone);
  testing::ChildStart start;
  start.command = {"sh", "-c",
                   "rmdir \"$PWD\" && exec " + std::string(PLACAS_BINARY) + " --headless --keys " +
                       keys.string()};
  start.folder = gone;
  start.errors = outputs / "stderr.txt";
  testing::ChildProcess child(start);
  ASSERT_TRUE(child.waitFor(std::chrono::minutes(1)));
  EXPECT_EQ(child.howItEnded(), "exit status 1");
  EXPECT_EQ(testing::contentsOf(outputs / "stderr.txt"),
            "placas: No se pudo crear el archivo prueba.txt en " + gone.string() +
                " (borrada): la carpeta no existe\n");
}

// The files of one report with --csv --nota, in the order they are put in place, and how the
// message after a failure names them all.
const std::vector<std::string> kReportFiles = {
    "prueba.csv",        "prueba-resumen.csv",  "prueba-reacciones.csv",
    "prueba-diseno.csv", "prueba-extremos.csv", "prueba.html",
    "prueba.txt"};
constexpr std::string_view kAllKept =
    ". Quedan como estaban: prueba.csv, prueba-resumen.csv, prueba-reacciones.csv, "
    "prueba-diseno.csv, prueba-extremos.csv, prueba.html y prueba.txt\n";

std::string earlier(const std::string& name) {
  return "anterior " + name + "\r\n";
}

// Each of the report's files there before, or none; `except` is left out.
void putEarlierFiles(const fs::path& work, bool there, const std::string& except = {}) {
  if (!there) return;
  for (const std::string& name : kReportFiles)
    if (name != except) testing::writeFile(work / name, earlier(name));
}

// Every file of the report as it was before the run: the earlier one, or none; and nothing
// else in `work` but `others`.
void expectAllAsTheyWere(const fs::path& work, bool there, std::vector<std::string> others = {}) {
  for (const std::string& name : kReportFiles) {
    SCOPED_TRACE(name);
    if (std::find(others.begin(), others.end(), name) != others.end()) continue;
    if (there) {
      EXPECT_EQ(testing::contentsOf(work / name), earlier(name));
      others.push_back(name);
    } else {
      EXPECT_FALSE(fs::exists(work / name));
    }
  }
  std::sort(others.begin(), others.end());
  EXPECT_EQ(testing::namesIn(work), others) << "no temporary file or kept copy is left";
}

// A report with its data files and note is one save: where any of its six files cannot be
// written, none is, every earlier file stays, and the one message says which failed and that
// all are as they were.
TEST_F(FileSafetyTest, AReportWithItsDataFilesAndNoteIsWrittenWholeOrNotAtAll) {
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  for (const bool there : {false, true}) {
    for (const std::string& blocked : kReportFiles) {
      SCOPED_TRACE(blocked + (there ? ", with earlier files" : ", with none"));
      const fs::path work = folder / ("w-" + blocked + (there ? "-antes" : ""));
      fs::create_directory(work);
      putEarlierFiles(work, there, blocked);
      fs::create_directory(work / blocked);
      const Ran ran = run({"--headless", "--csv", "--nota", "--keys", keys.string()}, work);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo " + blocked + " en " +
                             work.string() + ": ya existe una carpeta con ese nombre" +
                             std::string(kAllKept));
      expectAllAsTheyWere(work, there, {blocked});
      EXPECT_TRUE(fs::is_empty(work / blocked));
    }
    // Nothing in the way: all seven are new, and nothing else is left.
    const fs::path work = folder / (there ? "todo-antes" : "todo");
    fs::create_directory(work);
    putEarlierFiles(work, there);
    const Ran ran = run({"--headless", "--csv", "--nota", "--keys", keys.string()}, work);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::vector<std::string> names = kReportFiles;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testing::namesIn(work), names);
    for (const std::string& name : kReportFiles) {
      const std::string contents = testing::contentsOf(work / name);
      EXPECT_NE(contents, earlier(name)) << name;
      EXPECT_FALSE(contents.empty()) << name;
    }
  }
}

// The same when a file fails after the others are written (its close fails: the data were not
// kept) or when it cannot be put in place after others are (its rename fails): those already in
// place get their earlier files back, or go when there were none.
TEST_F(FileSafetyTest, AFileFailingLateInASaveOfSeveralPutsEveryEarlierFileBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#else
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  for (const bool there : {false, true}) {
    // The design moments go through a link to a folder whose files' close fails.
    SCOPED_TRACE(there ? "with earlier files" : "with none");
    const fs::path work = folder / (there ? "cierre-antes" : "cierre");
    const fs::path failing = folder / (there ? "falla-antes" : "falla");
    fs::create_directory(work);
    fs::create_directory(failing);
    putEarlierFiles(work, there, "prueba-diseno.csv");
    fs::create_symlink(failing / "diseno.csv", work / "prueba-diseno.csv");
    if (there) testing::writeFile(failing / "diseno.csv", earlier("prueba-diseno.csv"));
    const Ran closing = run({"--headless", "--csv", "--nota", "--keys", keys.string()}, work, {},
                            {std::string("LD_PRELOAD=") + PLACAS_FAILING_CLOSE,
                             "PLACAS_FAILING_CLOSE=" + failing.string() + "/"});
    EXPECT_EQ(closing.status, 1);
    EXPECT_EQ(closing.err, "placas: No se pudo escribir el archivo diseno.csv en " +
                               failing.string() + ": Input/output error" + std::string(kAllKept));
    expectAllAsTheyWere(work, there, {"prueba-diseno.csv"});
    EXPECT_EQ(testing::namesIn(failing),
              there ? std::vector<std::string>{"diseno.csv"} : std::vector<std::string>{});
    if (there) {
      EXPECT_EQ(testing::contentsOf(failing / "diseno.csv"), earlier("prueba-diseno.csv"));
    }

    // The first, a middle one and the last put in place refused at their rename.
    for (const char* refused : {"prueba.csv", "prueba.html", "prueba.txt"}) {
      SCOPED_TRACE(refused);
      const fs::path renaming = folder / ("r-" + std::string(refused) + (there ? "-antes" : ""));
      fs::create_directory(renaming);
      putEarlierFiles(renaming, there);
      const Ran ran = run({"--headless", "--csv", "--nota", "--keys", keys.string()}, renaming, {},
                          {std::string("LD_PRELOAD=") + PLACAS_FAILING_RENAME,
                           std::string("PLACAS_FAILING_RENAME=") + refused});
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo " + std::string(refused) + " en " +
                             renaming.string() + ": Input/output error" + std::string(kAllKept));
      expectAllAsTheyWere(renaming, there);
    }
  }
#endif
}

// A signal while the files of a report are written, some of them complete and waiting for the
// others: the program ends as the signal ends any program, no temporary file is left, and
// every earlier file is as it was.
TEST_F(FileSafetyTest, ASignalDuringASaveOfSeveralLeavesEveryFileAsItWas) {
  // 600 divisions: some 50 MB for the report and for each of the large data files, so that the
  // later files are still being written when the first is complete.
  const fs::path keys = file("keys.txt", "D600{Enter}I1  {Enter}1{Enter}G{Enter}");
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    const fs::path work = folder / ("s" + std::to_string(signalNumber));
    fs::create_directory(work);
    putEarlierFiles(work, true);
    testing::ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", "--csv", "--nota", "--keys", keys.string()};
    start.folder = work;
    start.errors = outputs / "stderr.txt";
    testing::ChildProcess child(start);
    ASSERT_EQ(child.startFailure(), "");
    // A complete file waits under a temporary name of its own while the next ones are written:
    // with five waiting, the report is being written.
    const auto waiting = [&work] {
      std::size_t count = 0;
      for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
      return count == kReportFiles.size() - 1;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!waiting() && child.running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting()) << "the five files were never seen waiting: " << child.howItEnded();
    ASSERT_EQ(::kill(child.pid(), signalNumber), 0);
    ASSERT_TRUE(child.waitFor(std::chrono::seconds(30)));
    EXPECT_EQ(child.howItEnded(), "killed by signal " + std::to_string(signalNumber));
    expectAllAsTheyWere(work, true);
    EXPECT_EQ(testing::contentsOf(outputs / "stderr.txt"), "");
  }
}

// The names a temporary file could have, planted beforehand by someone who knows the process's
// number (anyone may see it): the save still goes through, with a name no one could foresee,
// whether the temporary file is named from the start (a file system without unnamed files,
// stood for by a shim that refuses them) or only once complete.
TEST_F(FileSafetyTest, PlantedTemporaryNamesDoNotBlockASave) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#else
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const struct {
    const char* what;
    std::vector<std::string> environment;
  } cases[] = {
      {"named from the start", {std::string("LD_PRELOAD=") + PLACAS_NO_UNNAMED_FILES}},
      {"named once complete", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : testing::namesIn(folder))
      if (name != "keys.txt") fs::remove(folder / name);
    file("prueba.txt", "anterior\n");
    // The hundred names of every earlier scheme, `prueba.txt.tmp-<process>-<0 to 99>`.
    const Ran ran =
        runAfter("i=0; while [ $i -lt 100 ]; do : > prueba.txt.tmp-$$-$i; i=$((i + 1)); done",
                 {"--headless", "--keys", keys.string()}, c.environment);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::string report = testing::contentsOf(folder / "prueba.txt");
    EXPECT_NE(report, "anterior\n");
    EXPECT_NE(report.find("Caracteristicas placa"), std::string::npos) << report.substr(0, 200);
    // The planted names are left as they were, and nothing is left beside them.
    std::size_t planted = 0;
    for (const std::string& name : testing::namesIn(folder)) {
      if (name == "keys.txt" || name == "prueba.txt") continue;
      EXPECT_NE(name.find(".tmp-"), std::string::npos) << name;
      EXPECT_EQ(fs::file_size(folder / name), 0u) << name;
      ++planted;
    }
    EXPECT_EQ(planted, 100u);
  }
#endif
}

// A run limited in the size of the files it may write (ulimit -f), with a report larger than the
// limit: the save fails as on a full disk, said in the screen's words, rather than the run being
// ended by SIGXFSZ; the earlier report stays, and nothing is left beside it.
TEST_F(FileSafetyTest, AFileBeyondTheSizeLimitKeepsTheEarlierOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#else
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a named temporary file" : "an unnamed temporary file");
    file("prueba.txt", "anterior\n");
    // 16 blocks of 512 bytes, where the report is some 30 kB.
    const Ran ran = runAfter(
        "ulimit -f 16", {"--headless", "--keys", keys.string()},
        named ? std::vector<std::string>{std::string("LD_PRELOAD=") + PLACAS_NO_UNNAMED_FILES}
              : std::vector<std::string>{});
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(ran.err, "placas: No se pudo escribir el archivo prueba.txt en " + folder.string() +
                           ": el archivo supera el tamaño permitido\n");
    EXPECT_EQ(testing::contentsOf(folder / "prueba.txt"), "anterior\n");
    EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"keys.txt", "prueba.txt"}));
  }
#endif
}

// The names an old file would be kept aside under while a save of several files puts the new ones
// in place, planted beforehand by someone who knows the process's number: when a later file then
// fails (its rename refused by a shim), the old file still has its way back.
TEST_F(FileSafetyTest, PlantedKeptNamesDoNotTakeAwayTheWayBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must be the first library loaded";
#else
  const fs::path keys = file("keys.txt", "1{Enter}G{Enter}");
  const std::vector<std::string> names = {
      "prueba.csv",        "prueba-resumen.csv",  "prueba-reacciones.csv",
      "prueba-diseno.csv", "prueba-extremos.csv", "prueba.txt"};
  for (const std::string& name : names) file(name, earlier(name));
  // The hundred names of the earlier scheme, `prueba.csv.old-<process>-<0 to 99>`.
  const Ran ran = runAfter(
      "i=0; while [ $i -lt 100 ]; do : > prueba.csv.old-$$-$i; i=$((i + 1)); done",
      {"--headless", "--csv", "--keys", keys.string()},
      {std::string("LD_PRELOAD=") + PLACAS_FAILING_RENAME, "PLACAS_FAILING_RENAME=prueba.txt"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "placas: No se pudo guardar el archivo prueba.txt en " + folder.string() +
                         ": Input/output error. Quedan como estaban: prueba.csv, "
                         "prueba-resumen.csv, prueba-reacciones.csv, prueba-diseno.csv, "
                         "prueba-extremos.csv y prueba.txt\n");
  std::size_t planted = 0;
  for (const std::string& name : testing::namesIn(folder)) {
    SCOPED_TRACE(name);
    if (name == "keys.txt") continue;
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      EXPECT_EQ(testing::contentsOf(folder / name), earlier(name)) << "back as it was";
      continue;
    }
    EXPECT_EQ(name.rfind("prueba.csv.old-", 0), 0u) << "nothing else is left";
    EXPECT_EQ(fs::file_size(folder / name), 0u);
    ++planted;
  }
  EXPECT_EQ(planted, 100u);
#endif
}

}  // namespace
}  // namespace placas
