#include "ui/StrokeLabel.h"

#include <cmath>
#include <string>

#include "platform/CodePage437.h"
#include "platform/NumberText.h"
#include "platform/Single.h"
#include "ui/ScreenPalette.h"

namespace placas {

namespace {

constexpr std::string_view kEmptyCell = "BR7";

// One pass of the box: outline clockwise from one unit up and left of the pen, back to the pen,
// then flood the inside with the pass colour, stopped by that same colour.
void appendBoxPass(std::string& macro, std::string_view colour, const std::string& width,
                   const std::string& height) {
  macro += "BH1";
  macro += "C";
  macro += colour;
  macro += "R" + width + "D" + height + "L" + width + "U" + height;
  macro += "BF1";
  macro += "P";
  macro += colour;
  macro += ",";
  macro += colour;
}

}  // namespace

std::string_view glyphMacro(unsigned char c) {
  for (const GlyphEntry& entry : glyphTable) {
    if (entry.characters.find(static_cast<char>(c)) != std::string_view::npos) return entry.macro;
  }
  return kEmptyCell;
}

std::string labelBoxMacro(float x, float y, std::size_t characters, float textColor, float boxColor,
                          float scale, float angle) {
  const float left = std::floor(x);
  const float top = std::floor(y);
  const float text = std::floor(textColor);
  const float box = std::floor(boxColor);
  const float units = toSingle(4.0 * scale);  // the scale command counts quarter pixels
  const std::string width = numberToText(toSingle(7.0 * static_cast<double>(characters)));
  const std::string height = numberToText(8.0f);

  std::string macro = "S" + numberToText(units) + "TA" + numberToText(angle) + "BM" +
                      numberToText(left) + "," + numberToText(top);
  // A fill stopped by colour b cannot get past an inside that already holds b, and the box colour
  // is normally the background. Flooding first with white and then with blue turns everything the
  // box holds into one colour that the final pass in the box colour can cover.
  appendBoxPass(macro, std::to_string(Colour::White), width, height);
  appendBoxPass(macro, std::to_string(Colour::Blue), width, height);
  appendBoxPass(macro, numberToText(box), width, height);
  macro += "C" + numberToText(text);
  return macro;
}

void drawLabel(ScreenDevice& screen, float x, float y, std::string_view text, float textColor,
               float boxColor, float scale, float angle) {
  const float left = std::floor(x);
  const float top = std::floor(y);
  const std::string upper = upperCased(text);
  if (!(left > 0 && top > 0)) return;
  // An infinite position has no place on the screen and no number the macros could carry.
  if (!std::isfinite(left) || !std::isfinite(top)) return;
  // With no characters the box outline has no width and the point it floods from lies outside
  // it, so the fill would run loose over the screen: an empty text draws nothing.
  if (upper.empty()) return;

  screen.drawMacro(labelBoxMacro(left, top, upper.size(), textColor, boxColor, scale, angle));
  const std::size_t count = upper.size();
  for (std::size_t i = 0; i < count; ++i) {
    screen.drawMacro(glyphMacro(static_cast<unsigned char>(upper[i])));
  }
}

}  // namespace placas
