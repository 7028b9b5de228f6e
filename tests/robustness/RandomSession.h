#pragma once
// Sessions of random keys on the headless screen, typed one at a time by a presenter that checks
// the records every time the program waits for a key. Everything follows from a seed, so a
// session that fails can be run again exactly.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace placas::testing {

struct SessionOutcome {
  std::uint64_t seed = 0;
  std::vector<std::string> keys;  // every key typed, in the form the key queue takes
  std::string failure;            // "" when every check held to the end
  int evaluations = 0;            // digit commands "0" to "6" carried out
  int reportsChecked = 0;
  int reportsRefused = 0;                // names the file system would not take
  std::vector<std::string> reportNames;  // every report name confirmed, as typed
};

class SessionWatch;

// One session of 100 to 400 keys drawn from `seed`, in a folder of its own (the program's
// current folder is a/b inside it, which holds the folders "sub" and "carpeta.txt"). The keys
// lean towards what users type: commands, values in the fields, edits, file names, stray keys.
SessionOutcome runRandomSession(std::uint64_t seed, SessionWatch* watch = nullptr);

// A session with the given keys instead of drawn ones, then Esc until the program ends.
SessionOutcome replaySession(const std::vector<std::string>& keys, SessionWatch* watch = nullptr);

// The keys in key-script notation ("1{Enter}G{Del}..."), as `placas --keys` reads them.
std::string keyScriptOf(const std::vector<std::string>& keys);

// The failure, the seed and the keys, with how to run them again.
std::string describeFailure(const SessionOutcome& outcome);

// Says which session was running if the process dies in it (a crash, a sanitizer report) or if
// one session runs longer than `limit`, which it then ends the process for.
class SessionWatch {
 public:
  explicit SessionWatch(std::chrono::seconds limit);
  ~SessionWatch();
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  void begin(std::uint64_t seed);
  void typed(std::string_view key);
  void end();

  // What is printed when the process dies: the seed and the keys typed so far.
  void printNote() const;

 private:
  void watch();

  std::chrono::seconds limit;
  mutable std::mutex guard;
  std::condition_variable wake;
  bool stopping = false;
  bool running = false;
  std::chrono::steady_clock::time_point deadline;
  std::string note;
  std::thread watcher;
};

}  // namespace placas::testing
