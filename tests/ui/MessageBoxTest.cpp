/*
 * Checks showFailure, which lays a message box over the current screen, waits for a key and then
 * restores what was there. The first test compares the screen with a twin that never went through
 * the call. The others attach a presenter that copies the frame during the wait and then types the
 * key that ends it, because the box is gone once the call returns.
 */
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"

namespace placas {
namespace {

// A screen in the middle of things: a pattern of every colour, and state that nobody would set
// back by chance.
void busyScreen(ScreenDevice& screen) {
  screen.openScreen();
  for (int y = 0; y < ScreenDevice::kHeight; ++y)
    for (int x = 0; x < ScreenDevice::kWidth; ++x)
      screen.pixels[static_cast<std::size_t>(y) * ScreenDevice::kWidth + x] =
          static_cast<std::uint8_t>((x / 7 + y / 5) % 16);
  screen.setView(418, 333, 632, 452);
  screen.setWindow(1, 1, 3, 3);
  screen.fillBox({1, 1}, {2, 2}, 13);  // leaves the last point at (2, 2)
  screen.state.pen = MacroPen{6, 8, 0};
  screen.locate(27, 18);
  screen.setColor(8);
}

void expectSameState(const ScreenDevice& actual, const ScreenDevice& expected) {
  // Compared inside EXPECT_TRUE so that a mismatch prints one short message, not the contents of
  // two whole screens.
  EXPECT_TRUE(actual.pixels == expected.pixels) << "pixels differ";
  EXPECT_EQ(actual.state.textRow, expected.state.textRow);
  EXPECT_EQ(actual.state.textColumn, expected.state.textColumn);
  EXPECT_EQ(actual.state.currentColour, expected.state.currentColour);
  EXPECT_EQ(actual.state.lastPoint.x, expected.state.lastPoint.x);
  EXPECT_EQ(actual.state.lastPoint.y, expected.state.lastPoint.y);
  EXPECT_EQ(actual.state.view.left, expected.state.view.left);
  EXPECT_EQ(actual.state.view.top, expected.state.view.top);
  EXPECT_EQ(actual.state.view.right, expected.state.view.right);
  EXPECT_EQ(actual.state.view.bottom, expected.state.view.bottom);
  EXPECT_EQ(actual.state.windowSet, expected.state.windowSet);
  EXPECT_EQ(actual.state.windowLeft, expected.state.windowLeft);
  EXPECT_EQ(actual.state.windowBottom, expected.state.windowBottom);
  EXPECT_EQ(actual.state.windowRight, expected.state.windowRight);
  EXPECT_EQ(actual.state.windowTop, expected.state.windowTop);
  EXPECT_EQ(actual.state.pen.colour, expected.state.pen.colour);
  EXPECT_EQ(actual.state.pen.scale, expected.state.pen.scale);
  // Whatever the drawing state holds, the fields above and any added later.
  EXPECT_TRUE(actual.state == expected.state) << "drawing state differs";
}

// Both screens go through the same busyScreen, so `expected` stands for the state before the box.
// Two keys are queued beforehand: the box must use up "a" and leave "b".
TEST(MessageBox, PutsTheScreenBackAndTakesExactlyOneKey) {
  ScreenDevice screen, expected;
  busyScreen(screen);
  busyScreen(expected);
  screen.typeKey("a");
  screen.typeKey("b");
  showFailure(screen, "No se pudo crear el archivo nada/x.txt: No such file or directory");
  expectSameState(screen, expected);
  EXPECT_EQ(screen.pendingKeys(), 1u);
  EXPECT_EQ(screen.readKey(), "b");
}

// Types one key when asked while the queue is empty, keeping the frame shown at that moment.
class WaitingFrame : public Presenter {
 public:
  void present(const ScreenDevice&) override {}
  // A key is typed only when the queue is found empty, so the size of `shown` tells how many keys
  // were waited for.
  void pumpEvents(ScreenDevice& screen, bool) override {
    if (screen.pendingKeys() > 0) return;
    // Copied before the key is typed, while the box is still up.
    shown.push_back(screen.pixels);
    screen.typeKey(" ");
  }
  std::vector<std::vector<std::uint8_t>> shown;
};

// The text rows of a frame holding ink of `colour` in some cell of columns first..last.
std::vector<int> rowsWithInk(const std::vector<std::uint8_t>& frame, int colour, int first,
                             int last) {
  std::vector<int> rows;
  for (int row = 1; row <= ScreenDevice::kRows; ++row) {
    bool found = false;
    // Rows and columns count from 1 and a cell is 8 by 16 pixels: row 2, columns 77..80 covers y
    // 16..31 and x 608..639. Rows are collected in ascending order, so back() is the lowest one.
    for (int y = 16 * (row - 1); y < 16 * row && !found; ++y)
      for (int x = 8 * (first - 1); x < 8 * last && !found; ++x)
        found = frame[static_cast<std::size_t>(y) * ScreenDevice::kWidth + x] == colour;
    if (found) rows.push_back(row);
  }
  return rows;
}

TEST(MessageBox, ShowsTheWrappedMessageAndThePromptWhileWaiting) {
  ScreenDevice screen;
  screen.openScreen();
  screen.fillBox({0, 0}, {ScreenDevice::kWidth - 1, ScreenDevice::kHeight - 1}, 7);
  const std::vector<std::uint8_t> before = screen.pixels;
  WaitingFrame presenter;
  screen.attach(&presenter);

  // 42 words of 4 letters: 209 characters, 14 words to a line within the screen's width.
  std::string message;
  for (int n = 0; n < 42; ++n) message += n == 0 ? "abcd" : " abcd";
  showFailure(screen, message);
  // The presenter is declared after the screen and so destroyed first; detaching it keeps the
  // screen from holding a dangling pointer. This comes before the ASSERTs, which can leave the
  // test early.
  screen.attach(nullptr);

  ASSERT_EQ(presenter.shown.size(), 1u) << "one key waited for";
  const std::vector<std::uint8_t>& shown = presenter.shown[0];
  // With columns 1..4 and 77..80 kept free, 72 remain. Fourteen words take 14 * 4 + 13 = 69 and a
  // fifteenth would make 74, so 42 words need three rows.
  EXPECT_EQ(rowsWithInk(shown, 15, 1, 80).size(), 3u);
  EXPECT_TRUE(rowsWithInk(shown, 15, 77, 80).empty()) << "text past the right margin";
  EXPECT_TRUE(rowsWithInk(shown, 15, 1, 4).empty()) << "text past the left margin";
  const std::vector<int> promptRows = rowsWithInk(shown, 14, 1, 80);
  ASSERT_EQ(promptRows.size(), 1u);
  EXPECT_GT(promptRows[0], rowsWithInk(shown, 15, 1, 80).back()) << "the prompt comes last";
  EXPECT_TRUE(screen.pixels == before);
  EXPECT_EQ(screen.pendingKeys(), 0u);
}

// There is no blank to break at, so the letters are split by width: 72 + 72 + 6 makes three rows.
TEST(MessageBox, AWordLongerThanALineIsCut) {
  ScreenDevice screen;
  screen.openScreen();
  screen.fillBox({0, 0}, {ScreenDevice::kWidth - 1, ScreenDevice::kHeight - 1}, 7);
  WaitingFrame presenter;
  screen.attach(&presenter);
  showFailure(screen, std::string(150, 'x'));
  screen.attach(nullptr);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(rowsWithInk(presenter.shown[0], 15, 1, 80).size(), 3u);
  EXPECT_TRUE(rowsWithInk(presenter.shown[0], 15, 77, 80).empty());
}

}  // namespace
}  // namespace placas
