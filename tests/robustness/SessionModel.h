#pragma once
// What a random session knows without asking the program: its random numbers, the keys and their
// key-script names, the field editor and the entry fields as the keys drive them, and the limits
// that keep a session fast. The tables here are written out on their own, not taken from the
// program, since they are what the program is checked against.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/SharedRecords.h"

namespace placas {
class ScreenDevice;
}

namespace placas::testing::session {

// ------------------------------------------------------------------------------------------------
// Random numbers that are the same with every standard library: the engine's output is fixed by
// the language, the distributions of the library are not, so these are made here.

class SessionRandom {
 public:
  explicit SessionRandom(std::uint64_t seed) : engine(seed) {}

  // Uniform in [0, n): words from the largest multiple of n up are drawn again.
  std::uint64_t below(std::uint64_t n) {
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = kTop - kTop % n;
    for (;;) {
      const std::uint64_t word = engine();
      if (word < limit) return word % n;
    }
  }
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1)));
  }
  bool percent(int chance) { return below(100) < static_cast<std::uint64_t>(chance); }
  // The index of one of the weights, each as likely as its share of the sum.
  std::size_t weighted(std::initializer_list<int> weights) {
    int total = 0;
    for (const int w : weights) total += w;
    int drawn = static_cast<int>(below(static_cast<std::uint64_t>(total)));
    std::size_t index = 0;
    for (const int w : weights) {
      if (drawn < w) return index;
      drawn -= w;
      ++index;
    }
    return index - 1;
  }
  template <typename T>
  const T& pick(const std::vector<T>& choices) {
    return choices[below(choices.size())];
  }

 private:
  std::mt19937_64 engine;
};

// ------------------------------------------------------------------------------------------------
// Keys and their key-script names.

std::string byteKey(int code);

extern const std::string kEnter;
extern const std::string kEscape;

struct NamedKey {
  std::string_view key;
  std::string_view name;
};

extern const std::vector<NamedKey> kNamedKeys;

// The special keys that change nothing in a field.
extern const std::vector<std::string> kIdleKeys;

// A character key is written as the character its byte shows; control bytes without a name go
// as their glyphs, which a key script reads back as the same bytes.
std::string keyText(std::string_view key);

std::string upperCased(std::string key);

// ------------------------------------------------------------------------------------------------
// What the program should be doing: which field is open and what it holds, from the keys typed.

enum class ValueKind {
  Intensity,
  Position,
  Young,
  Poisson,
  Side,
  Thickness,
  Divisions,
  Terms,
  Name
};

// The field editor as the keys drive it: overwrite mode, the cursor in cells 1 to width.
struct FieldModel {
  int row, column, width, lowest, highest;
  ValueKind kind;
  std::string passed;
  std::string working;
  int cursor = 1;

  FieldModel(int row, int column, int width, int lowest, int highest, ValueKind kind,
             std::string text);

  // True when the key ends the edit.
  bool apply(std::string_view key);

  static std::string trimmed(std::string text);
  std::string result(bool escaped) const { return trimmed(escaped ? passed : working); }
};

struct LoadField {
  int row, column, width;
  std::string_view preset;
  float LoadTable::*target;  // nullptr: the case's intensity
  ValueKind kind;
};

extern const std::array<std::vector<LoadField>, kCaseCount> kLoadFields;

constexpr std::array<std::pair<float, float>, kCaseCount> kSteps = {
    {{0, 0}, {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 1}}};

struct PlateField {
  char letter;
  float PlateData::*value;
  int row, column, width, lowest;
  ValueKind kind;
};

extern const std::array<PlateField, 7> kPlateFields;

const PlateField* plateFieldOf(char letter);

constexpr int kFieldColour = 9;
constexpr int kCursorColour = 11;
constexpr std::string_view kPrompt = "Pulse una tecla para continuar.";

// ------------------------------------------------------------------------------------------------
// Limits that keep a session fast. Values beyond them are typed and stored all the same; only the
// commands that would spend long on them (an evaluation, a report) are not given while they hold.

constexpr std::int64_t kLargestEvaluatedSide = 41;  // grid points per side
constexpr double kLargestEvaluation = 1.5e6;        // grid points times series terms
constexpr std::int64_t kLargestReportRows = 6000;   // over all sections
// A divisions typed beyond this is kept only where the plan meant to type a large one.
constexpr std::int64_t kLargestDivisionsUnasked = 40;
// The grids change only in commands: larger ones are summed up only after each command.
constexpr std::int64_t kCheckedAtEveryWait = 10000;   // grid points
constexpr std::int64_t kKeptForComparison = 64 * 64;  // grid points copied before a command

// ------------------------------------------------------------------------------------------------

// Not derived from std::exception, so that nothing in the program can catch it on its way out.
struct SessionFailure {
  std::string what;
};

[[noreturn]] void fail(std::string what);

std::string shown(double value);

inline bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string gridName(std::size_t g);

std::int64_t pointsPerSide(float divisions);

// The counters of a loop from 1 by `step` while at most `bound`.
double termCount(float bound, float step);

struct Snapshot {
  PlateData plate;
  LoadTable loads;
  bool gridsKept = false;
  std::array<ResultGrid, 7> grids;
};

enum class Phase { CommandLoop, Editing, ReportDue, Message, Ended };
enum class CommandKind { None, LoadCase, Plate, FileName };

struct Command {
  CommandKind kind = CommandKind::None;
  int loadCase = 0;
  char letter = 0;
  const PlateField* plateField = nullptr;
  std::vector<FieldModel> fields;  // in the order they are edited
  std::size_t current = 0;
  std::vector<std::string> results;
  bool escaped = false;  // the last field ended with Esc
  Snapshot before;
};

// One key of the plan, or the end of the field being edited, which becomes Enter or Esc only
// when it is typed.
struct Planned {
  std::string key;
  bool fieldEnd = false;
  bool enter = true;
  bool large = false;  // a divisions beyond the usual limit may be accepted
};

Planned literalKey(std::string key);

// ------------------------------------------------------------------------------------------------

std::string describe(const PlateData& a, const PlateData& b);

std::string describe(const LoadTable& a, const LoadTable& b);

// True when the cell shows the character in the colour on colour 0, as printed text looks.
bool cellShows(const ScreenDevice& screen, int row, int column, unsigned char code, int colour);

bool cellsShow(const ScreenDevice& screen, int row, int column, std::string_view text, int colour);

}  // namespace placas::testing::session
