/*
 * Tests the editing of one plate value, picked by a letter, and what follows from it. A PlateScene
 * sets up a screen in a single colour and records full of loads and results; its run() queues the
 * keys and calls enterPlateData, and the helpers then read pixels, grids and loads to tell what
 * was repainted, cleared or kept. Three outcomes are told apart: Enter stores the value and resets
 * loads and grids, Esc keeps them, and a letter without a field resets them without reading a key.
 * The result frames are cleared in all three.
 */
#include "ui/PlateEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/SharedRecords.h"
#include "platform/NumberText.h"
#include "platform/ScreenDevice.h"
#include "ui/MainScreenLayout.h"

namespace placas {
namespace {

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

// Every pixel starts in a colour that no step of the entry paints, so any change shows.
constexpr std::uint8_t kUntouched = 5;
// Not 0, so that grids left alone can be told from grids created anew.
constexpr float kLoadedValue = 1.25f;

// The main screen's state as plate entry finds it: a plate with loads and results to lose.
struct PlateScene {
  ScreenDevice screen;
  SharedRecords records;
  std::vector<std::uint8_t> before;

  PlateScene() {
    screen.openScreen();
    screen.fillBox({0, 0}, {ScreenDevice::kWidth - 1, ScreenDevice::kHeight - 1}, kUntouched);
    // Item 0 is the total of the others: 1.5 + 2 = 3.5.
    records.loads.intensity = {3.5f, 1.5f, 2, 0, 0, 0, 0};
    // The grids need their size before they can be filled; the default plate gives them 9 points a
    // side.
    createResultGrids(records);
    for (ResultGrid* grid : records.grids.inOrder()) {
      std::fill(grid->values.begin(), grid->values.end(), kLoadedValue);
    }
    records.plate.rigidity = -1;  // shows whether the rigidity was recomputed
    before = screen.pixels;
  }

  void run(const std::string& letter, const std::vector<std::string>& keys) {
    // All keys are queued before the entry starts, since no presenter is attached to deliver them
    // during a wait.
    for (const std::string& key : keys) screen.typeKey(key);
    enterPlateData(screen, records, letter);
  }

  // The colours found in the text cell (row, column).
  std::set<int> inks(int row, int column) const {
    std::set<int> colours;
    // A cell is 8 pixels wide and 16 high and cells count from 1: row 25, column 6 covers y 384 to
    // 399 and x 40 to 47.
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
      for (int x = 8 * (column - 1); x < 8 * column; ++x) colours.insert(screen.pixel(x, y));
    return colours;
  }
  bool untouched(int row, int column) const {
    return inks(row, column) == std::set<int>{kUntouched};
  }
  // Repainted by a print in `colour`: cell background 0, ink `colour` only.
  bool printedIn(int row, int column, int colour) const {
    const std::set<int> found = inks(row, column);
    // A cell holding background alone passes as well, so a caller that expects a character also
    // asks whether the ink is there.
    return std::all_of(found.begin(), found.end(), [&](int c) { return c == 0 || c == colour; });
  }
};

::testing::AssertionResult framesCleared(const PlateScene& scene) {
  for (const ResultFrame& frame : resultFrames) {
    // The scan begins one pixel outside the area to be cleared, so a fill that is too large fails
    // just as one that is too small.
    for (int y = frame.top + 2; y <= frame.top + kFrameHeight - 2; ++y) {
      for (int x = frame.left + 2; x <= frame.left + kFrameWidth - 2; ++x) {
        const bool inside = x >= frame.left + 3 && x <= frame.left + 217 && y >= frame.top + 3 &&
                            y <= frame.top + 122;
        // 7 is the colour drawBackground fills the screen with; the ring around the area must keep
        // the scene's own colour.
        const int expected = inside ? 7 : kUntouched;
        if (scene.screen.pixel(x, y) != expected) {
          return ::testing::AssertionFailure()
                 << "frame " << frame.frameLabel << " pixel (" << x << ", " << y << ") is "
                 << int(scene.screen.pixel(x, y));
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The six case names of the load list, printed grey from column 7, the numbers before them and
// whatever follows them left alone.
::testing::AssertionResult namesGrey(const PlateScene& scene) {
  for (int k = 1; k <= 6; ++k) {
    const std::string_view name = kCaseShortName[k];
    const int row = 6 + k;
    // Column 6 lies between the number and the name, so paint here means that the print began too
    // early.
    if (!scene.untouched(row, 6)) return ::testing::AssertionFailure() << "column 6, row " << row;
    for (std::size_t n = 0; n < name.size(); ++n) {
      const int column = 7 + static_cast<int>(n);
      const std::set<int> found = scene.inks(row, column);
      const bool blank = name[n] == ' ';
      // A blank in a name has no ink to find, so colour 8 is required for the other characters
      // alone.
      if (!scene.printedIn(row, column, 8) || (!blank && !found.contains(8))) {
        return ::testing::AssertionFailure() << name << ": cell " << column << " not grey";
      }
    }
    // A name of 8 characters ends in column 14, and column 15 must then be as it was.
    if (!scene.untouched(row, 7 + static_cast<int>(name.size()))) {
      return ::testing::AssertionFailure() << name << ": the cell after it was painted";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult namesUntouched(const PlateScene& scene) {
  for (int row = 7; row <= 12; ++row)
    for (int column = 7; column <= 19; ++column)
      if (!scene.untouched(row, column)) return ::testing::AssertionFailure() << "row " << row;
  return ::testing::AssertionSuccess();
}

bool gridsAre(const SharedRecords& records, int points, float value) {
  for (const ResultGrid* grid : records.grids.inOrder()) {
    if (grid->points != points) return false;
    // The values of all cases lie in one vector: 9 points a side and 7 cases make 9 * 9 * 7 = 567.
    if (grid->values.size() != static_cast<std::size_t>(points) * points * kCaseCount) return false;
    // For an empty grid this holds whatever `value` is, so with 0 points the two checks above
    // decide.
    if (!std::all_of(grid->values.begin(), grid->values.end(), [&](float v) { return v == value; }))
      return false;
  }
  return true;
}

bool loadsCleared(const SharedRecords& records) {
  const auto& q = records.loads.intensity;
  // Item 0 is included, so a total left standing fails as well.
  return std::all_of(q.begin(), q.end(), [](float v) { return v == 0; });
}

class PlateEntryOtherLetter : public ::testing::TestWithParam<const char*> {};

TEST_P(PlateEntryOtherLetter, EditsNothingButResetsAndClears) {
  PlateScene scene;
  scene.screen.typeKey("7");  // must stay in the queue: no field is edited
  scene.run(GetParam(), {});

  EXPECT_EQ(scene.screen.pendingKeys(), 1u);
  const PlateData defaults;
  EXPECT_EQ(scene.records.plate.sideA, defaults.sideA);
  EXPECT_EQ(scene.records.plate.young, defaults.young);
  EXPECT_EQ(scene.records.plate.divisions, defaults.divisions);
  EXPECT_TRUE(loadsCleared(scene.records)) << "the Total goes with the cases";
  EXPECT_TRUE(gridsAre(scene.records, 9, 0));
  // 2000000 * 0.15^3 / (12 * (1 - 0.2^2)) = 6750 / 11.52, from the default plate; the scene had
  // set -1, so this shows a fresh computation.
  EXPECT_NEAR(scene.records.plate.rigidity, 585.9375, 0.01);
  EXPECT_TRUE(namesGrey(scene));
  EXPECT_TRUE(framesCleared(scene));
  for (int row = 24; row <= 27; ++row)
    for (int column = 1; column <= 22; ++column)
      EXPECT_TRUE(scene.untouched(row, column)) << "plate panel " << row << ", " << column;
}

INSTANTIATE_TEST_SUITE_P(PlateEntry, PlateEntryOtherLetter, ::testing::Values("P", "X", "C", "Z"));

TEST(PlateEntry, EscKeepsPlateLoadsAndGridsButClearsTheFrames) {
  PlateScene scene;
  // The two digits overtype " 9" before Esc is pressed, so the field has a change to throw away.
  scene.run("A", {"7", "3", kEsc});

  EXPECT_EQ(scene.records.plate.sideA, 9);
  EXPECT_EQ(scene.records.loads.intensity[0], 3.5f);
  EXPECT_EQ(scene.records.loads.intensity[1], 1.5f);
  EXPECT_EQ(scene.records.loads.intensity[2], 2);
  EXPECT_TRUE(gridsAre(scene.records, 9, kLoadedValue));
  EXPECT_EQ(scene.records.plate.rigidity, -1) << "no reset after Esc";
  EXPECT_TRUE(namesUntouched(scene));
  EXPECT_TRUE(framesCleared(scene));
  // The field shows the former text " 9" again, in the side's colour.
  EXPECT_TRUE(scene.printedIn(25, 6, 6));
  EXPECT_TRUE(scene.inks(25, 6).contains(6));
  // The former text takes up columns 5 and 6; the rest of the five-cell field is repainted as
  // blanks.
  for (int column = 7; column <= 9; ++column) EXPECT_EQ(scene.inks(25, column), std::set<int>{0});
}

TEST(PlateEntry, LeavesViewAndWindowOnTheLastFrame) {
  // "A" opens a field and leaves it with Esc, while "Q" opens none; both ways have to end in the
  // same screen state.
  for (const char* letter : {"A", "Q"}) {
    PlateScene scene;
    scene.run(letter, {kEsc});
    const PixelRect view = scene.screen.state.view;
    // The last frame stands at (415, 330) and its cleared area begins 3 pixels further in: 415 + 3
    // = 418 and 330 + 3 = 333.
    EXPECT_EQ(view.left, 418);
    EXPECT_EQ(view.top, 333);
    EXPECT_EQ(view.right, 632);
    EXPECT_EQ(view.bottom, 452);
    EXPECT_TRUE(scene.screen.state.windowSet);
    EXPECT_EQ(scene.screen.state.windowLeft, 1);
    EXPECT_EQ(scene.screen.state.windowBottom, 1);
    EXPECT_EQ(scene.screen.state.windowRight, 3);
    EXPECT_EQ(scene.screen.state.windowTop, 3);
  }
}

// One entry into one field: `start` is the value the field shows at first, `keys` overtype that
// text cell by cell, and `stored` is what the record must hold afterwards.
struct TypedValue {
  const char* what;
  const char* letter;
  float PlateData::*field;
  float start;
  std::vector<std::string> keys;
  float stored;
};

TEST(PlateEntry, StoresWhatTheFieldReads) {
  // Typing replaces single cells and does not empty the field first. With " 10" shown for the
  // terms, "1" and "5" alone would leave "150"; the blank typed after them removes the old 0. A
  // refused key does not move on: after "-" on a side showing " 9", the "5" still goes into the
  // first cell and gives "59".
  const TypedValue cases[] = {
      {"12 over the first cells of \" 9\"", "A", &PlateData::sideA, 9, {"1", "2", kEnter}, 12},
      {"\" 100\" shown as \" 10\"", "D", &PlateData::divisions, 100, {kEnter}, 10},
      {"a blank inside is skipped", "A", &PlateData::sideA, 9, {"1", " ", "5", kEnter}, 15},
      {"the slash ends the number", "A", &PlateData::sideA, 9, {"9", "/", "2", kEnter}, 9},
      {"Enter alone stores the value again", "E", &PlateData::young, 2000000, {kEnter}, 2000000},
      {"Poisson's ratio takes a minus",
       "M",
       &PlateData::poisson,
       0.2f,
       {"-", ".", "3", " ", kEnter},
       -0.3f},
      {"a side refuses the minus", "A", &PlateData::sideA, 9, {"-", "5", kEnter}, 59},
      {"thickness", "H", &PlateData::thickness, 0.15f, {" ", ".", "2", " ", kEnter}, 0.2f},
      {"terms", "I", &PlateData::terms, 10, {"1", "5", " ", kEnter}, 15},
      {"a zero side is accepted", "B", &PlateData::sideB, 5, {"0", " ", kEnter}, 0},
      {"Esc gives the former value", "B", &PlateData::sideB, 5, {"7", kEsc}, 5},
      {"an empty field reads 0", "D", &PlateData::divisions, 8, {" ", " ", " ", kEnter}, 0},
  };
  for (const TypedValue& c : cases) {
    SCOPED_TRACE(c.what);
    PlateScene scene;
    // Has to be set before the run, since the field takes its first text from the record.
    scene.records.plate.*c.field = c.start;
    scene.run(c.letter, c.keys);
    EXPECT_EQ(scene.records.plate.*c.field, c.stored);
    EXPECT_EQ(scene.screen.pendingKeys(), 0u);
  }
}

// Where the field of a letter lies, whether it accepts a minus, and the colour its text has once
// the entry is over.
struct FieldCells {
  const char* letter;
  float PlateData::*field;
  int row, column, width;
  bool takesMinus;
  int finalColour;
};

// Typing "-1" and blanks over the whole field: a field that takes the minus stores -1, the others
// refuse it and store 1. Only the field's own cells are painted, in its final colour.
TEST(PlateEntry, EachLetterEditsItsOwnCells) {
  const FieldCells fields[] = {
      {"E", &PlateData::young, 24, 5, 8, true, 8},
      {"M", &PlateData::poisson, 24, 16, 5, true, 8},
      {"A", &PlateData::sideA, 25, 5, 5, false, 6},
      {"B", &PlateData::sideB, 25, 16, 5, false, 6},
      {"H", &PlateData::thickness, 26, 5, 5, false, 6},
      {"D", &PlateData::divisions, 27, 7, 3, true, 8},
      {"I", &PlateData::terms, 27, 18, 3, true, 8},
  };
  for (const FieldCells& f : fields) {
    SCOPED_TRACE(f.letter);
    PlateScene scene;
    std::vector<std::string> keys = {"-", "1"};
    // As many blanks as the field has cells are sure to wipe out the rest of the old text, even
    // where the minus is refused and takes no cell; those left over fall on the last cell.
    keys.insert(keys.end(), static_cast<std::size_t>(f.width), " ");
    keys.push_back(kEnter);
    scene.run(f.letter, keys);

    EXPECT_EQ(scene.records.plate.*f.field, f.takesMinus ? -1.0f : 1.0f);
    EXPECT_EQ(scene.screen.pendingKeys(), 0u);
    for (int column = f.column; column < f.column + f.width; ++column) {
      EXPECT_TRUE(scene.printedIn(f.row, column, f.finalColour)) << "column " << column;
    }
    // The first cell holds the "-" or, where that was refused, the "1", so it must show ink and
    // not just background.
    EXPECT_TRUE(scene.inks(f.row, f.column).contains(f.finalColour));
    // The cells around the field show a print that starts too early, runs too long or hits the
    // wrong row.
    EXPECT_TRUE(scene.untouched(f.row, f.column - 1));
    EXPECT_TRUE(scene.untouched(f.row, f.column + f.width));
    EXPECT_TRUE(scene.untouched(f.row - 1, f.column));
    EXPECT_TRUE(scene.untouched(f.row + 1, f.column));
    EXPECT_TRUE(loadsCleared(scene.records));
    EXPECT_TRUE(namesGrey(scene));
    EXPECT_TRUE(framesCleared(scene));
  }
}

TEST(PlateEntry, RigidityFollowsYoungsModulus) {
  PlateScene scene;
  scene.run("E", {" ", "3", kEnter});  // " 2000000" becomes " 3000000"
  EXPECT_EQ(scene.records.plate.young, 3000000);
  // 3000000 * 0.15^3 / (12 * (1 - 0.2^2))
  EXPECT_NEAR(scene.records.plate.rigidity, 878.90625, 0.01);
}

TEST(PlateEntry, PoissonsRatioOfOneIsAcceptedWithoutFailing) {
  PlateScene scene;
  // The two blanks wipe out what is left of the old ratio, so the field reads exactly 1.
  scene.run("M", {"1", " ", " ", kEnter});
  EXPECT_EQ(scene.records.plate.poisson, 1);
  // 1 - 1^2 makes the divisor 0, and the floating-point division gives infinity instead of
  // stopping the program; the reset still has to create the grids after it.
  EXPECT_TRUE(std::isinf(scene.records.plate.rigidity));
  EXPECT_TRUE(gridsAre(scene.records, 9, 0));
}

TEST(PlateEntry, GridsFollowTheDivisions) {
  // The points of a side are the divisions rounded to a whole number, plus one: 8.5 rounds to 8
  // and gives 9 points, 9.5 rounds to 10 and gives 11.
  const struct {
    std::vector<std::string> keys;
    float divisions;
    int points;
  } cases[] = {
      {{"4", " ", kEnter}, 4, 5},          {{"1", "2", " ", kEnter}, 12, 13},
      {{"8", ".", "5", kEnter}, 8.5f, 9},  // halves go to the even neighbour
      {{"9", ".", "5", kEnter}, 9.5f, 11}, {{"0", " ", kEnter}, 0, 1},
      {{"-", "5", " ", kEnter}, -5, 0},  // no valid extent: empty grids
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.divisions);
    PlateScene scene;
    scene.run("D", c.keys);
    // The record keeps the number as typed, 8.5 for example; the rounding concerns the size of the
    // grids.
    EXPECT_EQ(scene.records.plate.divisions, c.divisions);
    EXPECT_TRUE(gridsAre(scene.records, c.points, 0));
  }
}

// The reset allocates (divisions + 1)^2 * 7 values per grid. Whatever lands in the three cells of
// "D" (codes 45..57, or blanks), the number read lies within -99..999, so the grids stay bounded
// (at most 1000^2 * 7 * 7 singles). After Esc the former text comes back, itself from these cells.
TEST(PlateEntry, ThreeCellFieldReadsAtMostNineHundredNinetyNine) {
  std::string alphabet = " ";
  // Codes 45 to 57 are the minus, the point, the slash and the ten digits; with the blank that
  // makes 14 characters and 14^3 = 2744 texts.
  for (char c = 45; c <= 57; ++c) alphabet += c;
  float highest = 0, lowest = 0;
  std::string text(3, ' ');
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        text[0] = a, text[1] = b, text[2] = c;
        const float value = textToNumber(text);
        // An infinite or undefined number would slip through the comparisons with the bounds or
        // spoil them, so it is refused first.
        ASSERT_TRUE(std::isfinite(value)) << text;
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
      }
    }
  }
  // The upper bound comes from "999", the lower from "-99", where the sign uses up one of the
  // three cells.
  EXPECT_EQ(highest, 999);
  EXPECT_EQ(lowest, -99);
}

}  // namespace
}  // namespace placas
