// How a random session chooses its keys: the values people type and the stray keys among them,
// then the presenter's typing (which keeps its model in step) and its planning.

#include "robustness/SessionPresenter.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/NumberText.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas::testing::session {

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------------------------------------
// Values that people type, and the odd ones.

std::string longDigits(SessionRandom& random) {
  std::string digits;
  const int count = random.between(5, 14);
  for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + random.between(0, 9)));
  return digits;
}

// Gives a run of digits in 15 of 100 calls, otherwise an entry of the table. For a kind that takes
// its usual values 60% of the time, long runs of digits are thus 6% of all its values (0.40 x
// 0.15).
std::string oddValue(SessionRandom& random) {
  // Entries are picked by index, so adding, removing or reordering them, here or in the tables
  // below, changes the keys that a given seed brings.
  static const std::vector<std::string> kOdd = {"0",   "-1",  "999",  "9/2", "1 5", " ",   "-",
                                                "",    "-0",  "..",   "1.",  ".5",  "-.5", "2.5",
                                                "1-2", "--3", "9999", "0.0", "1/0", "3 .", "  7"};
  if (random.percent(15)) return longDigits(random);
  return random.pick(kOdd);
}

// The wider range, 45 to 122, is the one startCommand opens the name field with. It includes '/',
// so a name can start with one; fieldEnd then leaves the field with Esc. Lengths of 9 and 10 go
// past the field's 8 cells.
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
  // None of these goes beyond kLargestDivisionsUnasked (40), so fieldEnd accepts them without the
  // large flag.
  static const std::vector<std::string> kLargerDivisions = {"12", "20", "30", "40"};
  static const std::vector<std::string> kLargeDivisions = {"100", "200"};
  static const std::vector<std::string> kOddTerms = {"-1", "8.5", "10", "1 5", "20",
                                                     "-0", ".5",  "15", "9/2", "30"};
  static const std::vector<std::string> kLargeTerms = {"50", "100", "999"};
  // The program runs two folders deep in the session's folder, so "../../y" still lands inside it.
  // An entry that climbs one level more would write outside.
  static const std::vector<std::string> kNames = {
      "",       "prueba",  "informe", "a/b", "..",     "../x",     "../../y", "sub/x",
      "sub/..", "carpeta", "./z",     ".",   "x.y",    "UPPER",    "a b",     "-",
      "_",      "123",     "@[`]^",   "sub", "carpet", "sub/../w", "::",      "12345678901"};

  // The percentage is the chance of a usual value; the rest are odd ones. The flag is false
  // because only divisions are ever marked as large.
  const auto usual = [&](const std::vector<std::string>& values, int percent) {
    return std::pair{random.percent(percent) ? random.pick(values) : oddValue(random), false};
  };
  switch (kind) {
    // clang-format off
    case ValueKind::Intensity: return usual(kIntensities, 60);
    case ValueKind::Position:  return usual(kPositions, 60);
    case ValueKind::Young:     return usual(kYoung, 50);
    case ValueKind::Poisson:   return usual(kPoisson, 60);
    case ValueKind::Side:      return usual(kSides, 60);
    case ValueKind::Thickness: return usual(kThickness, 60);
    // clang-format on
    case ValueKind::Divisions:
      // The weights add up to 100, so 1 value in 100 is a large one. Of those 8% are "999", which
      // makes it 8 in 10,000 draws of a divisions value.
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
          // No flag is needed for many terms: fieldEnd limits only divisions, and
          // evaluationTooLong keeps the costly evaluations from being started.
          return {random.pick(kLargeTerms), false};
      }
    case ValueKind::Name:
      return {random.percent(70) ? random.pick(kNames) : randomName(random), false};
  }
  return {"", false};
}

// A key typed among others at the command loop: anything but Esc, which would end the session.
std::string strayCommandKey(SessionRandom& random) {
  // Filled at the first call, not at start-up: kNamedKeys is defined in another source file, and
  // the order in which files initialise their globals is not fixed.
  static const std::vector<std::string> kSpecial = [] {
    std::vector<std::string> all;
    for (const NamedKey& named : kNamedKeys)
      if (named.key.size() == 2) all.emplace_back(named.key);
    return all;
  }();
  // The weights add up to 95, not 100, so each is a share of 95: a lower-case letter comes in
  // about 21% of the draws.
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
      // 13 and 27 are Enter and Esc. They are replaced, not drawn again, so 28 comes three times
      // as often as any other code here.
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
  // These weights add up to 104; a digit is drawn in about 29% of the calls.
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
      // Either code would end the edit in the middle of the jumble, while the rest of the plan
      // still counts on an open field.
      if (code == 13 || code == 27) code = 9;
      return byteKey(code);
    }
  }
}

}  // namespace

// ------------------------------------------------------------------ typing

void SessionPresenter::typeNext(ScreenDevice& screen) {
  // Past keyBudget nothing new is planned: what is left of the plan is typed, then Esc again and
  // again. Reaching keyLimit means that those Escs did not end the program, and the session fails
  // instead of running for ever.
  if (outcome.keys.size() >= keyLimit)
    fail("the program does not come back to its command loop to end (" + where() + ")");
  // A plan is made from the phase and the records as they stand, so the next one waits until the
  // last is typed out. Without random numbers only the keys already in the plan are typed, then
  // Esc.
  if (plan.empty() && random != nullptr && outcome.keys.size() < keyBudget) planNext();
  Planned next = plan.empty() ? literalKey(kEscape) : std::move(plan.front());
  if (!plan.empty()) plan.pop_front();
  // Decided now because it depends on what the edits left in the field. The key recorded below is
  // the Enter or Esc really typed, so a replay need not decide again.
  const std::string key = next.fieldEnd ? fieldEnd(next) : next.key;

  // This has to come before advanceModel, which moves the phase on from Editing.
  if (phase == Phase::Editing && key == kEnter && command.kind == CommandKind::FileName) {
    const std::string name = command.fields.front().result(false);
    outcome.reportNames.push_back(name);
    // The folder of the session is the only place a report may go.
    if (name.starts_with('/')) fail("the keys would write a report to " + name + ".txt");
    // An earlier report of the same name goes, so that one found later was written by this
    // command. Folders and symbolic links are left alone: the name "carpeta" meets the folder
    // "carpeta.txt", which stays in the way. Errors go to the code and do not throw.
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(name + ".txt", error)))
      fs::remove(name + ".txt", error);
  }
  // The model, the record and the watch all have the key before the program gets it. If the
  // program dies on this key, the note already includes it, and the snapshot in startCommand is
  // taken while the records are still untouched.
  advanceModel(key);
  outcome.keys.push_back(key);
  if (watch != nullptr) watch->typed(keyText(key));
  screen.typeKey(key);
}

// Turns a planned Enter into Esc where accepting the field would be too costly or would write to
// an absolute path. If a jumble of edits leaves "100" in the divisions field, 100 is more than 40
// and the edit is dropped, unless the plan meant a large value.
std::string SessionPresenter::fieldEnd(const Planned& planned) const {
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

// Follows one key through the phases. It never enters Message and never leaves ReportDue; those
// changes are made elsewhere, and a key that arrives while a report is due fails the session.
void SessionPresenter::advanceModel(const std::string& key) {
  switch (phase) {
    case Phase::CommandLoop:
      startCommand(upperCased(key));
      break;
    case Phase::Editing: {
      FieldModel& field = command.fields[command.current];
      if (!field.apply(key)) break;
      // Set again for each field, so after the command it tells only how the last one ended. Esc
      // in an earlier field gives back that field's passed text and the next field still opens.
      command.escaped = key == kEscape;
      command.results.push_back(field.result(command.escaped));
      // After the last field `current` is one past the end, so the phase must leave Editing before
      // anything indexes the fields again.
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

void SessionPresenter::startCommand(const std::string& commandKey) {
  const auto code = static_cast<unsigned char>(commandKey[0]);
  // 7, 8 and 9 set the active case too, though they open no command; any other key sets it back to
  // 0.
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
    // A letter without a field still becomes the current command, with its snapshot but no fields,
    // and the phase stays at the command loop.
    next.plateField = plateFieldOf(next.letter);
    if (const PlateField* f = next.plateField)
      next.fields.emplace_back(f->row, f->column, f->width, f->lowest, 57, f->kind,
                               numberToText(records.plate.*f->value));
  } else {
    return;
  }
  next.before.plate = records.plate;
  next.before.loads = records.loads;
  // Up to 64 points per side the grids are copied; beyond that gridsKept stays false and the
  // copies in the snapshot stay empty of results.
  const std::int64_t side = records.grids.Mx.points;
  if (side * side <= kKeptForComparison) {
    next.before.gridsKept = true;
    const auto grids = records.grids.inOrder();
    for (std::size_t g = 0; g < grids.size(); ++g) next.before.grids[g] = *grids[g];
  }
  command = std::move(next);
  phase = command.fields.empty() ? Phase::CommandLoop : Phase::Editing;
}

// ------------------------------------------------------------------ planning

std::int64_t SessionPresenter::reportRows() const {
  // Divisions of 40 make 41 x 41 = 1681 rows a section: three sections with a load give 5043 rows
  // and pass the limit of 6000, four give 6724 and do not. Negative or NaN divisions count as no
  // rows.
  const float d = records.plate.divisions;
  const std::int64_t perSide = d >= 0 ? static_cast<std::int64_t>(std::floor(d)) + 1 : 0;
  std::int64_t sections = 0;
  for (const float q : records.loads.intensity) sections += q != 0 ? 1 : 0;
  return perSide * perSide * sections;
}

// Estimates grid points times series terms. Cases 1 to 6 have fixed steps, case 0 takes those in
// the records. With 10 terms, case 1 steps by 2 through 1, 3, 5, 7, 9, so it costs 5 x 5 = 25 for
// each point. The product is a double so that huge sizes cannot overflow it.
double SessionPresenter::evaluationCost(int k) const {
  const float stepM = k >= 1 ? kSteps[k].first : records.loads.stepM;
  const float stepN = k >= 1 ? kSteps[k].second : records.loads.stepN;
  const double side = static_cast<double>(pointsPerSide(records.plate.divisions));
  return side * side * termCount(records.plate.terms, stepM) *
         termCount(records.plate.terms, stepN);
}

// Both limits matter: 41 points per side pass the first, but with 30 terms in steps of 1 they cost
// 1681 x 900 = 1,512,900, just over the second.
bool SessionPresenter::evaluationTooLong(int k) const {
  return pointsPerSide(records.plate.divisions) > kLargestEvaluatedSide ||
         evaluationCost(k) > kLargestEvaluation;
}

void SessionPresenter::planNext() {
  switch (phase) {
    case Phase::CommandLoop:
      planCommand();
      break;
    case Phase::Editing:
      planFieldEdit(command.fields[command.current]);
      break;
    case Phase::Message:
      // Enter 40%, Esc 18% (30% of the rest), a stray key 42%. Esc is allowed here because any key
      // only closes the message.
      plan.push_back(literalKey(random->percent(40)   ? kEnter
                                : random->percent(30) ? kEscape
                                                      : strayCommandKey(*random)));
      break;
    default:
      break;
  }
}

void SessionPresenter::planCommand() {
  SessionRandom& r = *random;
  // While the grid is this large, shrinking it is the only command planned, so a rare large
  // divisions value does not slow the rest of the session.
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
      // 7 to 9 need no check, as they start no evaluation.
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
      // A stray key can be a digit or a G by chance, so the same limits apply to it. The
      // substitutes 7 and 8 open no field.
      if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '6' &&
          evaluationTooLong(upper[0] - '0'))
        key = "7";
      if (upper == "G" && reportRows() > kLargestReportRows) key = "8";
      plan.push_back(literalKey(key));
      break;
    }
  }
}

// Plans a whole edit that brings a size down: three Deletes from the first cell, one digit from 1
// to 6, then Enter. It goes for the terms only when the grid is already small enough and they
// exceed 20, otherwise for the divisions.
void SessionPresenter::planSmaller() {
  SessionRandom& r = *random;
  const bool terms =
      pointsPerSide(records.plate.divisions) <= kLargestEvaluatedSide && records.plate.terms > 20;
  plan.push_back(literalKey(terms ? "I" : "D"));
  for (int i = 0; i < 3; ++i) plan.push_back(literalKey(std::string(keys::kDelete)));
  plan.push_back(literalKey(byteKey(r.between('1', '6'))));
  plan.push_back(Planned{"", true, true, false});
}

void SessionPresenter::planTyping(const std::string& value) {
  for (const char c : value) {
    // Idle keys change nothing in a field, so the value must come out the same with or without
    // them.
    if (random->percent(6)) plan.push_back(literalKey(random->pick(kIdleKeys)));
    plan.push_back(literalKey(std::string(1, c)));
  }
}

void SessionPresenter::planFieldEdit(const FieldModel& field) {
  SessionRandom& r = *random;
  // Drawn before the way of editing is chosen, even if it ends up unused; moving this line would
  // change the keys of existing seeds.
  const auto [value, large] = valueFor(field.kind, r);
  bool mayBeLarge = false;
  switch (r.weighted({12, 6, 40, 18, 8, 16})) {
    case 0:  // Enter at once: the text as it stands
      break;
    case 1:  // Esc at once
      plan.push_back(Planned{"", true, false, false});
      return;
    case 2:  // clear the field, then type
      // The cursor starts in the first cell, so as many Deletes as the field is wide empty it
      // whatever it held.
      for (int i = 0; i < field.width; ++i) plan.push_back(literalKey(std::string(keys::kDelete)));
      planTyping(value);
      // Only a cleared field is sure to hold just the value drawn. Typed over "12", a "5" leaves
      // "52", so the other ways never ask for a large value and fieldEnd turns it down.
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
  // In 15 of 100 cases the edits are thrown away with Esc. The plan stops at the field's end,
  // since what comes next depends on the phase this key leads to.
  plan.push_back(Planned{"", true, !r.percent(15), mayBeLarge});
}

}  // namespace placas::testing::session
