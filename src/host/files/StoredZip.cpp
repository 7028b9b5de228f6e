#include "host/files/StoredZip.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "host/files/StoredBlocks.h"

namespace placas {
namespace {

// Zip's numbers are little-endian.
void appendLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(value >> (8 * k)));
}

constexpr std::uint32_t kLocalSignature = 0x04034b50u;
constexpr std::uint32_t kCentralSignature = 0x02014b50u;
constexpr std::uint32_t kEndSignature = 0x06054b50u;
constexpr std::uint32_t kVersion = 20;  // 2.0: what a reader needs for stored members
// Made on Unix, version 2.0, each member a plain file readable by all (0100644): Info-ZIP's unzip
// reads the names of an archive made on MS-DOS as code page 437 whatever its flags say, and gives
// members of no mode no permission at all.
constexpr std::uint32_t kMadeBy = 0x0314;
constexpr std::uint32_t kPlainFile = 0100644u << 16;
constexpr std::uint32_t kDosDate = 0x0021;  // 1980-01-01 (day 1, month 1, year 0 from 1980)
constexpr std::uint32_t kDosTime = 0;       // 00:00:00
constexpr std::uint32_t kMostMembers = 0xFFFEu;
constexpr std::uint64_t kLargestOffset = std::numeric_limits<std::uint32_t>::max();

// Bit 11: the name is UTF-8, said only where it is not plain ASCII, as other writers do.
std::uint32_t flagsFor(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return 1u << 11;
  return 0;
}

// What the local and the central header share, from "version needed" to the name's length.
void appendCommon(std::string& out, std::string_view name, std::uint32_t crc, std::uint32_t size) {
  appendLittle(out, kVersion, 2);
  appendLittle(out, flagsFor(name), 2);
  appendLittle(out, 0, 2);  // stored
  appendLittle(out, kDosTime, 2);
  appendLittle(out, kDosDate, 2);
  appendLittle(out, crc, 4);
  appendLittle(out, size, 4);  // compressed
  appendLittle(out, size, 4);  // uncompressed
  appendLittle(out, static_cast<std::uint32_t>(name.size()), 2);
}

bool climbsOut(std::string_view name) {
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    if (name.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

StoredZip::StoredZip(std::function<void(std::string_view)> emit) : emit(std::move(emit)) {}

void StoredZip::put(std::string_view bytes) {
  emit(bytes);
  written += bytes.size();
}

void StoredZip::add(std::string_view name, std::string_view contents) {
  add(name, [contents](const std::function<void(std::string_view)>& emit) { emit(contents); });
}

void StoredZip::add(
    std::string_view name,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
  if (finished) throw std::logic_error("zip member added after the archive's end");
  if (name.empty() || name.front() == '/' || name.find('\\') != name.npos || climbsOut(name))
    throw std::invalid_argument("not a zip member's name: " + std::string(name));
  for (const Entry& entry : entries)
    if (entry.name == name)
      throw std::invalid_argument("zip member given twice: " + std::string(name));
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  produce([&](std::string_view piece) {
    size += piece.size();
    crc = crc32(piece, crc);
  });
  const std::uint64_t header = 30 + name.size();
  if (entries.size() >= kMostMembers || name.size() > 0xFFFFu ||
      written + header + size > kLargestOffset)
    throw std::length_error("too large for a zip archive: " + std::string(name));

  const Entry entry{std::string(name), crc, static_cast<std::uint32_t>(size),
                    static_cast<std::uint32_t>(written)};
  std::string local;
  appendLittle(local, kLocalSignature, 4);
  appendCommon(local, name, entry.crc, entry.size);
  appendLittle(local, 0, 2);  // no extra field
  local += name;
  put(local);
  std::uint64_t second = 0;
  produce([&](std::string_view piece) {
    second += piece.size();
    put(piece);
  });
  if (second != size) throw std::logic_error("zip member changed while written: " + entry.name);
  entries.push_back(entry);
}

void StoredZip::finish() {
  if (finished) return;
  finished = true;
  const std::uint64_t directoryAt = written;
  std::string directory;
  for (const Entry& entry : entries) {
    appendLittle(directory, kCentralSignature, 4);
    appendLittle(directory, kMadeBy, 2);
    appendCommon(directory, entry.name, entry.crc, entry.size);
    appendLittle(directory, 0, 2);  // no extra field
    appendLittle(directory, 0, 2);  // no comment
    appendLittle(directory, 0, 2);  // disk 0
    appendLittle(directory, 0, 2);  // internal attributes
    appendLittle(directory, kPlainFile, 4);
    appendLittle(directory, entry.offset, 4);
    directory += entry.name;
  }
  if (directoryAt + directory.size() + 22 > kLargestOffset)
    throw std::length_error("too large for a zip archive: its directory");
  const auto count = static_cast<std::uint32_t>(entries.size());
  std::string end;
  appendLittle(end, kEndSignature, 4);
  appendLittle(end, 0, 2);  // this disk
  appendLittle(end, 0, 2);  // the directory's disk
  appendLittle(end, count, 2);
  appendLittle(end, count, 2);
  appendLittle(end, static_cast<std::uint32_t>(directory.size()), 4);
  appendLittle(end, static_cast<std::uint32_t>(directoryAt), 4);
  appendLittle(end, 0, 2);  // no comment
  put(directory);
  put(end);
}

std::string storedZip(const std::vector<ZipMember>& members) {
  std::string bytes;
  StoredZip zip([&bytes](std::string_view piece) { bytes += piece; });
  for (const ZipMember& member : members) zip.add(member.name, member.contents);
  zip.finish();
  return bytes;
}

}  // namespace placas
