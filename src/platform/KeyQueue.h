#pragma once
// The keys waiting to be read, kept as their bytes in a row: a key of the queue is one character,
// or a NUL and a scan-code letter, so a key takes one or two bytes and a script of millions of
// keys stays the size of its text. Anything else (which no keyboard gives) is kept whole behind
// a mark of its own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace placas {

class KeyQueue {
 public:
  void push(std::string_view key) {
    if (key.size() == 1 && key[0] != '\0') {
      bytes += key[0];
    } else if (key.size() == 2 && key[0] == '\0' && key[1] != '\0') {
      bytes += key;
    } else {
      // Two NULs, the length, the bytes.
      const auto length = static_cast<std::uint32_t>(key.size());
      bytes.append(2, '\0');
      bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
      bytes += key;
    }
    ++count;
  }

  // The first key, taken from the queue; "" when there is none.
  std::string pop() {
    if (count == 0) return {};
    std::size_t length = 1;
    std::size_t start = head;
    if (bytes[head] == '\0' && bytes[head + 1] != '\0') {
      length = 2;
    } else if (bytes[head] == '\0') {
      std::uint32_t stored = 0;
      std::memcpy(&stored, bytes.data() + head + 2, sizeof stored);
      start = head + 2 + sizeof stored;
      length = stored;
    }
    std::string key = bytes.substr(start, length);
    head = start + length;
    --count;
    // The bytes read are given back once they are most of the row.
    if (count == 0) {
      bytes.clear();
      head = 0;
    } else if (head > (1u << 16) && head > bytes.size() / 2) {
      bytes.erase(0, head);
      head = 0;
    }
    return key;
  }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }

 private:
  std::string bytes;
  std::size_t head = 0;  // where the first key starts
  std::size_t count = 0;
};

}  // namespace placas
