#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/FreshMemory.h"
#include "platform/ScreenDevice.h"

namespace placas {

// 4-connected, so a fill never leaks through a diagonal gap of a closed outline. What is filled is
// the region of the start's neighbours as they were, so pixels already of the fill's colour are
// crossed too: a bit per viewport pixel says which have been reached. The region is taken a run
// of a row at a time, each run seeding the runs that touch it in the rows above and below.
void ScreenDevice::floodFill(int x, int y, int fill, int border) {
  const PixelRect view = state.view;
  if (!view.contains(x, y)) return;
  const std::size_t width = static_cast<std::size_t>(view.right - view.left + 1);
  const std::size_t height = static_cast<std::size_t>(view.bottom - view.top + 1);
  // The bits are all clear between fills: each fill clears the rows it reached when it ends, so
  // that a small fill on a large viewport clears little.
  growWithPagesGiven(fillReached, (width * height + 63) / 64);
  struct ClearReached {
    std::vector<std::uint64_t>& bits;
    std::size_t first, last;  // words that may hold a reached bit
    ~ClearReached() {
      if (first <= last) std::fill(bits.begin() + first, bits.begin() + last + 1, 0);
    }
  } reached{fillReached, fillReached.size(), 0};
  std::uint64_t* const bits = fillReached.data();
  const auto wall = static_cast<std::uint8_t>(border);
  // A row of the region: its pixels and the bit of its column view.left.
  struct Row {
    std::uint8_t* pixels;
    std::size_t firstBit;
  };
  const auto rowAt = [&](int py) {
    return Row{&pixels[static_cast<std::size_t>(py) * kWidth],
               static_cast<std::size_t>(py - view.top) * width};
  };
  const auto bitAt = [&](const Row& r, int px) {
    return r.firstBit + static_cast<std::size_t>(px - view.left);
  };
  // Not yet reached and not of the border's colour: part of the region.
  const auto open = [&](const Row& r, int px) {
    const std::size_t bit = bitAt(r, px);
    return (bits[bit / 64] >> (bit % 64) & 1) == 0 && r.pixels[px] != wall;
  };
  // The first pixel from px to limit whose bit is `set` (reached, or not), or limit + 1; a word
  // of bits at a time.
  const auto nextWithBit = [&](const Row& r, int px, int limit, bool set) {
    const std::size_t end = bitAt(r, limit);
    for (std::size_t bit = bitAt(r, px); bit <= end;) {
      const std::uint64_t word = set ? bits[bit / 64] : ~bits[bit / 64];
      if (const std::uint64_t ahead = word >> (bit % 64); ahead != 0) {
        bit += static_cast<std::size_t>(std::countr_zero(ahead));
        return bit <= end ? px + static_cast<int>(bit - bitAt(r, px)) : limit + 1;
      }
      bit = (bit / 64 + 1) * 64;
    }
    return limit + 1;
  };
  // The last pixel, up to limit, of the open run that starts at px (which is open).
  const auto runEnd = [&](const Row& r, int px, int limit) {
    const int stop = nextWithBit(r, px, limit, true);
    const void* border = std::memchr(r.pixels + px, wall, static_cast<std::size_t>(stop - px));
    return border == nullptr
               ? stop - 1
               : static_cast<int>(static_cast<const std::uint8_t*>(border) - r.pixels) - 1;
  };
  fillPending.clear();
  fillPending.push_back({x, y});
  while (!fillPending.empty()) {
    const auto [seedX, seedRow] = fillPending.back();
    fillPending.pop_back();
    const Row row = rowAt(seedRow);
    if (!open(row, seedX)) continue;
    int first = seedX, last = seedX;
    while (first > view.left && open(row, first - 1)) --first;
    last = runEnd(row, seedX, view.right);
    // The run is reached: its bits set a word at a time, its pixels filled.
    const std::size_t firstBit = bitAt(row, first), lastBit = bitAt(row, last);
    const std::size_t firstWord = firstBit / 64, lastWord = lastBit / 64;
    const std::uint64_t head = ~std::uint64_t{0} << (firstBit % 64);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - lastBit % 64);
    if (firstWord == lastWord) {
      bits[firstWord] |= head & tail;
    } else {
      bits[firstWord] |= head;
      std::fill(bits + firstWord + 1, bits + lastWord, ~std::uint64_t{0});
      bits[lastWord] |= tail;
    }
    reached.first = std::min(reached.first, firstWord);
    reached.last = std::max(reached.last, lastWord);
    std::fill(row.pixels + first, row.pixels + last + 1, static_cast<std::uint8_t>(fill));
    for (const int next : {seedRow - 1, seedRow + 1}) {
      if (next < view.top || next > view.bottom) continue;
      const Row beside = rowAt(next);
      // One seed for each run of open pixels next to this one.
      for (int px = nextWithBit(beside, first, last, false); px <= last;
           px = nextWithBit(beside, px, last, false)) {
        if (beside.pixels[px] == wall) {
          ++px;
          continue;
        }
        fillPending.push_back({px, next});
        px = runEnd(beside, px, last) + 1;
      }
    }
  }
}

}  // namespace placas
