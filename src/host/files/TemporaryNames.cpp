#include "host/files/TemporaryNames.h"

#include <random>

namespace placas {

std::string randomTemporarySuffix(std::string_view kind) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kDrawn = 6;
  // The system's own source of randomness (getrandom on Linux, rand_s on Windows), drawn afresh
  // for every name.
  std::random_device source;
  std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
  std::string suffix(kind);
  for (std::size_t i = 0; i < kDrawn; ++i) suffix += kLetters[letter(source)];
  return suffix;
}

}  // namespace placas
