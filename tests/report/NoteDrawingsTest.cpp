// The note's drawings read as a browser lays them out: each label's box, estimated here from its
// font size, its glyphs and its anchor (DejaVu Sans' advances, rounded up), must not cross any
// other label of the same drawing, and the reactions' labels stay off the plate, for plates as
// wide as long, twice and three times as long, either way round.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/CalculationNote.h"
#include "report/ContourMap.h"
#include "report/Html.h"

namespace placas {
namespace {

struct Box {
  double left, top, right, bottom;
  bool crosses(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct Label {
  std::string text;
  Box box;
  std::string fill;
};

struct Drawing {
  std::string name;
  std::vector<Label> labels;
  std::vector<Box> plates;  // the outlined rectangles
};

std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch m;
  if (std::regex_search(tag, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return m[1];
  return "";
}

std::string unescaped(std::string text) {
  for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                  {"&gt;", ">"},
                                  {"&quot;", "\""},
                                  {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
      text.replace(at, entity.size(), c);
  }
  return text;
}

// Advance widths in em of DejaVu Sans, the note's first font, rounded up by class.
double textWidth(const std::string& text, double size) {
  double em = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string glyph = text.substr(i, length);
    i += length;
    if (std::string(" .,:;'|!il()[]/").find(glyph) != std::string::npos || glyph == "·" ||
        glyph == "\u202F")
      em += 0.4;
    else if (std::string("mwMW=+").find(glyph) != std::string::npos || glyph == "−" ||
             glyph == "→" || glyph == "↑" || glyph == "—")
      em += 1.0;
    else
      em += 0.64;
  }
  return em * size;
}

// Each element `name` of `text`: its attributes and what it holds ("" when it closes itself).
// Found by hand: a regular expression over a whole note recurses deeper than a stack allows.
struct Element {
  std::string attributes, inside;
};

std::vector<Element> elementsOf(const std::string& text, const std::string& name) {
  std::vector<Element> found;
  for (std::size_t at = text.find("<" + name); at != std::string::npos;
       at = text.find("<" + name, at + 1)) {
    const std::size_t after = at + 1 + name.size();
    if (after >= text.size() || (text[after] != ' ' && text[after] != '>')) continue;
    const std::size_t end = text.find('>', after);
    if (end == std::string::npos) break;
    if (text[end - 1] == '/') {
      found.push_back({" " + text.substr(after, end - 1 - after), ""});
      continue;
    }
    const std::size_t close = text.find("</" + name + ">", end);
    if (close == std::string::npos) break;
    found.push_back({" " + text.substr(after, end - after), text.substr(end + 1, close - end - 1)});
    at = close;
  }
  return found;
}

// Each <svg> of the note with its labels' boxes in the drawing's units.
std::vector<Drawing> drawingsOf(const std::string& html) {
  std::vector<Drawing> drawings;
  for (const Element& svg : elementsOf(html, "svg")) {
    Drawing d;
    const std::string& root = svg.attributes;
    const std::string& body = svg.inside;
    d.name = attribute(root, "aria-label");
    const std::string rootSize = attribute(root, "font-size");
    for (const Element& text : elementsOf(body, "text")) {
      const std::string& tag = text.attributes;
      const std::string content = unescaped(text.inside);
      const std::string own = attribute(tag, "font-size");
      const double size = std::stod(!own.empty() ? own : !rootSize.empty() ? rootSize : "16");
      const double x = std::stod(attribute(tag, "x")), y = std::stod(attribute(tag, "y"));
      const std::string anchor = attribute(tag, "text-anchor");
      const double width = textWidth(content, size);
      const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
      Box box{left, y - 0.76 * size, left + width, y + 0.24 * size};
      std::smatch turn;
      const std::string transform = attribute(tag, "transform");
      if (std::regex_search(transform, turn,
                            std::regex("rotate\\((-?90)\\s+([-0-9.]+)\\s+([-0-9.]+)\\)"))) {
        const double sense = std::stod(turn[1]) < 0 ? -1 : 1;
        const double cx = std::stod(turn[2]), cy = std::stod(turn[3]);
        // A quarter turn about (cx, cy): (x, y) goes to (cx - s (y - cy), cy + s (x - cx)).
        const auto turned = [&](double px, double py) {
          return std::pair{cx - sense * (py - cy), cy + sense * (px - cx)};
        };
        const auto [x0, y0] = turned(box.left, box.top);
        const auto [x1, y1] = turned(box.right, box.bottom);
        box = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      }
      d.labels.push_back({content, box, attribute(tag, "fill")});
    }
    for (const Element& rect : elementsOf(body, "rect")) {
      const std::string& tag = rect.attributes;
      if (attribute(tag, "fill") != "none" || attribute(tag, "stroke") != "#000") continue;
      const double x = std::stod(attribute(tag, "x")), y = std::stod(attribute(tag, "y"));
      d.plates.push_back(
          {x, y, x + std::stod(attribute(tag, "width")), y + std::stod(attribute(tag, "height"))});
    }
    drawings.push_back(d);
  }
  return drawings;
}

// Every pair of labels of a drawing that cross, named.
std::vector<std::string> crossings(const Drawing& d) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < d.labels.size(); ++i)
    for (std::size_t j = i + 1; j < d.labels.size(); ++j)
      if (d.labels[i].box.crosses(d.labels[j].box))
        found.push_back(d.name + ": \"" + d.labels[i].text + "\" crosses \"" + d.labels[j].text +
                        "\"");
  return found;
}

SharedRecords plateOf(float a, float b) {
  SharedRecords records;
  records.plate.sideA = a;
  records.plate.sideB = b;
  computeRigidity(records.plate);
  createResultGrids(records);
  records.loads.intensity[1] = 1;
  records.loads.intensity[0] = 1;
  return records;
}

TEST(NoteDrawings, TheReactionsLabelsNeverCrossAndStayOffThePlate) {
  const struct { float a, b; } sides[] = {{5, 5}, {4, 8}, {8, 4}, {3, 9}, {9, 3}, {1, 3}, {3, 1}};
  for (const auto& s : sides) {
    SCOPED_TRACE(testing::Message() << "a = " << s.a << ", b = " << s.b);
    SharedRecords records = plateOf(s.a, s.b);
    const std::vector<Drawing> drawings = drawingsOf(calculationNoteHtml(records, "2027-01-03"));
    const auto reactions = std::find_if(drawings.begin(), drawings.end(), [](const Drawing& d) {
      return d.name == "Reacciones en los bordes";
    });
    ASSERT_NE(reactions, drawings.end());
    // Four corners' R and the four edges' largest V.
    ASSERT_GE(reactions->labels.size(), 8u);
    ASSERT_EQ(reactions->plates.size(), 1u);
    for (const Label& label : reactions->labels)
      EXPECT_FALSE(label.box.crosses(reactions->plates[0])) << label.text << " lies on the plate";
    EXPECT_EQ(crossings(*reactions), std::vector<std::string>{});
  }
}

// The estimate sees the fault it is for: two labels written at one place cross.
TEST(NoteDrawings, TheEstimateSeesLabelsThatCross) {
  const std::string two =
      "<svg aria-label=\"d\" font-size=\"11\"><text x=\"10\" y=\"20\" text-anchor=\"start\">R = "
      "0.1 t</text><text x=\"40\" y=\"24\" text-anchor=\"end\">x=0: máx.</text></svg>";
  ASSERT_EQ(drawingsOf(two).size(), 1u);
  EXPECT_EQ(crossings(drawingsOf(two)[0]).size(), 1u);
  // Turned a quarter about its start, a label below the first reaches up across it; unturned
  // it does not.
  const std::string below =
      "<svg aria-label=\"d\" font-size=\"11\"><text x=\"10\" y=\"20\" text-anchor=\"start\">R = "
      "0.1 t</text><text x=\"30\" y=\"60\" text-anchor=\"start\"";
  const std::string end = ">b = 5 m</text></svg>";
  EXPECT_EQ(crossings(drawingsOf(below + end)[0]), std::vector<std::string>{});
  EXPECT_EQ(crossings(drawingsOf(below + " transform=\"rotate(-90 30 60)\"" + end)[0]).size(), 1u);
}

// Every kind of load at once, the local ones apart at the same fractions of the sides: a patch
// at (0.25 a, 0.3 b), a line at (0.5 a, 0.75 b), a point at (0.8 a, 0.4 b); or, with
// `cornerPatch`, the patch over the corner (0, 0), half of it off the plate.
SharedRecords everyLoad(float a, float b, bool cornerPatch = false) {
  SharedRecords records = plateOf(a, b);
  LoadTable& l = records.loads;
  l.intensity = {0, 1, 2, 1.5f, 4, 0.5f, 0.5f};
  l.rectU = cornerPatch ? 0 : 0.25f * a;
  l.rectV = cornerPatch ? 0 : 0.3f * b;
  l.rectC = 0.2f * a;
  l.rectD = 0.2f * b;
  l.lineU = 0.5f * a;
  l.lineV = 0.75f * b;
  l.lineC = 0.3f * a;
  l.pointU = 0.8f * a;
  l.pointV = 0.4f * b;
  return records;
}

const Drawing& drawingNamed(const std::vector<Drawing>& drawings, const std::string& name) {
  const auto found = std::find_if(drawings.begin(), drawings.end(),
                                  [&](const Drawing& d) { return d.name == name; });
  if (found == drawings.end()) throw std::runtime_error("no drawing " + name);
  return *found;
}

// The plan, the reactions and the maps: no two labels of a drawing cross, at any ratio.
TEST(NoteDrawings, NoDrawingsLabelsCross) {
  const struct { float a, b; } sides[] = {{5, 5}, {4, 8}, {8, 4}, {3, 9}, {9, 3}, {1, 3}, {3, 1}};
  for (const auto& s : sides) {
    SCOPED_TRACE(testing::Message() << "a = " << s.a << ", b = " << s.b);
    SharedRecords records = everyLoad(s.a, s.b);
    const std::vector<Drawing> drawings = drawingsOf(calculationNoteHtml(records, "2027-01-03"));
    // The plan, the reactions and eight maps.
    ASSERT_EQ(drawings.size(), 10u);
    for (const Drawing& d : drawings) EXPECT_EQ(crossings(d), std::vector<std::string>{});
  }
}

TEST(NoteDrawings, ThePlansLoadsAreReadableAndDimensioned) {
  for (const bool corner : {false, true}) {
    SCOPED_TRACE(corner ? "a patch over a corner" : "every load on the plate");
    SharedRecords records = everyLoad(9, 5, corner);
    const std::vector<Drawing> drawings = drawingsOf(calculationNoteHtml(records, "2027-01-03"));
    const Drawing& plan = drawingNamed(drawings, "Planta de la placa con las cargas");
    ASSERT_EQ(plan.plates.size(), 1u);
    std::vector<std::string> texts;
    for (const Label& label : plan.labels) {
      texts.push_back(label.text);
      // Black on every fill, never the load's own colour.
      EXPECT_EQ(label.fill, "#000") << label.text;
      // The local loads' labels lie within the plate, the patch's even at the corner.
      if (label.text.find(". ") == 1 && label.text.find("en toda") == std::string::npos &&
          label.text.find(" en ") == std::string::npos) {
        const Box& p = plan.plates[0];
        EXPECT_TRUE(label.box.left >= p.left && label.box.right <= p.right &&
                    label.box.top >= p.top && label.box.bottom <= p.bottom)
            << label.text;
      }
    }
    // Each local load's place and size, then the sides.
    const std::vector<std::string> dimensions = {corner ? "u = 0" : "u = 2.25",
                                                 "c = 1.8",
                                                 corner ? "v = 0" : "v = 1.5",
                                                 "d = 1",
                                                 "u = 4.5",
                                                 "c = 2.7",
                                                 "v = 3.75",
                                                 "u = 7.2",
                                                 "v = 2",
                                                 "a = 9 m",
                                                 "b = 5 m"};
    for (const std::string& dimension : dimensions)
      EXPECT_NE(std::find(texts.begin(), texts.end(), dimension), texts.end()) << dimension;
    // The loads over the whole plate in the key.
    for (const char* whole :
         {"1. 1 t/m², repartida en toda la placa", "5. 0.5 t/m² en x = a, de 0 en x = 0",
          "6. 0.5 t/m² en y = b, de 0 en y = 0", "2. 2 t/m²", "3. 1.5 t/m", "4. 4 t"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), whole), texts.end()) << whole;
    EXPECT_EQ(crossings(plan), std::vector<std::string>{});
  }
}

// A map over an 11 x 11 grid of the plate a x b, its values from `value(x, y)`.
std::string mapOf(float a, float b, float (*value)(float, float)) {
  PlateData plate;
  plate.sideA = a;
  plate.sideB = b;
  MapGrid grid;
  grid.side = 11;
  for (int i = 0; i < 11; ++i) {
    grid.x.push_back(a * i / 10);
    grid.y.push_back(b * i / 10);
  }
  std::vector<float> values;
  for (const float x : grid.x)
    for (const float y : grid.y) values.push_back(value(x, y));
  return contourMap(plate, grid, values, {"M", "t·m/m", "prueba"});
}

// The fills of a map's bands, in the drawing's order.
std::vector<std::string> fillsOf(const std::string& map) {
  std::vector<std::string> fills;
  const std::string bands = map.substr(0, map.find("</g>"));
  for (const Element& rect : elementsOf(bands, "rect"))
    fills.push_back(attribute(rect.attributes, "fill"));
  return fills;
}

TEST(NoteDrawings, TheMapsBandAroundZeroIsWhite) {
  // A face that needs nothing is blank all over, not tinted.
  const std::vector<std::string> blank = fillsOf(mapOf(4, 3, [](float, float) { return 0.0f; }));
  ASSERT_FALSE(blank.empty());
  for (const std::string& fill : blank) EXPECT_EQ(fill, "#fff");
  // From 0 at x = 0 to 10 at x = a: the first twentieth of the width is white, the rest tinted,
  // and the legend marks the white band as zero's.
  const std::string ramp = mapOf(4, 3, [](float x, float) { return 2.5f * x; });
  const std::vector<std::string> fills = fillsOf(ramp);
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills.front(), "#fff");
  EXPECT_NE(fills[1], "#fff");
  EXPECT_NE(ramp.find("background:#fff\"></td><td>-0.5 a 0.5 <b>(0)</b>"), std::string::npos);
  // Either side of zero, blues below and reds above.
  const std::string both = mapOf(4, 3, [](float x, float) { return x - 2; });
  EXPECT_NE(both.find("fill=\"rgb(40,55,245)\""), std::string::npos);
  EXPECT_NE(both.find("fill=\"rgb(240,50,40)\""), std::string::npos);
}

TEST(NoteDrawings, TheMapsAxesHaveTicksWithTheirValues) {
  const struct {
    float a, b;
    std::vector<std::string> x, y;
  } cases[] = {
      {9, 5, {"0", "2", "4", "6", "8"}, {"0", "1", "2", "3", "4", "5"}},
      {1, 3, {"0", "0.5", "1"}, {"0", "0.5", "1", "1.5", "2", "2.5", "3"}},
      {3, 1, {"0", "0.5", "1", "1.5", "2", "2.5", "3"}, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a = " << c.a << ", b = " << c.b);
    const std::string map = mapOf(c.a, c.b, [](float x, float y) { return x * y; });
    const std::vector<Drawing> drawings = drawingsOf(map);
    ASSERT_EQ(drawings.size(), 1u);
    const Drawing& d = drawings[0];
    ASSERT_EQ(d.plates.size(), 1u);
    const Box plate = d.plates[0];
    std::vector<std::string> below, left;
    for (const Label& label : d.labels) {
      if (label.box.top >= plate.bottom) below.push_back(label.text);
      if (label.box.right <= plate.left) left.push_back(label.text);
    }
    EXPECT_EQ(below, c.x);
    EXPECT_EQ(left, c.y);
    EXPECT_EQ(crossings(d), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace placas
