#include "robustness/RandomSession.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>

#include "core/Program.h"
#include "core/SharedRecords.h"
#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/NumberText.h"
#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"
#include "robustness/ReportCheck.h"
#include "support/ProgramRunner.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLACAS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define PLACAS_SANITIZED 1
#endif
#endif
#ifdef PLACAS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace placas::testing {

namespace fs = std::filesystem;

namespace {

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

std::string byteKey(int code) {
  return std::string(1, static_cast<char>(code));
}

const std::string kEnter(keys::kEnter);
const std::string kEscape(keys::kEscape);

struct NamedKey {
  std::string_view key;
  std::string_view name;
};

const std::vector<NamedKey> kNamedKeys = {
    {keys::kEnter, "{Enter}"},    {keys::kEscape, "{Esc}"},     {keys::kBackspace, "{Bksp}"},
    {keys::kTab, "{Tab}"},        {keys::kLeft, "{Left}"},      {keys::kRight, "{Right}"},
    {keys::kUp, "{Up}"},          {keys::kDown, "{Down}"},      {keys::kHome, "{Home}"},
    {keys::kEnd, "{End}"},        {keys::kPageUp, "{PgUp}"},    {keys::kPageDown, "{PgDn}"},
    {keys::kInsert, "{Ins}"},     {keys::kDelete, "{Del}"},     {keys::kFunction[0], "{F1}"},
    {keys::kFunction[1], "{F2}"}, {keys::kFunction[2], "{F3}"}, {keys::kFunction[3], "{F4}"},
    {keys::kFunction[4], "{F5}"}, {keys::kFunction[5], "{F6}"}, {keys::kFunction[6], "{F7}"},
    {keys::kFunction[7], "{F8}"}, {keys::kFunction[8], "{F9}"}, {keys::kFunction[9], "{F10}"},
};

// The special keys that change nothing in a field.
const std::vector<std::string> kIdleKeys = {
    std::string(keys::kUp),          std::string(keys::kDown),
    std::string(keys::kHome),        std::string(keys::kEnd),
    std::string(keys::kPageUp),      std::string(keys::kPageDown),
    std::string(keys::kInsert),      std::string(keys::kFunction[0]),
    std::string(keys::kFunction[1]), std::string(keys::kFunction[4]),
    std::string(keys::kFunction[9])};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A character key is written as the character its byte shows; control bytes without a name go
// as their glyphs, which a key script reads back as the same bytes.
std::string keyText(std::string_view key) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return std::string(named.name);
  if (key.size() != 1) return "{?}";
  const auto code = static_cast<unsigned char>(key[0]);
  if (code == '{') return "{{";
  std::string text;
  appendUtf8(text, fromCodePage437(code));
  return text;
}

std::string upperCased(std::string key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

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
             std::string text)
      : row(row),
        column(column),
        width(width),
        lowest(lowest),
        highest(highest),
        kind(kind),
        passed(std::move(text)) {
    working = (passed + std::string(static_cast<std::size_t>(width), ' '))
                  .substr(0, static_cast<std::size_t>(width));
  }

  // True when the key ends the edit.
  bool apply(std::string_view key) {
    const auto at = static_cast<std::size_t>(cursor - 1);
    if (key.size() == 2) {
      if (key[1] == keys::kRight[1] && cursor < width) ++cursor;
      if (key[1] == keys::kLeft[1] && cursor > 1) --cursor;
      if (key[1] == keys::kDelete[1]) {
        working.erase(at, 1);
        working.push_back(' ');
      }
      return false;
    }
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == 8) {
      if (cursor > 1) working[static_cast<std::size_t>(--cursor - 1)] = ' ';
    } else if ((lowest <= code && code <= highest) || code == ' ') {
      working[at] = key[0];
      if (cursor < width) ++cursor;
    }
    return code == 13 || code == 27;
  }

  static std::string trimmed(std::string text) {
    const std::size_t kept = text.find_last_not_of(' ');
    text.erase(kept == std::string::npos ? 0 : kept + 1);
    return text;
  }
  std::string result(bool escaped) const { return trimmed(escaped ? passed : working); }
};

struct LoadField {
  int row, column, width;
  std::string_view preset;
  float LoadTable::*target;  // nullptr: the case's intensity
  ValueKind kind;
};

const std::array<std::vector<LoadField>, kCaseCount> kLoadFields = {{
    {},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "3", &LoadTable::rectU, ValueKind::Position},
     {18, 6, 4, "3", &LoadTable::rectV, ValueKind::Position},
     {17, 15, 4, "1", &LoadTable::rectC, ValueKind::Position},
     {18, 15, 4, "1", &LoadTable::rectD, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "2", &LoadTable::lineU, ValueKind::Position},
     {18, 6, 4, "2", &LoadTable::lineV, ValueKind::Position},
     {18, 15, 4, "2", &LoadTable::lineC, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "2", &LoadTable::pointU, ValueKind::Position},
     {18, 6, 4, "2", &LoadTable::pointV, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity}},
    {{16, 6, 5, "3", nullptr, ValueKind::Intensity}},
}};

constexpr std::array<std::pair<float, float>, kCaseCount> kSteps = {
    {{0, 0}, {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 1}}};

struct PlateField {
  char letter;
  float PlateData::*value;
  int row, column, width, lowest;
  ValueKind kind;
};

const std::array<PlateField, 7> kPlateFields = {{
    {'E', &PlateData::young, 24, 5, 8, 45, ValueKind::Young},
    {'M', &PlateData::poisson, 24, 16, 5, 45, ValueKind::Poisson},
    {'A', &PlateData::sideA, 25, 5, 5, 46, ValueKind::Side},
    {'B', &PlateData::sideB, 25, 16, 5, 46, ValueKind::Side},
    {'H', &PlateData::thickness, 26, 5, 5, 46, ValueKind::Thickness},
    {'D', &PlateData::divisions, 27, 7, 3, 45, ValueKind::Divisions},
    {'I', &PlateData::terms, 27, 18, 3, 45, ValueKind::Terms},
}};

const PlateField* plateFieldOf(char letter) {
  for (const PlateField& field : kPlateFields)
    if (field.letter == letter) return &field;
  return nullptr;
}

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

[[noreturn]] void fail(std::string what) {
  throw SessionFailure{std::move(what)};
}

std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string gridName(std::size_t g) {
  return std::string(ResultGrids::kKeys[g]);
}

std::int64_t pointsPerSide(float divisions) {
  const std::int64_t upper = wholeNumber(divisions, -1);
  return upper < 0 ? 0 : upper + 1;
}

// The counters of a loop from 1 by `step` while at most `bound`.
double termCount(float bound, float step) {
  if (!(bound >= 1) || !(step > 0)) return 0;
  return std::floor((static_cast<double>(bound) - 1) / step) + 1;
}

struct Snapshot {
  PlateData plate;
  LoadTable loads;
  bool gridsKept = false;
  std::array<std::vector<float>, 7> grids;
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

Planned literalKey(std::string key) {
  return Planned{std::move(key)};
}

// ------------------------------------------------------------------------------------------------

std::string describe(const PlateData& a, const PlateData& b) {
  const struct {
    const char* name;
    float PlateData::*value;
  } fields[] = {{"sideA", &PlateData::sideA},         {"sideB", &PlateData::sideB},
                {"thickness", &PlateData::thickness}, {"young", &PlateData::young},
                {"poisson", &PlateData::poisson},     {"rigidity", &PlateData::rigidity},
                {"divisions", &PlateData::divisions}, {"terms", &PlateData::terms}};
  for (const auto& f : fields)
    if (!sameBits(a.*f.value, b.*f.value))
      return std::string(f.name) + " is " + shown(a.*f.value) + ", not " + shown(b.*f.value);
  if (a.fileName != b.fileName)
    return "fileName is \"" + a.fileName + "\", not \"" + b.fileName + "\"";
  return "";
}

std::string describe(const LoadTable& a, const LoadTable& b) {
  for (int k = 0; k < kCaseCount; ++k) {
    if (!sameBits(a.intensity[k], b.intensity[k]))
      return "intensity(" + std::to_string(k) + ") is " + shown(a.intensity[k]) + ", not " +
             shown(b.intensity[k]);
    if (a.caseName[k] != b.caseName[k]) return "caseName(" + std::to_string(k) + ") changed";
  }
  const struct {
    const char* name;
    float LoadTable::*value;
  } fields[] = {
      {"rectU", &LoadTable::rectU}, {"rectV", &LoadTable::rectV},   {"rectC", &LoadTable::rectC},
      {"rectD", &LoadTable::rectD}, {"lineU", &LoadTable::lineU},   {"lineV", &LoadTable::lineV},
      {"lineC", &LoadTable::lineC}, {"pointU", &LoadTable::pointU}, {"pointV", &LoadTable::pointV},
      {"stepM", &LoadTable::stepM}, {"stepN", &LoadTable::stepN}};
  for (const auto& f : fields)
    if (!sameBits(a.*f.value, b.*f.value))
      return std::string(f.name) + " is " + shown(a.*f.value) + ", not " + shown(b.*f.value);
  return "";
}

// True when the cell shows the character in the colour on colour 0, as printed text looks.
bool cellShows(const ScreenDevice& screen, int row, int column, unsigned char code, int colour) {
  const Glyph& glyph = kScreenFont[code];
  const int left = 8 * (column - 1), top = 16 * (row - 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const int expected = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0 ? colour : 0;
      if (screen.pixel(left + x, top + y) != expected) return false;
    }
  return true;
}

bool cellsShow(const ScreenDevice& screen, int row, int column, std::string_view text, int colour) {
  for (std::size_t c = 0; c < text.size(); ++c)
    if (!cellShows(screen, row, column + static_cast<int>(c), static_cast<unsigned char>(text[c]),
                   colour))
      return false;
  return true;
}

// ------------------------------------------------------------------------------------------------
// Values that people type, and the odd ones.

std::string longDigits(SessionRandom& random) {
  std::string digits;
  const int count = random.between(5, 14);
  for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + random.between(0, 9)));
  return digits;
}

std::string oddValue(SessionRandom& random) {
  static const std::vector<std::string> kOdd = {"0",   "-1",  "999",  "9/2", "1 5", " ",   "-",
                                                "",    "-0",  "..",   "1.",  ".5",  "-.5", "2.5",
                                                "1-2", "--3", "9999", "0.0", "1/0", "3 .", "  7"};
  if (random.percent(15)) return longDigits(random);
  return random.pick(kOdd);
}

std::string randomName(SessionRandom& random) {
  std::string name;
  const int length = random.between(1, 10);
  for (int i = 0; i < length; ++i) {
    if (random.percent(60))
      name.push_back(static_cast<char>('a' + random.between(0, 25)));
    else
      name.push_back(static_cast<char>(random.between(45, 122)));
  }
  return name;
}

// The value typed, and whether it is one of the rare large divisions.
std::pair<std::string, bool> valueFor(ValueKind kind, SessionRandom& random) {
  static const std::vector<std::string> kIntensities = {"1",  "2",  "3",  "1.5",
                                                        ".5", "10", "-2", "4"};
  static const std::vector<std::string> kPositions = {"0", "1", "2",  "2.5", "3",  "4.5",
                                                      "5", "9", "10", "-1",  "20", "1.25"};
  static const std::vector<std::string> kYoung = {"2000000", "1",        "210",
                                                  "3000000", "99999999", "1000"};
  static const std::vector<std::string> kPoisson = {".2", "0", ".3", ".5", "1", "-1", ".49", "-.2"};
  static const std::vector<std::string> kSides = {"9", "5", "1", ".5", "2.5", "12", "7.25", "0"};
  static const std::vector<std::string> kThickness = {".15", ".1", ".3", "1", "0", "2", ".05"};
  static const std::vector<std::string> kSmallWhole = {"0", "1", "2", "3", "4", "5", "6"};
  static const std::vector<std::string> kOddCounts = {
      "-1", "8.5", ".5", "1.5", "2.5", "9/2", " ", "-", "1 5", "8", "10", "-0", "7", "9.5"};
  static const std::vector<std::string> kLargerDivisions = {"12", "20", "30", "40"};
  static const std::vector<std::string> kLargeDivisions = {"100", "200"};
  static const std::vector<std::string> kOddTerms = {"-1", "8.5", "10", "1 5", "20",
                                                     "-0", ".5",  "15", "9/2", "30"};
  static const std::vector<std::string> kLargeTerms = {"50", "100", "999"};
  static const std::vector<std::string> kNames = {
      "",       "prueba",  "informe", "a/b", "..",     "../x",     "../../y", "sub/x",
      "sub/..", "carpeta", "./z",     ".",   "x.y",    "UPPER",    "a b",     "-",
      "_",      "123",     "@[`]^",   "sub", "carpet", "sub/../w", "::",      "12345678901"};

  const auto usual = [&](const std::vector<std::string>& values, int percent) {
    return std::pair{random.percent(percent) ? random.pick(values) : oddValue(random), false};
  };
  switch (kind) {
    case ValueKind::Intensity:
      return usual(kIntensities, 60);
    case ValueKind::Position:
      return usual(kPositions, 60);
    case ValueKind::Young:
      return usual(kYoung, 50);
    case ValueKind::Poisson:
      return usual(kPoisson, 60);
    case ValueKind::Side:
      return usual(kSides, 60);
    case ValueKind::Thickness:
      return usual(kThickness, 60);
    case ValueKind::Divisions:
      switch (random.weighted({64, 28, 7, 1})) {
        case 0:
          return {random.pick(kSmallWhole), false};
        case 1:
          return {random.pick(kOddCounts), false};
        case 2:
          return {random.pick(kLargerDivisions), false};
        default:
          // The largest grid a field can ask for is very rare, the rest merely rare.
          return {random.percent(8) ? std::string("999") : random.pick(kLargeDivisions), true};
      }
    case ValueKind::Terms:
      switch (random.weighted({60, 32, 8})) {
        case 0:
          return {random.pick(kSmallWhole), false};
        case 1:
          return {random.pick(kOddTerms), false};
        default:
          return {random.pick(kLargeTerms), false};
      }
    case ValueKind::Name:
      return {random.percent(70) ? random.pick(kNames) : randomName(random), false};
  }
  return {"", false};
}

// A key typed among others at the command loop: anything but Esc, which would end the session.
std::string strayCommandKey(SessionRandom& random) {
  static const std::vector<std::string> kSpecial = [] {
    std::vector<std::string> all;
    for (const NamedKey& named : kNamedKeys)
      if (named.key.size() == 2) all.emplace_back(named.key);
    return all;
  }();
  switch (random.weighted({20, 12, 20, 15, 10, 5, 4, 4, 3, 2})) {
    case 0:
      return byteKey(random.between('a', 'z'));
    case 1:
      return byteKey(random.between('0', '9'));
    case 2:
      return random.pick(kSpecial);
    case 3:
      return byteKey(random.between(32, 126));
    case 4:
      return byteKey(random.between(128, 255));
    case 5: {
      int code = random.between(1, 29);
      if (code == 13 || code == 27) code = 28;
      return byteKey(code);
    }
    case 6:
      return kEnter;
    case 7:
      return std::string(keys::kBackspace);
    case 8:
      return std::string(keys::kTab);
    default:
      return byteKey(127);
  }
}

// A key typed in a field among the edits: never Enter or Esc, which the plan places itself.
std::string strayFieldKey(SessionRandom& random) {
  switch (random.weighted({30, 5, 6, 4, 6, 7, 7, 6, 7, 6, 8, 5, 5, 2})) {
    case 0:
      return byteKey(random.between('0', '9'));
    case 1:
      return "-";
    case 2:
      return ".";
    case 3:
      return "/";
    case 4:
      return " ";
    case 5:
      return std::string(keys::kLeft);
    case 6:
      return std::string(keys::kRight);
    case 7:
      return std::string(keys::kDelete);
    case 8:
      return std::string(keys::kBackspace);
    case 9:
      return random.pick(kIdleKeys);
    case 10:
      return byteKey(random.between(32, 126));
    case 11:
      return byteKey(random.between(128, 255));
    case 12:
      return byteKey(random.between('a', 'z'));
    default: {
      int code = random.between(1, 31);
      if (code == 13 || code == 27) code = 9;
      return byteKey(code);
    }
  }
}

// ------------------------------------------------------------------------------------------------
// The presenter that types the session's keys one at a time and checks the program at every wait.

class SessionPresenter final : public Presenter {
 public:
  SessionPresenter(SharedRecords& records, SessionOutcome& outcome, SessionWatch* watch,
                   SessionRandom* random, std::size_t keyBudget, std::deque<Planned> plan)
      : records(records),
        outcome(outcome),
        watch(watch),
        random(random),
        keyBudget(keyBudget),
        keyLimit(keyBudget + 200),
        plan(std::move(plan)) {}

  void present(const ScreenDevice&) override {}

  void pumpEvents(ScreenDevice& screen, bool wait) override {
    if (!wait || screen.pendingKeys() > 0) return;
    checkAtWait(screen);
    typeNext(screen);
  }

  // The program has returned from its command loop.
  void programReturned() const {
    if (phase != Phase::Ended)
      fail("the program ended although no Esc reached its command loop (" + where() + ")");
  }

 private:
  // ------------------------------------------------------------------ the checks at every wait

  void checkAtWait(const ScreenDevice& screen) {
    if (phase == Phase::Ended) fail("the program waits for a key after Esc in the command loop");
    if (phase == Phase::ReportDue) settleReport(screen);

    const std::int64_t side = checkExtents();
    const bool afterCommand = phase == Phase::CommandLoop && command.kind != CommandKind::None;
    if (side * side <= kCheckedAtEveryWait || afterCommand) checkTotals();

    switch (phase) {
      case Phase::Editing:
        checkFieldOnScreen(screen);
        break;
      case Phase::Message:
        if (!promptShown(screen)) fail("no message waits for its key after a refused report");
        break;
      case Phase::CommandLoop:
        if (afterCommand) verifyCommand();
        checkLoadSum();
        if (!sameBits(records.activeCase, expectedActiveCase))
          fail("activeCase is " + shown(records.activeCase) + " after the command key, not " +
               shown(expectedActiveCase));
        break;
      default:
        break;
    }
  }

  // Every grid has (n + 1)^2 points of 7 layers, n being divisions rounded to nearest; a
  // negative n gives no point at all. Returns the points per side.
  std::int64_t checkExtents() const {
    const std::int64_t side = pointsPerSide(records.plate.divisions);
    const auto grids = records.grids.inOrder();
    for (std::size_t g = 0; g < grids.size(); ++g) {
      const ResultGrid& grid = *grids[g];
      if (grid.points != side ||
          grid.values.size() != static_cast<std::size_t>(side * side * kCaseCount))
        fail("grid " + gridName(g) + " has " + std::to_string(grid.points) + " points per side (" +
             std::to_string(grid.values.size()) + " values) but divisions " +
             shown(records.plate.divisions) + " make " + std::to_string(side) + " (" + where() +
             ")");
    }
    return side;
  }

  // Layer 0 is the sum of layers 1 to 6 in case order, rounded to single after each addition.
  void checkTotals() const {
    const auto grids = records.grids.inOrder();
    for (std::size_t g = 0; g < grids.size(); ++g) {
      const ResultGrid& grid = *grids[g];
      const std::size_t count = grid.values.size() / kCaseCount;
      for (std::size_t p = 0; p < count; ++p) {
        const float* layer = &grid.values[p * kCaseCount];
        float sum = 0;
        for (int k = 1; k < kCaseCount; ++k) sum = sum + layer[k];
        if (!sameBits(sum, layer[0]) && !(std::isnan(sum) && std::isnan(layer[0]))) {
          const auto points = static_cast<std::size_t>(grid.points);
          fail("grid " + gridName(g) + " at (" + std::to_string(p / points) + ", " +
               std::to_string(p % points) + "): the Total is " + shown(layer[0]) +
               " but its cases add up to " + shown(sum) + " (" + where() + ")");
        }
      }
    }
  }

  void checkLoadSum() const {
    const auto& q = records.loads.intensity;
    float sum = 0;
    for (int k = 1; k < kCaseCount; ++k) sum = q[k] + sum;
    if (!sameBits(sum, q[0]))
      fail("intensity(0) is " + shown(q[0]) + " but intensities 1 to 6 add up to " + shown(sum));
  }

  void checkAllZero() const {
    const auto grids = records.grids.inOrder();
    for (std::size_t g = 0; g < grids.size(); ++g)
      for (const float value : grids[g]->values)
        if (!sameBits(value, 0.0f))
          fail("grid " + gridName(g) + " keeps " + shown(value) + " after the reset");
  }

  // The field being edited shows its text in the field colour, the cursor cell in the cursor
  // colour: so the program is where the keys say it is.
  void checkFieldOnScreen(const ScreenDevice& screen) const {
    const FieldModel& field = command.fields[command.current];
    for (int cell = 1; cell <= field.width; ++cell) {
      auto code = static_cast<unsigned char>(field.working[static_cast<std::size_t>(cell - 1)]);
      int colour = kFieldColour;
      if (cell == field.cursor) {
        if (code == ' ') code = '_';
        colour = kCursorColour;
      }
      if (!cellShows(screen, field.row, field.column + cell - 1, code, colour))
        fail("the field at row " + std::to_string(field.row) + ", column " +
             std::to_string(field.column) + " does not show \"" + field.working +
             "\" with the cursor in cell " + std::to_string(field.cursor) + " (" + where() + ")");
    }
  }

  static bool promptShown(const ScreenDevice& screen) {
    for (int row = 1; row <= ScreenDevice::kRows; ++row)
      if (cellsShow(screen, row, 5, kPrompt, 14)) return true;
    return false;
  }

  // After G and Enter: the report is there and reads back as the records, or the file system
  // refused the name and a message says so.
  void settleReport(const ScreenDevice& screen) {
    const fs::path target = command.results.back() + ".txt";
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(target, error))) {
      std::ifstream in(target, std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const std::string difference = reportDifference(text, records);
      if (!difference.empty()) fail(target.string() + ": " + difference);
      ++outcome.reportsChecked;
      phase = Phase::CommandLoop;
    } else if (promptShown(screen)) {
      ++outcome.reportsRefused;
      phase = Phase::Message;
    } else {
      fail("G and Enter wrote no " + target.string() + " and showed no message");
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.path().filename().string().find(".tmp-") != std::string::npos)
        fail("a report left " + entry.path().string() + " behind");
  }

  void verifyCommand() {
    const Snapshot& before = command.before;
    PlateData plate = before.plate;
    LoadTable loads = before.loads;
    bool reset = false;
    int changedLayer = -1;  // the one case layer the command may change; 0 for none

    switch (command.kind) {
      case CommandKind::LoadCase: {
        const int k = command.loadCase;
        for (std::size_t n = 0; n < kLoadFields[k].size(); ++n) {
          const LoadField& field = kLoadFields[k][n];
          float& target = field.target != nullptr ? loads.*field.target : loads.intensity[k];
          target = textToNumber(command.results[n]);
        }
        if (k >= 1) std::tie(loads.stepM, loads.stepN) = kSteps[k];
        loads.intensity[0] = 0;
        for (int c = 1; c < kCaseCount; ++c)
          loads.intensity[0] = loads.intensity[c] + loads.intensity[0];
        changedLayer = k;
        ++outcome.evaluations;
        break;
      }
      case CommandKind::Plate:
        if (command.plateField != nullptr)
          plate.*command.plateField->value = textToNumber(command.results.front());
        reset = command.plateField == nullptr || !command.escaped;
        if (reset) {
          computeRigidity(plate);
          loads.intensity.fill(0);
        }
        break;
      case CommandKind::FileName:
        plate.fileName = command.results.front();
        break;
      case CommandKind::None:
        break;
    }

    const std::string what = " after " + commandName();
    if (const std::string d = describe(records.plate, plate); !d.empty()) fail(d + what);
    if (const std::string d = describe(records.loads, loads); !d.empty()) fail(d + what);
    if (reset) {
      checkAllZero();
    } else if (before.gridsKept) {
      const auto grids = records.grids.inOrder();
      for (std::size_t g = 0; g < grids.size(); ++g) {
        const std::vector<float>& now = grids[g]->values;
        const std::vector<float>& was = before.grids[g];
        for (std::size_t at = 0; at < now.size(); ++at) {
          const int layer = static_cast<int>(at % kCaseCount);
          if (layer == 0 || layer == changedLayer) continue;
          if (!sameBits(now[at], was[at]))
            fail("layer " + std::to_string(layer) + " of grid " + gridName(g) + " changed" + what);
        }
      }
    }
    command = Command{};
  }

  // ------------------------------------------------------------------ typing

  void typeNext(ScreenDevice& screen) {
    if (outcome.keys.size() >= keyLimit)
      fail("the program does not come back to its command loop to end (" + where() + ")");
    if (plan.empty() && random != nullptr && outcome.keys.size() < keyBudget) planNext();
    Planned next = plan.empty() ? literalKey(kEscape) : std::move(plan.front());
    if (!plan.empty()) plan.pop_front();
    const std::string key = next.fieldEnd ? fieldEnd(next) : next.key;

    if (phase == Phase::Editing && key == kEnter && command.kind == CommandKind::FileName) {
      const std::string name = command.fields.front().result(false);
      // The folder of the session is the only place a report may go.
      if (name.starts_with('/')) fail("the keys would write a report to " + name + ".txt");
      std::error_code error;
      if (fs::is_regular_file(fs::symlink_status(name + ".txt", error)))
        fs::remove(name + ".txt", error);
    }
    advanceModel(key);
    outcome.keys.push_back(key);
    if (watch != nullptr) watch->typed(keyText(key));
    screen.typeKey(key);
  }

  // Enter or Esc for the end of a field; Esc where Enter would write outside the session's
  // folder or start something too long for a quick session.
  std::string fieldEnd(const Planned& planned) const {
    if (phase != Phase::Editing)
      fail("the plan ends a field, but no field is open (" + where() + ")");
    if (!planned.enter) return kEscape;
    const FieldModel& field = command.fields[command.current];
    if (command.kind == CommandKind::FileName) {
      if (field.result(false).starts_with('/') || reportRows() > kLargestReportRows) return kEscape;
    } else if (field.kind == ValueKind::Divisions && !planned.large) {
      if (wholeNumber(textToNumber(field.result(false)), 0) > kLargestDivisionsUnasked)
        return kEscape;
    }
    return kEnter;
  }

  void advanceModel(const std::string& key) {
    switch (phase) {
      case Phase::CommandLoop:
        startCommand(upperCased(key));
        break;
      case Phase::Editing: {
        FieldModel& field = command.fields[command.current];
        if (!field.apply(key)) break;
        command.escaped = key == kEscape;
        command.results.push_back(field.result(command.escaped));
        if (++command.current < command.fields.size()) break;
        phase = command.kind == CommandKind::FileName && !command.escaped ? Phase::ReportDue
                                                                          : Phase::CommandLoop;
        break;
      }
      case Phase::Message:
        phase = Phase::CommandLoop;
        break;
      case Phase::ReportDue:
      case Phase::Ended:
        fail("a key typed while the program should not read one (" + where() + ")");
    }
  }

  void startCommand(const std::string& commandKey) {
    const auto code = static_cast<unsigned char>(commandKey[0]);
    expectedActiveCase = code >= '0' && code <= '9' ? static_cast<float>(code - '0') : 0.0f;
    if (code == 27) {
      phase = Phase::Ended;
      return;
    }
    Command next;
    if (code == 'G') {
      next.kind = CommandKind::FileName;
      next.fields.emplace_back(5, 12, 8, 45, 122, ValueKind::Name, records.plate.fileName);
    } else if (code >= '0' && code <= '6') {
      next.kind = CommandKind::LoadCase;
      next.loadCase = code - '0';
      for (const LoadField& f : kLoadFields[next.loadCase])
        next.fields.emplace_back(f.row, f.column, f.width, 45, 57, f.kind, std::string(f.preset));
    } else if (code >= 'A' && code <= 'Z') {
      next.kind = CommandKind::Plate;
      next.letter = static_cast<char>(code);
      next.plateField = plateFieldOf(next.letter);
      if (const PlateField* f = next.plateField)
        next.fields.emplace_back(f->row, f->column, f->width, f->lowest, 57, f->kind,
                                 numberToText(records.plate.*f->value));
    } else {
      return;
    }
    next.before.plate = records.plate;
    next.before.loads = records.loads;
    const std::int64_t side = records.grids.Mx.points;
    if (side * side <= kKeptForComparison) {
      next.before.gridsKept = true;
      const auto grids = records.grids.inOrder();
      for (std::size_t g = 0; g < grids.size(); ++g) next.before.grids[g] = grids[g]->values;
    }
    command = std::move(next);
    phase = command.fields.empty() ? Phase::CommandLoop : Phase::Editing;
  }

  // ------------------------------------------------------------------ planning

  std::int64_t reportRows() const {
    const float d = records.plate.divisions;
    const std::int64_t perSide = d >= 0 ? static_cast<std::int64_t>(std::floor(d)) + 1 : 0;
    std::int64_t sections = 0;
    for (const float q : records.loads.intensity) sections += q != 0 ? 1 : 0;
    return perSide * perSide * sections;
  }

  double evaluationCost(int k) const {
    const float stepM = k >= 1 ? kSteps[k].first : records.loads.stepM;
    const float stepN = k >= 1 ? kSteps[k].second : records.loads.stepN;
    const double side = static_cast<double>(pointsPerSide(records.plate.divisions));
    return side * side * termCount(records.plate.terms, stepM) *
           termCount(records.plate.terms, stepN);
  }

  bool evaluationTooLong(int k) const {
    return pointsPerSide(records.plate.divisions) > kLargestEvaluatedSide ||
           evaluationCost(k) > kLargestEvaluation;
  }

  void planNext() {
    switch (phase) {
      case Phase::CommandLoop:
        planCommand();
        break;
      case Phase::Editing:
        planFieldEdit(command.fields[command.current]);
        break;
      case Phase::Message:
        plan.push_back(literalKey(random->percent(40)   ? kEnter
                                  : random->percent(30) ? kEscape
                                                        : strayCommandKey(*random)));
        break;
      default:
        break;
    }
  }

  void planCommand() {
    SessionRandom& r = *random;
    if (pointsPerSide(records.plate.divisions) > kLargestEvaluatedSide) return planSmaller();
    const auto letterCase = [&](char upper) {
      return byteKey(r.percent(30) ? upper - 'A' + 'a' : upper);
    };
    switch (r.weighted({34, 25, 4, 6, 12})) {
      case 0: {
        static const std::vector<char> kDigits = {'1', '1', '1', '2', '2', '2', '3', '3',
                                                  '3', '4', '4', '4', '5', '5', '5', '6',
                                                  '6', '6', '0', '0', '7', '8', '9'};
        const char digit = r.pick(kDigits);
        if (digit <= '6' && evaluationTooLong(digit - '0')) return planSmaller();
        plan.push_back(literalKey(byteKey(digit)));
        break;
      }
      case 1: {
        static const std::vector<char> kLetters = {'E', 'E', 'M', 'M', 'A', 'A', 'B', 'B', 'H', 'H',
                                                   'D', 'D', 'D', 'D', 'D', 'I', 'I', 'I', 'I'};
        plan.push_back(literalKey(letterCase(r.pick(kLetters))));
        break;
      }
      case 2: {
        static const std::vector<char> kOthers = {'C', 'F', 'J', 'K', 'L', 'N', 'O', 'P', 'Q',
                                                  'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};
        plan.push_back(literalKey(letterCase(r.pick(kOthers))));
        break;
      }
      case 3:
        if (reportRows() > kLargestReportRows) return planSmaller();
        plan.push_back(literalKey(letterCase('G')));
        break;
      default: {
        std::string key = strayCommandKey(r);
        const std::string upper = upperCased(key);
        if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '6' &&
            evaluationTooLong(upper[0] - '0'))
          key = "7";
        if (upper == "G" && reportRows() > kLargestReportRows) key = "8";
        plan.push_back(literalKey(key));
        break;
      }
    }
  }

  // Brings the grid or the series back to a size that evaluates quickly.
  void planSmaller() {
    SessionRandom& r = *random;
    const bool terms =
        pointsPerSide(records.plate.divisions) <= kLargestEvaluatedSide && records.plate.terms > 20;
    plan.push_back(literalKey(terms ? "I" : "D"));
    for (int i = 0; i < 3; ++i) plan.push_back(literalKey(std::string(keys::kDelete)));
    plan.push_back(literalKey(byteKey(r.between('1', '6'))));
    plan.push_back(Planned{"", true, true, false});
  }

  // Keys that type `value` from the cursor on, with now and then a key that changes nothing.
  void planTyping(const std::string& value) {
    for (const char c : value) {
      if (random->percent(6)) plan.push_back(literalKey(random->pick(kIdleKeys)));
      plan.push_back(literalKey(std::string(1, c)));
    }
  }

  void planFieldEdit(const FieldModel& field) {
    SessionRandom& r = *random;
    const auto [value, large] = valueFor(field.kind, r);
    bool mayBeLarge = false;
    switch (r.weighted({12, 6, 40, 18, 8, 16})) {
      case 0:  // Enter at once: the text as it stands
        break;
      case 1:  // Esc at once
        plan.push_back(Planned{"", true, false, false});
        return;
      case 2:  // clear the field, then type
        for (int i = 0; i < field.width; ++i)
          plan.push_back(literalKey(std::string(keys::kDelete)));
        planTyping(value);
        mayBeLarge = large;
        break;
      case 3:  // type over what is there
        planTyping(value);
        break;
      case 4: {  // move along first
        const int moves = r.between(1, field.width);
        for (int i = 0; i < moves; ++i) plan.push_back(literalKey(std::string(keys::kRight)));
        if (r.percent(30)) plan.push_back(literalKey(std::string(keys::kLeft)));
        planTyping(value);
        break;
      }
      default: {  // a jumble of edits
        const int count = r.between(1, 10);
        for (int i = 0; i < count; ++i) plan.push_back(literalKey(strayFieldKey(r)));
        break;
      }
    }
    plan.push_back(Planned{"", true, !r.percent(15), mayBeLarge});
  }

  // ------------------------------------------------------------------ reporting

  std::string commandName() const {
    switch (command.kind) {
      case CommandKind::LoadCase:
        return "load case entry " + std::to_string(command.loadCase);
      case CommandKind::Plate:
        return std::string("plate entry ") + command.letter + (command.escaped ? " with Esc" : "");
      case CommandKind::FileName:
        return "the file name edit";
      case CommandKind::None:
        break;
    }
    return "no command";
  }

  std::string where() const {
    static const char* kPhases[] = {"at the command loop", "editing a field",
                                    "after a report was asked for", "at a message",
                                    "after the last Esc"};
    return std::string(kPhases[static_cast<int>(phase)]) + ", key " +
           std::to_string(outcome.keys.size());
  }

  SharedRecords& records;
  SessionOutcome& outcome;
  SessionWatch* watch;
  SessionRandom* random;
  std::size_t keyBudget;
  std::size_t keyLimit;
  std::deque<Planned> plan;

  Phase phase = Phase::CommandLoop;
  Command command;
  float expectedActiveCase = 0;
};

// The current folder for as long as the object lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : home(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    fs::current_path(home, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path home;
};

SessionOutcome runSession(std::uint64_t seed, SessionRandom* random, std::size_t keyBudget,
                          std::deque<Planned> plan, SessionWatch* watch) {
  SessionOutcome outcome;
  outcome.seed = seed;
  ScratchFolder scratch;
  // Two levels down, so that names climbing out with "../" still land in the scratch folder.
  const fs::path folder = scratch.path() / "a" / "b";
  fs::create_directories(folder / "sub");
  fs::create_directories(folder / "carpeta.txt");
  WorkingFolder inside(folder);

  ScreenDevice screen;
  SharedRecords records;
  SessionPresenter presenter(records, outcome, watch, random, keyBudget, std::move(plan));
  screen.attach(&presenter);
  if (watch != nullptr) watch->begin(seed);
  try {
    runProgram(screen, records);
    presenter.programReturned();
  } catch (const SessionFailure& failure) {
    outcome.failure = failure.what;
  } catch (const std::exception& thrown) {
    outcome.failure = std::string("the program threw: ") + thrown.what();
  }
  if (watch != nullptr) watch->end();
  screen.attach(nullptr);
  return outcome;
}

// ------------------------------------------------------------------------------------------------
// The crash note. A signal handler or a sanitizer's last call can reach nothing but a global.

std::atomic<const SessionWatch*> watchedSession{nullptr};
std::atomic<bool> notePrinted{false};

void printWatchedNote() {
  if (const SessionWatch* watch = watchedSession.load()) watch->printNote();
}

#ifndef PLACAS_SANITIZED
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> previousActions{};

extern "C" void onFatalSignal(int signal) {
  printWatchedNote();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}
#endif

}  // namespace

SessionOutcome runRandomSession(std::uint64_t seed, SessionWatch* watch) {
  SessionRandom random(seed);
  const auto keyBudget = static_cast<std::size_t>(random.between(100, 400));
  return runSession(seed, &random, keyBudget, {}, watch);
}

SessionOutcome replaySession(const std::vector<std::string>& keys, SessionWatch* watch) {
  std::deque<Planned> plan;
  for (const std::string& key : keys) plan.push_back(literalKey(key));
  return runSession(0, nullptr, keys.size(), std::move(plan), watch);
}

std::string keyScriptOf(const std::vector<std::string>& keys) {
  std::string script;
  for (const std::string& key : keys) script += keyText(key);
  return script;
}

std::string describeFailure(const SessionOutcome& outcome) {
  std::ostringstream text;
  text << "random session with seed " << outcome.seed << " failed after " << outcome.keys.size()
       << " keys: " << outcome.failure << "\nkeys: " << keyScriptOf(outcome.keys)
       << "\nto run it again: PLACAS_RANDOM_SEED=" << outcome.seed
       << " PLACAS_RANDOM_SESSIONS=1 placas_tests --gtest_filter='RandomSessionTest.*'"
       << "\nor the program itself, from a folder a/b that holds the folders sub and "
          "carpeta.txt: placas --headless --keys <a file with the keys above>";
  return text.str();
}

SessionWatch::SessionWatch(std::chrono::seconds limit) : limit(limit) {
  notePrinted = false;
  watchedSession = this;
#ifdef PLACAS_SANITIZED
  __sanitizer_set_death_callback(&printWatchedNote);
#else
  for (std::size_t s = 0; s < kFatalSignals.size(); ++s) {
    struct sigaction action {};
    action.sa_handler = &onFatalSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[s], &action, &previousActions[s]);
  }
#endif
  watcher = std::thread([this] { watch(); });
}

SessionWatch::~SessionWatch() {
  {
    const std::lock_guard lock(guard);
    stopping = true;
  }
  wake.notify_all();
  watcher.join();
#ifdef PLACAS_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#else
  for (std::size_t s = 0; s < kFatalSignals.size(); ++s)
    ::sigaction(kFatalSignals[s], &previousActions[s], nullptr);
#endif
  watchedSession = nullptr;
}

void SessionWatch::begin(std::uint64_t seed) {
  {
    const std::lock_guard lock(guard);
    running = true;
    deadline = std::chrono::steady_clock::now() + limit;
    note = "\nrandom session with seed " + std::to_string(seed) +
           " did not finish; its keys so far:\n";
  }
  wake.notify_all();
}

void SessionWatch::typed(std::string_view key) {
  const std::lock_guard lock(guard);
  note += key;
}

void SessionWatch::end() {
  const std::lock_guard lock(guard);
  running = false;
}

void SessionWatch::printNote() const {
  if (notePrinted.exchange(true)) return;
  // The process is dying, perhaps in the middle of typed(): the note is written as it stands,
  // without allocating.
  const std::string_view text = note;
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
}

void SessionWatch::watch() {
  std::unique_lock lock(guard);
  while (!stopping) {
    if (!running) {
      wake.wait(lock);
      continue;
    }
    const auto until = deadline;
    if (wake.wait_until(lock, until) == std::cv_status::timeout && running && !stopping &&
        deadline == until) {
      note += "\n(it ran for more than " + std::to_string(limit.count()) + " s)";
      lock.unlock();
      printNote();
      std::abort();
    }
  }
}

}  // namespace placas::testing
