#include "platform/KeyQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace placas {
namespace {

// Against a plain queue of strings: every kind of key, in and out in a random order, long
// enough that the bytes already read are given back several times on the way.
TEST(KeyQueue, GivesBackEveryKeyInOrder) {
  const std::vector<std::string> kinds = {
      "7", "\r", "\x1b", "\xE6", std::string("\0K", 2), std::string("\0;", 2),
      // No keyboard gives these; they are kept whole all the same.
      "abc", std::string("\0", 1), std::string("\0\0", 2), std::string("\0K\0", 3)};
  std::mt19937 random(7);
  KeyQueue queue;
  std::deque<std::string> expected;
  for (int step = 0; step < 400'000; ++step) {
    if (random() % 3 != 0) {
      const std::string& key = kinds[random() % kinds.size()];
      queue.push(key);
      expected.push_back(key);
    } else {
      ASSERT_EQ(queue.pop(), expected.empty() ? std::string() : expected.front()) << step;
      if (!expected.empty()) expected.pop_front();
    }
    ASSERT_EQ(queue.size(), expected.size());
  }
  while (!expected.empty()) {
    ASSERT_EQ(queue.pop(), expected.front());
    expected.pop_front();
  }
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.pop(), "");
}

}  // namespace
}  // namespace placas
