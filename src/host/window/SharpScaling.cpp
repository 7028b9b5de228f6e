#include "host/window/SharpScaling.h"

#include <algorithm>

namespace placas {

namespace {

constexpr int kWidth = 640, kHeight = 480;
// A size of 4:3 is 4 m x 3 m: m output pixels stand for 160 screen pixels.
constexpr int kUnit = 160;

// a and b mixed, `share` parts of 256 of b, each byte on its own.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
  const std::uint32_t keep = 256 - share;
  const std::uint32_t redBlue =
      (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * share + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t alphaGreen =
      ((((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * share + 0x800080u)) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

}  // namespace

ScreenFit fitScreen(int width, int height, bool wholeOnly) {
  ScreenFit fit;
  const int units = std::max(0, std::min(width / 4, height / 3));
  const int whole = units / kUnit;
  if (whole == 0) {
    fit.x = (width - kWidth) / 2;
    fit.y = (height - kHeight) / 2;
    return fit;
  }
  if (wholeOnly || 10 * whole * kUnit >= 9 * units) {
    fit.wholeScale = fit.prescale = whole;
    fit.width = kWidth * whole;
    fit.height = kHeight * whole;
  } else {
    // Enlarged to at least the next whole scale above; more where that would leave the blend at
    // an edge wide enough to reach the centre of a pixel's output (below 2: 3 at 1.6, 6 at 1.2).
    fit.wholeScale = 0;
    fit.prescale =
        std::max((units + kUnit - 1) / kUnit, (units + units - kUnit - 1) / (units - kUnit));
    fit.width = 4 * units;
    fit.height = 3 * units;
  }
  fit.x = (width - fit.width) / 2;
  fit.y = (height - fit.height) / 2;
  return fit;
}

std::vector<ScaleTap> scaleTaps(int inputs, int outputs, int prescale) {
  // Output pixel d's centre is at (d + 1/2) inputs / outputs screen pixels, k times that in the
  // enlarged screen, whose pixel centres are at j + 1/2: the filter mixes pixels j0 and j0 + 1 of
  // it, with t of the second, where j0 + t = (2d + 1) k inputs / (2 outputs) - 1/2. Worked in
  // whole numbers, so that a pixel within the enlarged copy of one screen pixel is that pixel's
  // colour exactly.
  std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(outputs, 0)));
  const long long last = static_cast<long long>(inputs) * prescale - 1;
  const long long over = 2LL * outputs;
  for (int d = 0; d < outputs; ++d) {
    const long long at = (2LL * d + 1) * prescale * inputs - outputs;
    const long long j0 = std::clamp(at / over, 0LL, last);
    const long long j1 = std::min(j0 + 1, last);
    const long long rest = at < 0 ? 0 : at % over;
    ScaleTap& tap = taps[static_cast<std::size_t>(d)];
    tap.first = static_cast<std::uint16_t>(j0 / prescale);
    tap.second = static_cast<std::uint16_t>(j1 / prescale);
    // Rounded down, so that a share of half or more is a pixel nearer the second; `rest` is below
    // `over`, so the share is below 256.
    const long long share = rest * 256 / over;
    if (tap.first == tap.second || share == 0) {
      tap.second = tap.first;
    } else {
      tap.share = static_cast<std::uint16_t>(share);
    }
  }
  return taps;
}

void SharpScaler::draw(const ScreenFit& fit, std::span<const std::uint8_t> indices,
                       const std::array<std::uint32_t, 16>& palette, std::uint32_t* out,
                       std::size_t pitch) {
  const auto width = static_cast<std::size_t>(fit.width);
  if (fit.width != madeFor.width || fit.height != madeFor.height ||
      fit.prescale != madeFor.prescale) {
    columns = scaleTaps(kWidth, fit.width, fit.prescale);
    rows = scaleTaps(kHeight, fit.height, fit.prescale);
    stretched.assign(width * kHeight, 0);
    madeFor = fit;
  }
  // Along the rows first, each screen row once; then each output row is one of those rows, or
  // two of them mixed at a horizontal edge.
  for (std::size_t y = 0; y < kHeight; ++y) {
    const std::uint8_t* from = &indices[y * kWidth];
    std::uint32_t* to = &stretched[y * width];
    for (std::size_t x = 0; x < width; ++x) {
      const ScaleTap& tap = columns[x];
      const std::uint32_t a = palette[from[tap.first] & 15u];
      to[x] = tap.share == 0 ? a : blend(a, palette[from[tap.second] & 15u], tap.share);
    }
  }
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const ScaleTap& tap = rows[y];
    const std::uint32_t* first = &stretched[tap.first * width];
    std::uint32_t* to = out + y * pitch;
    if (tap.share == 0) {
      std::copy(first, first + width, to);
    } else {
      const std::uint32_t* second = &stretched[tap.second * width];
      for (std::size_t x = 0; x < width; ++x) to[x] = blend(first[x], second[x], tap.share);
    }
  }
}

}  // namespace placas
