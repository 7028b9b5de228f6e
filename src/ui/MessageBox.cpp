#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "ui/Panels.h"
#include "ui/ScreenPalette.h"

namespace placas {

namespace {

constexpr std::string_view kPrompt = "Pulse una tecla para continuar.";
constexpr std::size_t kMostLines = 20;        // with the prompt and margins, well within 30 rows
constexpr Colour kPanelColour = Colour::Red;  // something went wrong
constexpr Colour kMessageColour = Colour::White;
constexpr Colour kPromptColour = Colour::Yellow;

}  // namespace

// The message cut into lines of at most kMessageWidth characters, at a blank where there is one.
std::vector<std::string> messageLines(std::string_view message) {
  std::vector<std::string> lines;
  while (!message.empty() && lines.size() < kMostLines) {
    std::size_t cut = message.size();
    std::size_t next = cut;
    if (message.size() > kMessageWidth) {
      const std::size_t blank = message.substr(0, kMessageWidth + 1).find_last_of(' ');
      cut = (blank == std::string_view::npos || blank == 0) ? kMessageWidth : blank;
      next = cut;
      while (next < message.size() && message[next] == ' ') ++next;
    }
    std::string line(message.substr(0, cut));
    // A line break in the message would move the text position on the screen.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    lines.push_back(std::move(line));
    message.remove_prefix(next);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// What a message covers, put back as it was when the message is dismissed: the pixels and the
// whole drawing state. The key queue is not part of it, so the key that dismisses the message
// stays read. A run that ends during the wait (the window closed) ends with the message as its
// last frame, as the user saw it, so nothing is put back then.
class CoveredScreen {
 public:
  explicit CoveredScreen(ScreenDevice& screen)
      : screen(screen),
        pixels(screen.pixels),
        state(screen.state),
        exceptionsBefore(std::uncaught_exceptions()) {}
  ~CoveredScreen() {
    if (std::uncaught_exceptions() > exceptionsBefore) return;
    screen.pixels = pixels;  // into the screen's own buffer, which stays where it is
    screen.state = state;
  }
  CoveredScreen(const CoveredScreen&) = delete;
  CoveredScreen& operator=(const CoveredScreen&) = delete;

 private:
  ScreenDevice& screen;
  std::vector<std::uint8_t> pixels;
  ScreenState state;
  int exceptionsBefore;
};

}  // namespace

void showFailure(ScreenDevice& screen, std::string_view message) {
  const CoveredScreen covered(screen);
  const std::vector<std::string> lines = messageLines(message);

  // Message lines, a blank row and the prompt, centred on the screen with a row of margin.
  const int textRows = static_cast<int>(lines.size()) + 2;
  const int firstRow = (ScreenDevice::kRows - textRows) / 2 + 1;
  const int lastRow = firstRow + textRows - 1;
  screen.resetView();
  screen.resetWindow();
  drawPanel(screen, static_cast<float>(firstRow - 1), static_cast<float>(lastRow + 1), 3, 78,
            kPanelColour);

  screen.setColor(kMessageColour);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    screen.locate(static_cast<float>(firstRow + static_cast<int>(n)), 5);
    screen.printText(lines[n], TextEnd::Stay);
  }
  screen.setColor(kPromptColour);
  screen.locate(static_cast<float>(lastRow), 5);
  screen.printText(kPrompt, TextEnd::Stay);

  screen.waitKey();
}

}  // namespace placas
