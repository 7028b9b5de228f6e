// placas_session_keys FIRST_SEED COUNT: the key scripts of the random sessions with the seeds
// FIRST_SEED, FIRST_SEED + 1, ..., one line each ("seed<TAB>script"), so that a test outside
// this process (the page in a browser) can type the very sessions the native tests run.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "robustness/RandomSession.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const std::uint64_t first = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
  const bool firstOk = argc == 3 && *end == '\0';
  const std::uint64_t count = firstOk ? std::strtoull(argv[2], &end, 10) : 0;
  if (!firstOk || *end != '\0') {
    std::cerr << "usage: placas_session_keys FIRST_SEED COUNT\n";
    return 2;
  }
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    const placas::testing::SessionOutcome outcome = placas::testing::runRandomSession(seed);
    if (!outcome.failure.empty()) {
      std::cerr << placas::testing::describeFailure(outcome) << '\n';
      return 1;
    }
    std::cout << seed << '\t' << placas::testing::keyScriptOf(outcome.keys) << '\n';
  }
  return 0;
}
