#pragma once
// Two screen states compared bit for bit, so that a last point or window that is not a number
// (a plot of a degenerate plate leaves one) equals itself.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "platform/ScreenDevice.h"

namespace placas {

inline ::testing::AssertionResult sameScreenState(const ScreenState& a, const ScreenState& b) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const auto sameDoubles = [&](const ScreenState& s, const ScreenState& t) {
    return bits(s.lastPoint.x) == bits(t.lastPoint.x) &&
           bits(s.lastPoint.y) == bits(t.lastPoint.y) && bits(s.windowLeft) == bits(t.windowLeft) &&
           bits(s.windowBottom) == bits(t.windowBottom) &&
           bits(s.windowRight) == bits(t.windowRight) && bits(s.windowTop) == bits(t.windowTop);
  };
  // The rest compared as the state compares itself, its doubles set aside.
  ScreenState restOfA = a, restOfB = b;
  for (ScreenState* s : {&restOfA, &restOfB}) {
    s->lastPoint = {};
    s->windowLeft = s->windowBottom = s->windowRight = s->windowTop = 0;
  }
  if (sameDoubles(a, b) && restOfA == restOfB) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "states differ: last point " << a.lastPoint.x << "," << a.lastPoint.y << " against "
         << b.lastPoint.x << "," << b.lastPoint.y << "; window " << a.windowLeft << ","
         << a.windowBottom << "," << a.windowRight << "," << a.windowTop << " against "
         << b.windowLeft << "," << b.windowBottom << "," << b.windowRight << "," << b.windowTop;
}

}  // namespace placas
