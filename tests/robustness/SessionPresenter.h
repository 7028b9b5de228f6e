#pragma once
// The presenter of a random session: it plans and types the keys one at a time, keeps the model
// of what the program should be doing, and checks the records and the screen at every wait.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "model/SharedRecords.h"
#include "platform/Presenter.h"
#include "robustness/RandomSession.h"
#include "robustness/SessionModel.h"

namespace placas::testing::session {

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

  void pumpEvents(ScreenDevice& screen, bool wait) override;

  // The program has returned from its command loop.
  void programReturned() const;

 private:
  // ------------------------------------------------------------------ the checks at every wait
  // in SessionPresenter.cpp

  void checkAtWait(const ScreenDevice& screen);

  // Every grid has (n + 1)^2 points of 7 layers, n being divisions rounded to nearest; a
  // negative n gives no point at all. Returns the points per side.
  std::int64_t checkExtents() const;

  // Layer 0 is the sum of layers 1 to 6 in case order, rounded to single after each addition.
  void checkTotals() const;

  void checkLoadSum() const;

  void checkAllZero() const;

  // The field being edited shows its text in the field colour, the cursor cell in the cursor
  // colour: so the program is where the keys say it is.
  void checkFieldOnScreen(const ScreenDevice& screen) const;

  static bool promptShown(const ScreenDevice& screen);

  // After G and Enter: the report is there and reads back as the records, or the file system
  // refused the name and a message says so.
  void settleReport(const ScreenDevice& screen);

  void verifyCommand();

  // ------------------------------------------------------------------ typing
  // in SessionPlanning.cpp

  void typeNext(ScreenDevice& screen);

  // Enter or Esc for the end of a field; Esc where Enter would write outside the session's
  // folder or start something too long for a quick session.
  std::string fieldEnd(const Planned& planned) const;

  void advanceModel(const std::string& key);

  void startCommand(const std::string& commandKey);

  // ------------------------------------------------------------------ planning
  // in SessionPlanning.cpp

  std::int64_t reportRows() const;

  double evaluationCost(int k) const;

  bool evaluationTooLong(int k) const;

  void planNext();

  void planCommand();

  // Brings the grid or the series back to a size that evaluates quickly.
  void planSmaller();

  // Keys that type `value` from the cursor on, with now and then a key that changes nothing.
  void planTyping(const std::string& value);

  void planFieldEdit(const FieldModel& field);

  // ------------------------------------------------------------------ reporting
  // in SessionPresenter.cpp

  std::string commandName() const;

  std::string where() const;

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

}  // namespace placas::testing::session
