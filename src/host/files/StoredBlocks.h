#pragma once
// The checks and the uncompressed deflate that the files written without a compression library
// share: the page's PNG pictures (zlib stream of stored blocks) and the zip archives (CRC-32 of
// each member). Written once, so that both formats check their bytes the same way.

#include <cstdint>
#include <string>
#include <string_view>

namespace placas {

// The CRC-32 of ISO 3309 (the polynomial PNG chunks and zip members use) of `bytes`, continuing
// from `crc`, the CRC of the bytes before them (0 for none), so that a long file can be checked
// piece by piece.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// The Adler-32 of `bytes`, as a zlib stream ends.
std::uint32_t adler32(std::string_view bytes);

// `raw` as a zlib stream of stored (uncompressed) deflate blocks of at most 65535 bytes each,
// with its header and its Adler-32: what every inflater reads back unchanged.
std::string storedZlib(std::string_view raw);

}  // namespace placas
