#pragma once
// --record: every key the program reads, from a script or the keyboard, appended to a file in
// key-script syntax as soon as it is read, so that a session ended by a stray Esc (or a crash)
// can be replayed with --keys.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/files/SafeSave.h"

namespace placas {

class KeyRecorder {
 public:
  // Opens `path` for appending, creating it if need be ("-" is standard output); null with
  // `error` set when it cannot.
  static std::unique_ptr<KeyRecorder> open(const std::string& path, std::string& error);
  // Closes the file if close() has not.
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  // Appends one key of the queue. Returns a message naming the file the first time a write
  // fails, "" otherwise; after a failure nothing more is written.
  std::string record(std::string_view key);
  // Takes the last key back from the file if it was Esc. Called when Esc has ended the program:
  // a replay in the window then carries on where the session stopped instead of ending again.
  void takeBackClosingEscape();
  // Closes the file: a file system may report a write it could not keep only here. Returns a
  // message naming the file when the record is not whole (and was not said so before), else "".
  std::string close();
  // The record's file when it is a regular file, which nothing else the run writes may replace.
  std::optional<FileIdentity> identity() const;

 private:
  KeyRecorder(int fd, std::string path) : fd(fd), path(std::move(path)) {}
  std::string failure(int cause);

  int fd;
  std::string path;
  bool failed = false;
  long long escapeAt = -1;  // where the last key starts when it is an Esc, else -1
};

}  // namespace placas
