/*
 * Drives the load case form without a user: keys are queued on a screen device, the active case is
 * set in the shared records, and enterLoadCase takes the keys and changes loads and pixels, which
 * the tests then read. The keys have to be queued before the call, since nothing supplies them
 * later; the exception is the presenter below, which answers each wait itself. Screen and records
 * belong to the fixture, so several entries within one test build on each other unless the records
 * are reset in between.
 */
#include "ui/LoadCaseEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/Program.h"
#include "platform/KeyCodes.h"
#include "platform/Presenter.h"
#include "support/ScreenText.h"

namespace placas {
namespace {

using testing::cellsShow;

// Answers every wait for a key with Esc, keeping a copy of the screen at the first wait.
class SnapshotAtFirstWait : public Presenter {
 public:
  void present(const ScreenDevice&) override {}
  void pumpEvents(ScreenDevice& screen, bool wait) override {
    // A call that does not wait must add no key, or an Esc would lie in the queue before a field
    // asks for one.
    if (!wait) return;
    // The form waits again at its later fields; storing the pixels then would replace the picture
    // taken at the first.
    if (!firstWait) firstWait = screen.pixels;
    screen.typeKey(std::string(keys::kEscape));
  }
  std::optional<std::vector<std::uint8_t>> firstWait;
};

// Queues the keys: a special key (NUL and scan code) as it is, any other text one key a character.
void typeKeys(ScreenDevice& screen, std::initializer_list<std::string_view> typed) {
  for (std::string_view key : typed) {
    // A special key has to stay in one piece: split up, its NUL and its scan code would arrive as
    // two keys.
    if (!key.empty() && key[0] == '\0') {
      screen.typeKey(std::string(key));
    } else {
      for (char c : key) screen.typeKey(std::string(1, c));
    }
  }
}

class LoadCaseEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.openScreen();
    screen.setPalette(kScreenPalette);
  }
  void enter(int loadCase, std::initializer_list<std::string_view> typed) {
    typeKeys(screen, typed);
    records.activeCase = static_cast<float>(loadCase);
    enterLoadCase(screen, records);
    EXPECT_EQ(screen.pendingKeys(), 0u) << "every key typed is read by the form";
  }

  // The screen as it stands when the first field of the case waits for its first key.
  ScreenDevice screenAtFirstField(int loadCase) {
    SnapshotAtFirstWait presenter;
    screen.attach(&presenter);
    records.activeCase = static_cast<float>(loadCase);
    enterLoadCase(screen, records);
    // The presenter lives in this function, so it is detached before it is destroyed and the
    // screen keeps no pointer to it.
    screen.attach(nullptr);
    ScreenDevice atFirstField;
    EXPECT_TRUE(presenter.firstWait);
    // The pixels go into a device of their own because cellsShow and pixel() read a ScreenDevice,
    // while `screen` has by now moved on to the end of the form.
    if (presenter.firstWait) atFirstField.pixels = *presenter.firstWait;
    return atFirstField;
  }

  ScreenDevice screen;
  SharedRecords records;
};

const std::string_view kEnter = keys::kEnter, kEsc = keys::kEscape, kDel = keys::kDelete;

TEST_F(LoadCaseEntryTest, EscOrEnterInEveryFieldStoresThePresets) {
  for (std::string_view ending : {kEsc, kEnter}) {
    // Without the reset the round with Enter could pass on values stored by the round with Esc.
    records = SharedRecords{};
    enter(2, {ending, ending, ending, ending, ending});
    const LoadTable& l = records.loads;
    EXPECT_EQ(l.intensity[2], 3);
    EXPECT_EQ(l.rectU, 3);
    EXPECT_EQ(l.rectV, 3);
    EXPECT_EQ(l.rectC, 1);
    EXPECT_EQ(l.rectD, 1);
    EXPECT_EQ(l.stepM, 1);
    EXPECT_EQ(l.stepN, 1);
  }
}

TEST_F(LoadCaseEntryTest, EachCaseStoresItsFieldsAndSteps) {
  // Each row gives keys for all the fields of its case, in the form's order: case 2 asks for
  // intensity, u, v, c and d, so "9/2" after two Enters lands in v, where the number read ends at
  // the slash and 9 is stored.
  const struct {
    int loadCase;
    std::vector<std::string_view> keys;
    float LoadTable::*field;  // nullptr: the intensity
    float expected;
    float stepM, stepN;
  } cases[] = {
      {1, {"7", kEnter}, nullptr, 7, 2, 2},
      {3, {kEnter, kEnter, kEnter, "5", kEnter}, &LoadTable::lineC, 5, 1, 1},
      {3, {kEnter, "4.5", kEnter, kEnter, kEnter}, &LoadTable::lineU, 4.5f, 1, 1},
      {4, {kEnter, kEnter, "1", kEnter}, &LoadTable::pointV, 1, 1, 1},
      {4, {"-2", kEnter, kEnter, kEnter}, nullptr, -2, 1, 1},
      {5, {kEnter}, nullptr, 3, 1, 2},
      {6, {"12345", kEnter}, nullptr, 12345, 2, 1},  // the only five-cell intensity field
      {5, {"12345", kEnter}, nullptr, 1235, 1, 2},   // four cells: the fifth digit overtypes the
                                                     // last
      {2, {kEnter, kEnter, "9/2", kEnter, kEnter, kEnter}, &LoadTable::rectV, 9, 1, 1},
      {2, {kEnter, kEnter, kEnter, "2", kEnter, kEnter}, &LoadTable::rectC, 2, 1, 1},
      {2, {kEnter, kEnter, kEnter, kEnter, ".5", kEnter}, &LoadTable::rectD, 0.5f, 1, 1},
  };
  for (const auto& c : cases) {
    records = SharedRecords{};
    // The keys sit in a vector and typeKeys takes an initializer list, so they are handed over one
    // at a time.
    for (std::string_view key : c.keys) typeKeys(screen, {key});
    records.activeCase = static_cast<float>(c.loadCase);
    enterLoadCase(screen, records);
    EXPECT_EQ(screen.pendingKeys(), 0u) << "case " << c.loadCase;
    const float stored = c.field ? records.loads.*c.field : records.loads.intensity[c.loadCase];
    EXPECT_EQ(stored, c.expected) << "case " << c.loadCase;
    EXPECT_EQ(records.loads.stepM, c.stepM) << "case " << c.loadCase;
    EXPECT_EQ(records.loads.stepN, c.stepN) << "case " << c.loadCase;
    // The records were reset, so the case just entered is the one part of the total in item 0.
    EXPECT_EQ(records.loads.intensity[0], records.loads.intensity[c.loadCase]);
  }
}

TEST_F(LoadCaseEntryTest, ClearedIntensityStoresZeroAndGreysTheLabel) {
  enter(1, {kDel, kEnter});
  EXPECT_EQ(records.loads.intensity[1], 0);
  // An intensity of 0 leaves the name in colour 8, where a loaded case gets another colour.
  EXPECT_TRUE(cellsShow(screen, 7, 7, "Repartida", 8));
}

TEST_F(LoadCaseEntryTest, LoadedCaseLabelShowsInTheLastFieldsColour) {
  // A negative intensity counts as loaded too; what matters is that it is not 0.
  for (std::string_view intensity : {"5", "-1"}) {
    enter(3, {intensity, kEnter, kEnter, kEnter, kEnter});
    EXPECT_TRUE(cellsShow(screen, 9, 7, "Lineal", 1)) << intensity;
  }
}

TEST_F(LoadCaseEntryTest, ReEnteringACaseStartsFromThePresetNotTheLastValue) {
  enter(1, {"8", kEnter});
  EXPECT_EQ(records.loads.intensity[1], 8);
  // Enter alone takes what the field shows: the preset 3, not the 8 stored just before.
  enter(1, {kEnter});
  EXPECT_EQ(records.loads.intensity[1], 3);
}

TEST_F(LoadCaseEntryTest, WholeFormIsShownBeforeTheFirstField) {
  const ScreenDevice atFirstField = screenAtFirstField(2);
  EXPECT_TRUE(cellsShow(atFirstField, 8, 7, "Rectangular", 11));
  const struct {
    int row, column;
    std::string_view text;
  } prompts[] = {{16, 3, "Qr="}, {17, 3, "u="}, {18, 3, "v="}, {17, 12, "c="}, {18, 12, "d="}};
  for (const auto& p : prompts) EXPECT_TRUE(cellsShow(atFirstField, p.row, p.column, p.text, 9));
  EXPECT_TRUE(cellsShow(atFirstField, 17, 6, "    ", 9)) << "later fields not yet shown";
  // The entry panel: light blue and blue bevel around rows 15 to 19.
  EXPECT_EQ(atFirstField.pixel(6, 230), 9);
  EXPECT_EQ(atFirstField.pixel(169, 297), 1);
}

TEST_F(LoadCaseEntryTest, PromptColoursOfTheLaterCases) {
  const ScreenDevice atFirstField = screenAtFirstField(4);
  EXPECT_TRUE(cellsShow(atFirstField, 16, 3, "Qp=", 1));
  EXPECT_TRUE(cellsShow(atFirstField, 18, 3, "v=", 1));
}

TEST_F(LoadCaseEntryTest, KeyZeroOnlyRecomputesTheTotalIntensity) {
  // Item 0 is the total and starts at a wrong 99. It must be replaced, not added to: 1.5 + 2 +
  // 0.25 = 3.75.
  records.loads.intensity = {99, 1.5f, 2, 0, 0, 0, 0.25f};
  const auto before = screen.pixels;
  enter(0, {});
  EXPECT_EQ(records.loads.intensity[0], 3.75f);
  // Nothing but the entry panel changed: the rows above and below it are as they were.
  for (int y = 0; y < ScreenDevice::kHeight; ++y) {
    // Pixel rows 230 to 297 are those of the entry panel and are left out over the whole width.
    if (y >= 230 && y <= 297) continue;
    for (int x = 0; x < ScreenDevice::kWidth; ++x)
      ASSERT_EQ(screen.pixel(x, y), before[static_cast<std::size_t>(y) * 640 + x]) << x << "," << y;
  }
}

TEST_F(LoadCaseEntryTest, TotalIntensityFollowsEveryEntry) {
  enter(1, {"1.5", kEnter});
  enter(2, {"2", kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(records.loads.intensity[0], 3.5f);
  // Taking case 1 back to 0 must lower the total from 3.5 to 2, so it is summed afresh at each
  // entry.
  enter(1, {"0", kEnter});
  EXPECT_EQ(records.loads.intensity[0], 2);
}

TEST_F(LoadCaseEntryTest, EnteringOneCaseLeavesTheOthersData) {
  records.loads.rectU = 1.25f;
  records.loads.lineC = 7;
  records.loads.pointV = 4;
  records.loads.intensity[4] = 6;
  enter(1, {kEnter});
  EXPECT_EQ(records.loads.rectU, 1.25f);
  EXPECT_EQ(records.loads.lineC, 7);
  EXPECT_EQ(records.loads.pointV, 4);
  EXPECT_EQ(records.loads.intensity[4], 6);
  // The preset 3 of case 1 plus the 6 already held by case 4.
  EXPECT_EQ(records.loads.intensity[0], 9);
}

TEST_F(LoadCaseEntryTest, LeavesTheFullScreenInPixels) {
  // The view and window that plate entry leaves behind, on the last result frame; the form has to
  // undo both.
  screen.setView(418, 333, 632, 452);
  screen.setWindow(1, 1, 3, 3);
  enter(0, {});
  EXPECT_FALSE(screen.state.windowSet);
  EXPECT_EQ(screen.state.view.left, 0);
  EXPECT_EQ(screen.state.view.bottom, 479);
}

}  // namespace
}  // namespace placas
