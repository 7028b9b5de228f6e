/*
 * Drives editField with scripted keys and compares the outcome with a second screen drawn by hand.
 * Keys are queued before the call, or fed by a presenter while the editor waits, because the call
 * returns when the edit has ended. After it, the tests look at the text and the end key handed
 * back and mostly at the whole frame too, so that a stray cell anywhere fails. Two tables carry
 * most of the cases: key scripts at one fixed place, and odd places and widths that must be
 * brought back onto the screen.
 */
#include "ui/FieldEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"

namespace placas {
namespace {

// These strings must stay above the tables that copy them: objects at namespace scope in one file
// are initialised from top to bottom, so a table placed earlier would copy strings not yet built.
const std::string kEnter(keys::kEnter);
const std::string kEsc(keys::kEscape);
const std::string kBksp(keys::kBackspace);
const std::string kLeft(keys::kLeft);
const std::string kRight(keys::kRight);
const std::string kDelete(keys::kDelete);
const std::string kHome(keys::kHome);
const std::string kEnd(keys::kEnd);
const std::string kUp(keys::kUp);
const std::string kDown(keys::kDown);
const std::string kF1(keys::kFunction[0]);

// The colours every caller of the system uses while editing, and the report name's final colour.
constexpr float kFieldColour = 9;
constexpr float kCursorColour = 11;
constexpr float kFinalColour = 3;
constexpr int kRow = 5;
constexpr int kColumn = 12;

// Stands in the tables for a bound, width or place that is not a number; comparisons with it are
// false, so limits written as plain comparisons can let it slip through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Prints `cells` the way the field must look: one print in one colour, ending with a newline.
void showCells(ScreenDevice& screen, float colour, int row, int column, std::string_view cells) {
  // The print starts at the given cell, and the newline moves the text cursor on as the editor's
  // own last print must; tests compare that position as well as the pixels.
  screen.setColor(colour);
  screen.locate(static_cast<float>(row), static_cast<float>(column));
  screen.printText(cells, TextEnd::Newline);
}

// Pixel-for-pixel equality of two frames, naming the first text cell that differs.
::testing::AssertionResult sameFrame(const std::vector<std::uint8_t>& actual,
                                     const std::vector<std::uint8_t>& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "frame sizes differ";
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      // A text cell is 8 pixels wide and 16 high and is counted from 1: pixel (88, 64) is in row
      // 64 / 16 + 1 = 5, column 88 / 8 + 1 = 12, the first cell of the usual field.
      const std::size_t x = i % ScreenDevice::kWidth;
      const std::size_t y = i / ScreenDevice::kWidth;
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") in text cell row " << y / 16 + 1 << ", column "
             << x / 8 + 1 << " has colour " << int{actual[i]} << ", expected " << int{expected[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

// Shows the keys of a script readably in failure messages.
std::string describeKeys(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) {
    // A key of two bytes that starts with NUL is a special key, shown by its second byte, as in
    // <0,K>. It is tested first, since the next branch would show it as a bare <0>.
    if (key.size() == 2 && key[0] == '\0') {
      out += "<0,";
      out += key[1];
      out += ">";
    } else if (static_cast<unsigned char>(key[0]) < 32 ||
               static_cast<unsigned char>(key[0]) > 126) {
      // The code is taken as unsigned so that a high character such as "\xE6" shows as <230> and
      // not as a negative number; a tab shows as <9>.
      out += "<" + std::to_string(static_cast<unsigned char>(key[0])) + ">";
    } else {
      out += key;
    }
  }
  return out;
}

// Holds the screen under test and its hand-drawn twin. Both are opened the same way before a test,
// so any difference between them afterwards comes from the edit or from what the test drew.
class FieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.openScreen();
    expected.openScreen();
  }

  // One element is one key, so a two-byte special key stays whole. Call it before editField, which
  // reads the queue.
  void type(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) screen.typeKey(key);
  }

  ScreenDevice screen;
  ScreenDevice expected;  // drawn by hand with what the editor must leave
};

// ---------------------------------------------------------------------------------------------
// Key scripts at the report name's place: each ends with the editor's own end key, so what the
// editor gives back and leaves on the screen is all the script's doing.

struct KeyScript {
  const char* name;
  std::string text;
  // Width and code bounds are floats because their rounding is itself tested, by the scripts with
  // halves and NaN.
  float width;
  float lowestCode;
  float highestCode;
  std::vector<std::string> keys;
  // Without trailing blanks, unlike shownCells, which is padded to the field's width. After Esc it
  // can even be longer than the field: " 100" comes back whole from three cells that show " 10".
  std::string returnedText;
  std::string returnedKey;
  std::string shownCells;  // the field's cells at the end, all in the final colour
};

void PrintTo(const KeyScript& script, std::ostream* out) {
  *out << script.name << " [" << describeKeys(script.keys) << "]";
}

// Some traces. Backspace from cell 3 of "12345" blanks cell 2 and stays there, giving "1 345",
// while Delete in cell 2 pulls the rest left to "1345". The last cell is overtyped again and
// again: five digits in three cells leave "125". Halves round to the even number: width 2.5 is 2
// cells and 3.5 is 4; bounds 44.5 and 58.5 become 44 and 58, so "," and ":" are taken and ";" (59)
// is refused.
const KeyScript kKeyScripts[] = {
    {"EmptyTextEnterAtOnce", "", 5, 45, 57, {kEnter}, "", kEnter, "     "},
    {"LongTextCutByEnter", " 100", 3, 45, 57, {kEnter}, " 10", kEnter, " 10"},
    {"LongTextCutByEnterLosesBlanksBeforeCut", "12 4567", 3, 45, 57, {kEnter}, "12", kEnter, "12 "},
    {"LongTextWholeAfterEsc", " 100", 3, 45, 57, {kEsc}, " 100", kEsc, " 10"},
    {"LongTextWholeAfterEscWithoutTrailingBlanks",
     "1234567  ",
     3,
     45,
     57,
     {kEsc},
     "1234567",
     kEsc,
     "123"},
    {"LeadingBlankKept", " 9", 5, 45, 57, {kEnter}, " 9", kEnter, " 9   "},
    {"InnerBlanksKept", " 1 2 ", 5, 45, 57, {kEnter}, " 1 2", kEnter, " 1 2 "},
    {"BlanksOnlyGiveEmpty", "   ", 5, 45, 57, {kEnter}, "", kEnter, "     "},
    {"TypedBlanksOnlyGiveEmpty", "12", 2, 45, 57, {" ", " ", kEnter}, "", kEnter, "  "},
    {"TypingOverwrites", " 9", 5, 46, 57, {"1", "2", kEnter}, "12", kEnter, "12   "},
    {"RightArrowStopsInLastCell",
     "123",
     3,
     45,
     57,
     {kRight, kRight, kRight, kRight, "7", kEnter},
     "127",
     kEnter,
     "127"},
    {"LeftArrowStopsInFirstCell",
     "123",
     3,
     45,
     57,
     {kLeft, kLeft, "7", kEnter},
     "723",
     kEnter,
     "723"},
    {"RightThenLeft", "123", 3, 45, 57, {kRight, kRight, kLeft, "7", kEnter}, "173", kEnter, "173"},
    {"TypingInLastCellReplacesAgain",
     "",
     3,
     45,
     57,
     {"1", "2", "3", "4", "5", kEnter},
     "125",
     kEnter,
     "125"},
    {"DeleteInLastCellBlanksOnlyIt",
     "123",
     3,
     45,
     57,
     {kRight, kRight, kDelete, kEnter},
     "12",
     kEnter,
     "12 "},
    {"DeleteInLastCellKeepsCursor",
     "12345",
     5,
     45,
     57,
     {kRight, kRight, kRight, kRight, kDelete, "9", kEnter},
     "12349",
     kEnter,
     "12349"},
    {"DeleteInCellTwoPullsRestLeft",
     "12345",
     5,
     45,
     57,
     {kRight, kDelete, kEnter},
     "1345",
     kEnter,
     "1345 "},
    {"DeleteInCellTwoKeepsCursor",
     "12345",
     5,
     45,
     57,
     {kRight, kDelete, "9", kEnter},
     "1945",
     kEnter,
     "1945 "},
    {"DeleteEverything", "12", 2, 45, 57, {kDelete, kDelete, kEnter}, "", kEnter, "  "},
    {"BackspaceInCellThreeBlanksCellTwo",
     "12345",
     5,
     45,
     57,
     {kRight, kRight, kBksp, kEnter},
     "1 345",
     kEnter,
     "1 345"},
    {"BackspaceInCellThreeLeavesCursorInCellTwo",
     "12345",
     5,
     45,
     57,
     {kRight, kRight, kBksp, "9", kEnter},
     "19345",
     kEnter,
     "19345"},
    {"BackspaceInFirstCellDoesNothing",
     "12345",
     5,
     45,
     57,
     {kBksp, "9", kEnter},
     "92345",
     kEnter,
     "92345"},
    {"BlankAcceptedOutsideRange", "12345", 5, 45, 57, {" ", kEnter}, " 2345", kEnter, " 2345"},
    {"LetterRefusedInNumberRange",
     "12345",
     5,
     45,
     57,
     {"a", "7", kEnter},
     "72345",
     kEnter,
     "72345"},
    {"RangeEndsIncluded", "", 4, 45, 57, {"-", "9", ",", ":", "/", kEnter}, "-9/", kEnter, "-9/ "},
    {"MinusRefusedFromPoint", "", 4, 46, 57, {"-", ".", "5", kEnter}, ".5", kEnter, ".5  "},
    {"FileNameTakesLetters",
     "prueba",
     8,
     45,
     122,
     {kRight, kRight, "x", "z", kEnter},
     "prxzba",
     kEnter,
     "prxzba  "},
    {"FileNameRefusesBeyondRange",
     "ab",
     8,
     45,
     122,
     {"{", "\xE6", "c", kEnter},
     "cb",
     kEnter,
     "cb      "},
    {"HighCodesAreUnsigned",
     "",
     3,
     128,
     255,
     {"\xE6", "a", "\xFF", kEnter},
     "\xE6\xFF",
     kEnter,
     "\xE6\xFF "},
    {"ControlKeysDoNothing",
     "12",
     4,
     45,
     57,
     {"\t", "\n", "\x01", "9", kEnter},
     "92",
     kEnter,
     "92  "},
    {"NonCharacterKeysNeitherChangeNorEnd",
     "12",
     4,
     45,
     57,
     {kHome, kEnd, kUp, kDown, kF1, "9", kEnter},
     "92",
     kEnter,
     "92  "},
    {"EscAfterChangesRestores",
     "3",
     4,
     45,
     57,
     {"7", "8", kDelete, kRight, "1", kEsc},
     "3",
     kEsc,
     "3   "},
    {"EscRestoresTrailingBlanksRemoved", "  3  ", 4, 45, 57, {"7", kEsc}, "  3", kEsc, "  3 "},
    {"EnterStoredWhenRangeTakesIt", "ab", 3, 13, 13, {kEnter}, "\rb", kEnter, "\rb "},
    {"EscInRangeStillRestores", "ab", 3, 27, 27, {"\x1b"}, "ab", kEsc, "ab "},
    {"WidthHalfGoesToEven", "", 2.5f, 45, 57, {"1", "2", "3", kEnter}, "13", kEnter, "13"},
    {"WidthRoundedToNearest",
     "",
     3.5f,
     45,
     57,
     {"1", "2", "3", "4", "5", kEnter},
     "1235",
     kEnter,
     "1235"},
    {"CodeBoundHalfGoesToEven", "", 3, 44.5f, 58.5f, {",", ":", ";", kEnter}, ",:", kEnter, ",: "},
    {"NaNRangeTakesOnlyTheBlank", "12", 3, kNaN, kNaN, {"5", " ", kEnter}, " 2", kEnter, " 2 "},
};

// Every script runs as a test of its own on newly opened screens, so scripts cannot affect one
// another.
class FieldEditorScriptTest : public FieldEditorTest,
                              public ::testing::WithParamInterface<KeyScript> {};

TEST_P(FieldEditorScriptTest, ReturnsTextAndKeyAndLeavesFieldInFinalColour) {
  const KeyScript& script = GetParam();
  type(script.keys);
  std::string text = script.text;
  // A value no script returns, so the check of the key fails if the editor leaves it untouched.
  std::string key = "?";

  editField(screen, text, key,
            {script.lowestCode, script.highestCode, kRow, kColumn, script.width, kFieldColour,
             kCursorColour, kFinalColour});

  EXPECT_EQ(text, script.returnedText);
  EXPECT_EQ(key, script.returnedKey);
  // Catches an edit that ends early. One that wants more keys than the script has shows up in the
  // checks of the returned key and text instead.
  EXPECT_EQ(screen.pendingKeys(), 0u) << "the edit ended before the script did";
  // The whole screen must be just the field in the final colour: no cursor cell, no edit
  // colour, nothing printed outside the field's cells.
  showCells(expected, kFinalColour, kRow, kColumn, script.shownCells);
  EXPECT_TRUE(sameFrame(screen.pixels, expected.pixels));
  // The field's print ends with a newline, so the text cursor is at the start of the next row.
  EXPECT_EQ(screen.state.textRow, kRow + 1);
  EXPECT_EQ(screen.state.textColumn, 1);
  EXPECT_EQ(screen.state.currentColour, kFinalColour);
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, FieldEditorScriptTest, ::testing::ValuesIn(kKeyScripts),
                         [](const ::testing::TestParamInfo<KeyScript>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// What the field looks like while the editor waits for each key. A presenter is what the screen
// blocks in while waiting, so a scripted one sees every frame the user would see.

class FrameRecorder : public Presenter {
 public:
  // Takes the keys to feed, one for each wait; `next` is the position of the key to be typed next.
  explicit FrameRecorder(std::vector<std::string> script) : keys(std::move(script)) {}
  void present(const ScreenDevice&) override {}
  void pumpEvents(ScreenDevice& screen, bool) override {
    // A key already queued means that the editor is not held up, so no frame is recorded; this
    // keeps one frame to one key.
    if (screen.pendingKeys() > 0) return;
    // The copy is taken before the key is typed, so it shows the result of the keys before it.
    frames.push_back(screen.pixels);
    // Once the script is used up Esc is typed, so an editor that does not stop at the script's end
    // key still finishes, and the number of frames gives it away.
    screen.typeKey(next < keys.size() ? keys[next++] : kEsc);
  }

  std::vector<std::string> keys;
  std::size_t next = 0;
  std::vector<std::vector<std::uint8_t>> frames;
};

struct WaitingFrame {
  std::string cells;  // the working text, in the field colour
  int cursorCell;     // 1-based
  char cursorShows;   // the character printed there in the cursor colour
};

TEST_F(FieldEditorTest, EveryKeyRedrawsFieldWithCursorCell) {
  // Nine keys give nine waits: frame i is what the user sees before key i + 1 is pressed, so the
  // result of the final Enter is in no frame.
  FrameRecorder recorder({kRight, kRight, "x", kBksp, kF1, kRight, kRight, "8", kEnter});
  screen.attach(&recorder);
  std::string text = "12";
  std::string key;

  editField(screen, text, key,
            {45, 57, kRow, kColumn, 4, kFieldColour, kCursorColour, kFinalColour});
  // The recorder is local while the screen belongs to the fixture, so it is detached before it
  // goes out of scope.
  screen.attach(nullptr);

  const WaitingFrame waiting[] = {
      {"12  ", 1, '1'},  // at the start
      {"12  ", 2, '2'},  // Right
      {"12  ", 3, '_'},  // Right: a blank cell shows the underscore
      {"12  ", 3, '_'},  // "x" refused, field drawn again unchanged
      {"1   ", 2, '_'},  // Backspace
      {"1   ", 2, '_'},  // F1
      {"1   ", 3, '_'},  // Right
      {"1   ", 4, '_'},  // Right
      {"1  8", 4, '8'},  // "8" in the last cell: the cursor stays on it
  };
  // An ASSERT and not an EXPECT, because the loop below indexes the recorded frames by the length
  // of this table.
  ASSERT_EQ(recorder.frames.size(), std::size(waiting));
  for (std::size_t i = 0; i < std::size(waiting); ++i) {
    SCOPED_TRACE("waiting for key " + std::to_string(i + 1));
    // Each expected frame is built from a newly opened screen, so the cursor cell drawn for the
    // previous frame is not carried over.
    expected.openScreen();
    showCells(expected, kFieldColour, kRow, kColumn, waiting[i].cells);
    // Printed after the field, over one of its cells: cell 3 lies at column 12 + 3 - 1 = 14.
    showCells(expected, kCursorColour, kRow, kColumn + waiting[i].cursorCell - 1,
              std::string(1, waiting[i].cursorShows));
    EXPECT_TRUE(sameFrame(recorder.frames[i], expected.pixels));
  }
  EXPECT_EQ(text, "1  8");
  EXPECT_EQ(key, kEnter);
}

// With an empty queue and nobody to fill it, waiting could go on for ever. The editor must get Esc
// in that case and give the text back as it was, leading blank included.
TEST_F(FieldEditorTest, EscWithNoPresenterAndNoKeysEndsTheEdit) {
  std::string text = " 9";
  std::string key;
  editField(screen, text, key,
            {45, 57, kRow, kColumn, 5, kFieldColour, kCursorColour, kFinalColour});
  EXPECT_EQ(text, " 9");
  EXPECT_EQ(key, kEsc);
}

TEST_F(FieldEditorTest, KeepsWhatIsAroundTheField) {
  // The caller's label just left of the field and a line below it must survive the edit.
  showCells(screen, 15, kRow, kColumn - 2, "E=");
  // This line lies where the newline after the field puts the text cursor, so it would show any
  // clearing or printing done there.
  showCells(screen, 14, kRow + 1, kColumn, "abcdefgh");
  showCells(expected, 15, kRow, kColumn - 2, "E=");
  showCells(expected, 14, kRow + 1, kColumn, "abcdefgh");
  // "7" replaces the leading blank of " 2000000" and moves to cell 2, Right goes to cell 3, and
  // Delete takes one zero out: "7200000 " in the cells, "7200000" returned.
  type({"7", kRight, kDelete, kEnter});
  std::string text = " 2000000";
  std::string key;

  editField(screen, text, key, {45, 57, kRow, kColumn, 8, kFieldColour, kCursorColour, 8});

  EXPECT_EQ(text, "7200000");
  showCells(expected, 8, kRow, kColumn, "7200000 ");
  EXPECT_TRUE(sameFrame(screen.pixels, expected.pixels));
}

// ---------------------------------------------------------------------------------------------
// Places and widths outside what the callers use: the editor stays inside the screen.

struct OddPlacement {
  const char* name;
  float row;
  float column;
  float width;
  std::string text;
  std::vector<std::string> keys;
  std::string returnedText;
  // The place where the field must really appear, after limits are applied: row 31 is shown in row
  // 30, column -4 in column 1.
  int shownRow;
  int shownColumn;
  std::string shownCells;
};

// Width counts cells, not visible columns. Five cells from column 78 would reach column 82, so
// just "123" shows, yet four Rights and "9" still change the fifth cell and return "12349". A
// width of zero, below zero or NaN gives one cell, where "1" then "2" leaves "2"; a width of 200
// gives 80 cells.
const OddPlacement kOddPlacements[] = {
    {"FieldPastColumn80IsCut", 5, 78, 5, "12345", {kEnter}, "12345", 5, 78, "123"},
    {"CellsPastColumn80AreEditedUnseen",
     5,
     78,
     5,
     "12345",
     {kRight, kRight, kRight, kRight, "9", kEnter},
     "12349",
     5,
     78,
     "123"},
    {"LastColumnOnly", 5, 80, 3, "", {"4", kEnter}, "4", 5, 80, "4"},
    {"ZeroWidthIsOneCell", 5, 12, 0, "", {"1", "2", kEnter}, "2", 5, 12, "2"},
    {"NegativeWidthIsOneCell", 5, 12, -3, "ab", {kEnter}, "a", 5, 12, "a"},
    {"NaNWidthIsOneCell", 5, 12, kNaN, "ab", {kRight, "3", kEnter}, "3", 5, 12, "3"},
    {"WidthBeyondScreenIsEightyCells",
     5,
     1,
     200,
     "",
     {"1", kEnter},
     "1",
     5,
     1,
     "1" + std::string(79, ' ')},
    {"LastRow", 30, 12, 3, "7", {kEnter}, "7", 30, 12, "7  "},
    {"RowBelowLastIsLast", 31, 12, 3, "7", {kEnter}, "7", 30, 12, "7  "},
    {"ColumnBeforeFirstIsFirst", 5, -4, 3, "7", {kEnter}, "7", 5, 1, "7  "},
    {"NaNPlaceIsTopLeft", kNaN, kNaN, 2, "7", {kEnter}, "7", 1, 1, "7 "},
};

void PrintTo(const OddPlacement& odd, std::ostream* out) {
  *out << odd.name << " [" << describeKeys(odd.keys) << "]";
}

class FieldEditorPlacementTest : public FieldEditorTest,
                                 public ::testing::WithParamInterface<OddPlacement> {};

TEST_P(FieldEditorPlacementTest, StaysOnTheScreen) {
  const OddPlacement& odd = GetParam();
  type(odd.keys);
  std::string text = odd.text;
  std::string key;

  // The range is 45 to 57 for the whole table, so these scripts can type digits, "-", "." and "/".
  editField(screen, text, key,
            {45, 57, odd.row, odd.column, odd.width, kFieldColour, kCursorColour, kFinalColour});

  EXPECT_EQ(text, odd.returnedText);
  // Holds for the whole table because its scripts all end with Enter; a new row must do so too.
  EXPECT_EQ(key, kEnter);
  showCells(expected, kFinalColour, odd.shownRow, odd.shownColumn, odd.shownCells);
  EXPECT_TRUE(sameFrame(screen.pixels, expected.pixels));
  // Compared with the twin instead of a fixed row + 1, because a field in the last row leaves no
  // row below it for the newline.
  EXPECT_EQ(screen.state.textRow, expected.state.textRow);
  EXPECT_EQ(screen.state.textColumn, expected.state.textColumn);
}

INSTANTIATE_TEST_SUITE_P(OddPlacements, FieldEditorPlacementTest,
                         ::testing::ValuesIn(kOddPlacements),
                         [](const ::testing::TestParamInfo<OddPlacement>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace placas
