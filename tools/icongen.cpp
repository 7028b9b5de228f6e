// icongen: draws the program's icon, a plate deflected under its load, seen in isometric view as
// the program's own plots show it, in colours of the screen's start-up palette.
//
//   icongen <out.cpp> <folder> <size>...
//
// Writes <folder>/placas-<size>.png (RGBA) for each size, <folder>/placas.ico with those of at
// most 256 pixels (for the Windows program's resources), <folder>/placas.svg, the same drawing
// as shapes that scale to any size, and <out.cpp>, the window's icon at kWindowIconSize pixels,
// compiled into the program. It prints nothing unless something fails.

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "host/window/WindowIcon.h"
#include "platform/PaletteValue.h"
#include "ui/ScreenPalette.h"

namespace {

using placas::Colour;

// Each icon pixel is drawn as kSamples x kSamples samples, so that edges are smooth at any size.
constexpr int kSamples = 4;

struct Point {
  double x, y;  // in icon widths, from the top left corner
};

// An SVG colour of the start-up palette, as the screen shows it.
std::string svgColour(Colour colour) {
  const auto rgb = placas::paletteRgb(placas::kScreenPalette[static_cast<int>(colour)]);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

// A coordinate of the SVG drawing, whose side is 256 units.
std::string svgNumber(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", fraction * 256);
  return text;
}

// A picture of palette colours, or none (transparent), drawn in painter's order; each shape is
// also kept as an SVG element, in the same order.
class Canvas {
 public:
  explicit Canvas(int size) : side(size * kSamples), samples(std::size_t(side) * side, -1) {}

  // Every sample whose centre `inside` accepts takes the colour.
  template <typename Inside>
  void paint(Point low, Point high, Colour colour, Inside inside) {
    palette.push_back(colour);
    const int index = static_cast<int>(palette.size()) - 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(low.x * side)));
    const int y0 = std::max(0, static_cast<int>(std::floor(low.y * side)));
    const int x1 = std::min(side - 1, static_cast<int>(std::ceil(high.x * side)));
    const int y1 = std::min(side - 1, static_cast<int>(std::ceil(high.y * side)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (inside(Point{(x + 0.5) / side, (y + 0.5) / side}))
          samples[std::size_t(y) * side + x] = index;
      }
    }
  }

  void polygon(const std::vector<Point>& corners, Colour colour) {
    shapes += "  <polygon fill=\"" + svgColour(colour) + "\" points=\"";
    for (const Point& p : corners) shapes += svgNumber(p.x) + "," + svgNumber(p.y) + " ";
    shapes.back() = '"';
    shapes += "/>\n";
    Point low{1, 1}, high{0, 0};
    for (const Point& p : corners) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    paint(low, high, colour, [&corners](Point p) {
      bool in = false;  // even-odd crossings of a ray to the right
      for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const Point a = corners[i], b = corners[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
          in = !in;
      }
      return in;
    });
  }

  void line(Point a, Point b, double width, Colour colour) {
    shapes += "  <line stroke=\"" + svgColour(colour) + "\" stroke-width=\"" + svgNumber(width) +
              "\" stroke-linecap=\"round\" x1=\"" + svgNumber(a.x) + "\" y1=\"" + svgNumber(a.y) +
              "\" x2=\"" + svgNumber(b.x) + "\" y2=\"" + svgNumber(b.y) + "\"/>\n";
    const double r = width / 2;
    paint({std::min(a.x, b.x) - r, std::min(a.y, b.y) - r},
          {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}, colour, [=](Point p) {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            const double t =
                length2 == 0
                    ? 0
                    : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
            const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
            return ex * ex + ey * ey <= r * r;
          });
  }

  void roundedSquare(double margin, double radius, Colour colour) {
    shapes += "  <rect fill=\"" + svgColour(colour) + "\" x=\"" + svgNumber(margin) + "\" y=\"" +
              svgNumber(margin) + "\" width=\"" + svgNumber(1 - 2 * margin) + "\" height=\"" +
              svgNumber(1 - 2 * margin) + "\" rx=\"" + svgNumber(radius) + "\"/>\n";
    paint({margin, margin}, {1 - margin, 1 - margin}, colour, [=](Point p) {
      const double cx = std::clamp(p.x, margin + radius, 1 - margin - radius);
      const double cy = std::clamp(p.y, margin + radius, 1 - margin - radius);
      const double dx = p.x - cx, dy = p.y - cy;
      return dx * dx + dy * dy <= radius * radius;
    });
  }

  // Red, green, blue and alpha of each pixel: the mean of its opaque samples, opaque in the
  // share of its samples that are.
  std::vector<std::uint8_t> rgba() const {
    const int size = side / kSamples;
    std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        int opaque = 0;
        double red = 0, green = 0, blue = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const int index = samples[std::size_t(y * kSamples + sy) * side + x * kSamples + sx];
            if (index < 0) continue;
            // As the screen shows the start-up palette.
            const auto rgb =
                placas::paletteRgb(placas::kScreenPalette[palette[std::size_t(index)]]);
            red += rgb[0];
            green += rgb[1];
            blue += rgb[2];
            ++opaque;
          }
        }
        std::uint8_t* pixel = &out[(std::size_t(y) * size + x) * 4];
        if (opaque > 0) {
          pixel[0] = static_cast<std::uint8_t>(std::lround(red / opaque));
          pixel[1] = static_cast<std::uint8_t>(std::lround(green / opaque));
          pixel[2] = static_cast<std::uint8_t>(std::lround(blue / opaque));
        }
        pixel[3] = static_cast<std::uint8_t>(std::lround(255.0 * opaque / (kSamples * kSamples)));
      }
    }
    return out;
  }

  std::string svg() const {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n" +
           shapes + "</svg>\n";
  }

 private:
  std::string shapes;
  int side;
  std::vector<int> samples;  // index into `palette`, -1 where nothing is drawn
  std::vector<Colour> palette;
};

// The plate is 1.4 by 1 (sides a and b), deflected as the first term of the series for a uniform
// load, w = sin(pi x / a) sin(pi y / b), and seen from the corner where x and y are 0.
constexpr double kSideA = 1.4;
constexpr double kSideB = 1.0;
constexpr double kDeflection = 0.4;

Point project(double u, double v) {
  // u along a, v along b, both 0 to 1; the axes at 30 degrees below the horizontal, the whole
  // plate 0.8 of the icon wide and centred across it.
  const double x = u * kSideA, y = v * kSideB;
  const double w = kDeflection * std::sin(M_PI * u) * std::sin(M_PI * v);
  const double across = (x - y) * std::cos(M_PI / 6), down = (x + y) * std::sin(M_PI / 6);
  const double left = -kSideB * std::cos(M_PI / 6), right = kSideA * std::cos(M_PI / 6);
  const double scale = 0.8 / (right - left);
  return {0.5 + (across - (left + right) / 2) * scale, 0.30 + (down + w) * scale};
}

Canvas drawIcon(int size) {
  Canvas canvas(size);
  const double pixel = 1.0 / size;
  canvas.roundedSquare(0.03, 0.16, Colour::LightBlue);
  canvas.roundedSquare(0.03 + std::max(pixel, 0.025), 0.14, Colour::Black);

  // Small icons get fewer grid lines, so that the wire-frame still reads as one.
  const int divisions = size >= 128 ? 8 : size >= 64 ? 6 : size >= 32 ? 4 : 2;
  const double wire = std::max(pixel, 0.012);
  const double outline = std::max(1.5 * pixel, 0.022);
  // Back to front: the cells nearer the viewer (larger u + v) are drawn later and hide the rest.
  std::vector<std::pair<int, int>> cells;
  for (int i = 0; i < divisions; ++i)
    for (int j = 0; j < divisions; ++j) cells.emplace_back(i, j);
  std::stable_sort(cells.begin(), cells.end(),
                   [](auto a, auto b) { return a.first + a.second < b.first + b.second; });
  for (const auto& [i, j] : cells) {
    const double u0 = double(i) / divisions, u1 = double(i + 1) / divisions;
    const double v0 = double(j) / divisions, v1 = double(j + 1) / divisions;
    const Point a = project(u0, v0), b = project(u1, v0), c = project(u1, v1), d = project(u0, v1);
    canvas.polygon({a, b, c, d}, Colour::Blue);
    canvas.line(a, b, wire, Colour::LightCyan);
    canvas.line(b, c, wire, Colour::LightCyan);
    canvas.line(c, d, wire, Colour::LightCyan);
    canvas.line(d, a, wire, Colour::LightCyan);
  }
  // The supported contour stays where it was: the two near edges of the plate, in front.
  canvas.line(project(1, 0), project(1, 1), outline, Colour::White);
  canvas.line(project(0, 1), project(1, 1), outline, Colour::White);
  // The load: arrows down onto the plate.
  if (size >= 64) {
    for (const double at : {0.3, 0.5, 0.7}) {
      const Point tip = project(at, 1 - at);
      const Point tail{tip.x, tip.y - 0.22};
      const double head = 0.05;
      canvas.line({tail.x, tail.y}, {tip.x, tip.y - head * 0.6}, wire * 1.5, Colour::Yellow);
      canvas.polygon({{tip.x - head * 0.6, tip.y - head}, {tip.x + head * 0.6, tip.y - head}, tip},
                     Colour::Yellow);
    }
  }
  return canvas;
}

bool writePng(const std::filesystem::path& path, int size, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0) return true;
  std::cerr << "icongen: " << path.string() << ": cannot write: " << image.message << "\n";
  return false;
}

// A Windows icon file holding the PNG files as they are, which Windows takes since Vista.
bool writeIco(const std::filesystem::path& path, const std::vector<int>& sizes,
              const std::vector<std::filesystem::path>& pngs) {
  std::string header, images;
  const auto put16 = [&header](unsigned value) {
    header.push_back(static_cast<char>(value & 0xFF));
    header.push_back(static_cast<char>(value >> 8));
  };
  const auto put32 = [&put16](std::size_t value) {
    put16(static_cast<unsigned>(value & 0xFFFF));
    put16(static_cast<unsigned>(value >> 16));
  };
  put16(0);
  put16(1);  // an icon
  put16(static_cast<unsigned>(sizes.size()));
  const std::size_t first = 6 + 16 * sizes.size();
  for (std::size_t at = 0; at < sizes.size(); ++at) {
    std::ifstream in(pngs[at], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::cerr << "icongen: " << pngs[at].string() << ": cannot read it back\n";
      return false;
    }
    const auto side = static_cast<char>(sizes[at] >= 256 ? 0 : sizes[at]);  // 0 stands for 256
    header.push_back(side);
    header.push_back(side);
    header.push_back(0);  // no palette
    header.push_back(0);
    put16(1);   // planes
    put16(32);  // bits a pixel
    put32(bytes.size());
    put32(first + images.size());
    images += bytes;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header << images;
  out.close();
  if (out) return true;
  std::cerr << "icongen: " << path.string() << ": cannot write: " << std::strerror(errno) << "\n";
  return false;
}

bool writeSource(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba) {
  // Written aside and renamed, so that a failed run never leaves half a table for the build.
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "// Generated by icongen; do not edit.\n\n"
        << "#include \"host/window/WindowIcon.h\"\n\n"
        << "namespace placas {\n\n"
        << "const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> "
           "kWindowIconRgba = {{\n";
    for (std::size_t at = 0; at < rgba.size(); ++at)
      out << (at % 16 == 0 ? "    " : " ") << int(rgba[at]) << ',' << (at % 16 == 15 ? "\n" : "");
    out << "}};\n\n}  // namespace placas\n";
    out.close();
    if (!out) {
      std::cerr << "icongen: " << path.string() << ": cannot write: " << std::strerror(errno)
                << "\n";
      std::filesystem::remove(part);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (!error) return true;
  std::cerr << "icongen: " << path.string() << ": cannot write: " << error.message() << "\n";
  std::filesystem::remove(part, error);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: icongen <out.cpp> <folder> <size>...\n";
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "icongen: " << folder.string() << ": " << error.message() << "\n";
    return 1;
  }
  std::vector<int> sizes;
  std::vector<std::filesystem::path> pngs;
  for (int at = 3; at < argc; ++at) {
    const std::string_view word = argv[at];
    int size = 0;
    const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), size);
    if (fault != std::errc() || end != word.data() + word.size() || size < 16 || size > 1024) {
      std::cerr << "icongen: the size " << word << " is not a whole number from 16 to 1024\n";
      return 2;
    }
    const auto name = "placas-" + std::to_string(size) + ".png";
    if (!writePng(folder / name, size, drawIcon(size).rgba())) return 1;
    // An icon file holds pictures of at most 256 pixels.
    if (size > 256) continue;
    sizes.push_back(size);
    pngs.push_back(folder / name);
  }
  if (!writeIco(folder / "placas.ico", sizes, pngs)) return 1;
  // Drawn as at 256 pixels, with every grid line and the load.
  {
    std::ofstream out(folder / "placas.svg", std::ios::binary | std::ios::trunc);
    out << drawIcon(256).svg();
    out.close();
    if (!out) {
      std::cerr << "icongen: " << (folder / "placas.svg").string() << ": cannot write\n";
      return 1;
    }
  }
  return writeSource(argv[1], drawIcon(placas::kWindowIconSize).rgba()) ? 0 : 1;
}
