#pragma once
// Zip archives of stored (uncompressed) members, for the files handed over as one (a page's
// downloads) and the workbook. Every member is dated 1980-01-01 00:00, the earliest date a zip
// holds, and nothing of the machine goes in, so the same members always make the same bytes.
// Members are limited to what the format holds without its 64-bit extension: fewer than 65535 of
// them, and an archive under 4 GiB; beyond that add() throws std::length_error.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace placas {

class StoredZip {
 public:
  // The archive's bytes go to `emit` in order, each member as it is added.
  explicit StoredZip(std::function<void(std::string_view)> emit);

  // A member named `name` (folders separated by '/', UTF-8) holding `contents`. A name that is
  // empty, absolute, climbs out with "..", or is given twice throws std::invalid_argument.
  void add(std::string_view name, std::string_view contents);
  // The same for a member too large to hold at once: `produce` hands its contents to its argument
  // in pieces, and is called twice with the same contents, once to measure and check them, once
  // to write them (the member's header, before them, holds their size and CRC).
  void add(std::string_view name,
           const std::function<void(const std::function<void(std::string_view)>&)>& produce);
  // The central directory and the archive's end; nothing may be added after it.
  void finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc, size, offset;
  };
  void put(std::string_view bytes);

  std::function<void(std::string_view)> emit;
  std::vector<Entry> entries;
  std::uint64_t written = 0;
  bool finished = false;
};

struct ZipMember {
  std::string name;
  std::string contents;
};

// The archive of `members`, in their order, as StoredZip writes it.
std::string storedZip(const std::vector<ZipMember>& members);

}  // namespace placas
