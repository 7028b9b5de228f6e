/*
 * Checks a running program from inside its own wait for input: each blocking wait with no key
 * pending compares the shared records and the screen with a model of the session, then types the
 * next key. The phase decides what a wait may look like, and the current command holds the records
 * as they stood before it together with the texts entered since. Once the program is back at its
 * command loop, the expected records are rebuilt from these two and compared with the real ones,
 * and the command is cleared. Any mismatch goes to fail with the phase and key count or the
 * command that led to it.
 */
#include "robustness/SessionPresenter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <tuple>
#include <vector>

#include "platform/NumberText.h"
#include "platform/ScreenDevice.h"
#include "robustness/ReportCheck.h"

namespace placas::testing::session {

namespace fs = std::filesystem;

void SessionPresenter::pumpEvents(ScreenDevice& screen, bool wait) {
  // Keys still pending mean the program has not yet taken in everything typed, so its state would
  // lag behind the model and a check would compare the wrong moments.
  if (!wait || screen.pendingKeys() > 0) return;
  // The checks come before the next key, so they see exactly what the earlier keys left.
  checkAtWait(screen);
  typeNext(screen);
}

void SessionPresenter::programReturned() const {
  if (phase != Phase::Ended)
    fail("the program ended although no Esc reached its command loop (" + where() + ")");
}

// ------------------------------------------------------------------ the checks at every wait

void SessionPresenter::checkAtWait(const ScreenDevice& screen) {
  if (phase == Phase::Ended) fail("the program waits for a key after Esc in the command loop");
  // This has to come before anything below reads the phase: it turns ReportDue into CommandLoop or
  // Message, and the switch then checks the same wait under that new phase.
  if (phase == Phase::ReportDue) settleReport(screen);

  const std::int64_t side = checkExtents();
  const bool afterCommand = phase == Phase::CommandLoop && command.kind != CommandKind::None;
  // Adding up the totals visits each point of each grid, so large grids get it only when a command
  // has just finished.
  if (side * side <= kCheckedAtEveryWait || afterCommand) checkTotals();

  switch (phase) {
    case Phase::Editing:
      checkFieldOnScreen(screen);
      break;
    case Phase::Message:
      if (!promptShown(screen)) fail("no message waits for its key after a refused report");
      break;
    case Phase::CommandLoop:
      // This clears the command, which is why afterCommand was worked out beforehand.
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

std::int64_t SessionPresenter::checkExtents() const {
  // With 7 cases, 9 points per side need 9 * 9 * 7 = 567 values in each grid; 0 points need an
  // empty one.
  const std::int64_t side = pointsPerSide(records.plate.divisions);
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const ResultGrid& grid = *grids[g];
    if (grid.points != side ||
        grid.values.size() != static_cast<std::size_t>(side * side * kCaseCount))
      fail("grid " + gridName(g) + " has " + std::to_string(grid.points) + " points per side (" +
           std::to_string(grid.values.size()) + " values) but divisions " +
           shown(records.plate.divisions) + " make " + std::to_string(side) + " (" + where() + ")");
  }
  return side;
}

void SessionPresenter::checkTotals() const {
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const ResultGrid& grid = *grids[g];
    // A negative count would turn into a huge unsigned number, so it is taken as 0.
    const auto points = static_cast<std::size_t>(std::max(grid.points, 0));
    if (grid.values.size() != points * points * kCaseCount) continue;  // checkExtents tells
    for (int i = 0; i < grid.points; ++i) {
      for (int j = 0; j < grid.points; ++j) {
        float sum = 0;
        // Single precision sums depend on their order, so adding the cases in another order could
        // differ from the Total in the last bit.
        for (int k = 1; k < kCaseCount; ++k) sum = sum + grid.at(i, j, k);
        const float total = grid.at(i, j, 0);
        // Two NaNs count as equal whatever their bits, since a NaN case makes the sum NaN too.
        if (!sameBits(sum, total) && !(std::isnan(sum) && std::isnan(total))) {
          fail("grid " + gridName(g) + " at (" + std::to_string(i) + ", " + std::to_string(j) +
               "): the Total is " + shown(total) + " but its cases add up to " + shown(sum) + " (" +
               where() + ")");
        }
      }
    }
  }
}

void SessionPresenter::checkLoadSum() const {
  const auto& q = records.loads.intensity;
  float sum = 0;
  for (int k = 1; k < kCaseCount; ++k) sum = q[k] + sum;
  if (!sameBits(sum, q[0]))
    fail("intensity(0) is " + shown(q[0]) + " but intensities 1 to 6 add up to " + shown(sum));
}

void SessionPresenter::checkAllZero() const {
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g)
    for (const float value : grids[g]->values)
      if (!sameBits(value, 0.0f))
        fail("grid " + gridName(g) + " keeps " + shown(value) + " after the reset");
}

void SessionPresenter::checkFieldOnScreen(const ScreenDevice& screen) const {
  const FieldModel& field = command.fields[command.current];
  for (int cell = 1; cell <= field.width; ++cell) {
    // Cells count from 1 but the text from 0: in a field at column 20, cell 3 is working[2] and
    // stands in column 22. The text has to reach across the whole width.
    auto code = static_cast<unsigned char>(field.working[static_cast<std::size_t>(cell - 1)]);
    int colour = kFieldColour;
    if (cell == field.cursor) {
      // A blank under the cursor is drawn as an underscore; other characters keep their shape and
      // change only their colour.
      if (code == ' ') code = '_';
      colour = kCursorColour;
    }
    if (!cellShows(screen, field.row, field.column + cell - 1, code, colour))
      fail("the field at row " + std::to_string(field.row) + ", column " +
           std::to_string(field.column) + " does not show \"" + field.working +
           "\" with the cursor in cell " + std::to_string(field.cursor) + " (" + where() + ")");
  }
}

bool SessionPresenter::promptShown(const ScreenDevice& screen) {
  // The prompt may stand in any row, but it has to start in column 5 with colour 14.
  for (int row = 1; row <= ScreenDevice::kRows; ++row)
    if (cellsShow(screen, row, 5, kPrompt, 14)) return true;
  return false;
}

void SessionPresenter::settleReport(const ScreenDevice& screen) {
  // The name entered last is the report's, so results must not be empty here.
  const fs::path target = command.results.back() + ".txt";
  std::error_code error;
  // The link itself is examined, not what it points to, so a symbolic link does not pass for a
  // written report. A missing file gives a status and no exception.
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
  // A bare file name has no parent path, so the current folder is searched instead. The search for
  // leftovers follows a written report and a refused one alike.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      fail("a report left " + entry.path().string() + " behind");
}

// Applies the entered texts to copies of the earlier plate and loads, by the rules of each kind of
// command, and expects the real records to match. Grid values are not recalculated: they must be
// zero after a reset, or else unchanged outside the layer the command may touch.
void SessionPresenter::verifyCommand() {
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
        // A field without a target member stands for the intensity of the load case itself.
        float& target = field.target != nullptr ? loads.*field.target : loads.intensity[k];
        target = textToNumber(command.results[n]);
      }
      if (k >= 1) std::tie(loads.stepM, loads.stepN) = kSteps[k];
      // The sum is rebuilt from zero in case order, as in checkLoadSum, instead of adjusting the
      // old one, which could round differently.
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
      // Esc at a plate field still keeps the number entered but skips the reset; a plate command
      // without a field resets either way.
      reset = command.plateField == nullptr || !command.escaped;
      if (reset) {
        // The rigidity is computed from the plate with the new value already in it.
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
      const ResultGrid& now = *grids[g];
      const ResultGrid& was = before.grids[g];
      // The loops below take their bounds from the present grid, so a snapshot of another size
      // must be skipped, or at() would read outside it.
      if (now.points != was.points || now.values.size() != was.values.size()) {
        fail("grid " + gridName(g) + " changed its size" + what);
        continue;
      }
      // Layer 0 is left out because it moves with the changed case; checkTotals has already
      // compared it with its parts at this wait.
      for (int layer = 1; layer < kCaseCount; ++layer) {
        if (layer == changedLayer) continue;
        bool same = true;
        for (int i = 0; i < now.points; ++i)
          for (int j = 0; j < now.points; ++j)
            same = same && sameBits(now.at(i, j, layer), was.at(i, j, layer));
        if (!same)
          fail("layer " + std::to_string(layer) + " of grid " + gridName(g) + " changed" + what);
      }
    }
  }
  // Dropping the snapshot keeps the next wait from verifying the same command again.
  command = Command{};
}

// ------------------------------------------------------------------ reporting

std::string SessionPresenter::commandName() const {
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

std::string SessionPresenter::where() const {
  // The texts are indexed by the number of the phase, so they must keep the order of the Phase
  // enumerators, and a new phase needs its text in the same place.
  static const char* kPhases[] = {"at the command loop", "editing a field",
                                  "after a report was asked for", "at a message",
                                  "after the last Esc"};
  return std::string(kPhases[static_cast<int>(phase)]) + ", key " +
         std::to_string(outcome.keys.size());
}

}  // namespace placas::testing::session
