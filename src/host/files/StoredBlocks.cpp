/*
 * Computes the two checksums and wraps raw bytes in a zlib stream without compressing them.
 * storedZlib writes a two-byte header, then the stored blocks, then the adler32 of the whole
 * input; crc32 stands apart from it. No function here keeps state between calls.
 */
#include "host/files/StoredBlocks.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace placas {

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  static constexpr std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Bits are taken lowest first, so the polynomial is in its reflected form and the shift goes
      // right.
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  // Undoes the inversion that ended the previous call, so chained pieces give the CRC of the
  // whole.
  crc ^= 0xFFFFFFFFu;
  for (const char byte : bytes)
    crc = kTable[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::string_view bytes) {
  std::uint32_t a = 1, b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::string storedZlib(std::string_view raw) {
  std::string out("\x78\x01", 2);  // deflate, 32 KiB window, no dictionary, fastest
  constexpr std::size_t kBlock = 65535;
  // The 11 is 2 header bytes, 5 for the last block's header and 4 for the checksum.
  out.reserve(raw.size() + raw.size() / kBlock * 5 + 11);
  std::size_t at = 0;
  // Runs once even for empty input, which still needs a final block, here of length 0.
  do {
    const std::size_t length = std::min(kBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? '\x01' : '\x00');
    const auto n = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~n);
    out.push_back(static_cast<char>(n & 0xFFu));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(complement & 0xFFu));
    out.push_back(static_cast<char>(complement >> 8));
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  const std::uint32_t check = adler32(raw);
  // The checksum goes highest byte first, unlike the block lengths above.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(check >> shift));
  return out;
}

}  // namespace placas
