// The title's notices, which both desktop windows show through the same state machine: what a
// close asked during a save does, and when the usual title comes back.

#include "host/window/TitleNotices.h"

#include <gtest/gtest.h>

#include "host/files/NumberedScreenshot.h"

#include <string>
#include <vector>

namespace placas {
namespace {

struct TitleRecord {
  std::vector<std::string> titles;
  TitleNotices notices{[this](const std::string& title) { titles.push_back(title); }};
  std::string last() const { return titles.empty() ? "" : titles.back(); }
};

const std::string kUsual = kWindowTitle;

TEST(TitleNotices, EachEventShowsItsNoticeAfterTheUsualTitle) {
  struct Case {
    const char* what;
    void (*event)(TitleNotices&);
    std::string shown;
  };
  const Case cases[] = {
      {"a save starts", [](TitleNotices& n) { n.saveStarted("PRUEBA.TXT"); },
       kUsual + " - saving PRUEBA.TXT"},
      {"a save ends well", [](TitleNotices& n) { n.saved("prueba.txt", "/tmp/x"); },
       kUsual + " - saved prueba.txt in /tmp/x"},
      {"a save fails", [](TitleNotices& n) { n.saveFailed("disco lleno"); },
       kUsual + " - not saved: disco lleno"},
      {"a picture is saved",
       [](TitleNotices& n) {
         EXPECT_TRUE(n.pictureTaken({"placas-2.png", ""}));
       },
       kUsual + " - saved placas-2.png"},
      {"a picture fails",
       [](TitleNotices& n) {
         EXPECT_FALSE(n.pictureTaken({"placas-3.png", "sin permiso"}));
       },
       kUsual + " - not saved: sin permiso"},
  };
  for (const Case& c : cases) {
    TitleRecord record;
    c.event(record.notices);
    EXPECT_EQ(record.last(), c.shown) << c.what;
    EXPECT_EQ(record.titles.size(), 1u) << c.what;
  }
}

TEST(TitleNotices, TheNameOfAFileBeingWrittenIsShownInUtf8) {
  TitleRecord record;
  record.notices.saveStarted("A\xA5O.TXT");  // Ñ in code page 437
  EXPECT_EQ(record.last(), kUsual + " - saving A\xC3\x91O.TXT");
}

TEST(TitleNotices, ANoticeOfAFileDoneGivesWayToTheUsualTitleOnlyOnceItsTimeIsUp) {
  TitleRecord record;
  const auto start = TitleNotices::Clock::now();
  record.notices.saved("prueba.txt", "/tmp");
  record.notices.restoreWhenDue(start);
  EXPECT_EQ(record.last(), kUsual + " - saved prueba.txt in /tmp");
  record.notices.restoreWhenDue(start + TitleNotices::kShownFor + std::chrono::seconds(1));
  EXPECT_EQ(record.last(), kUsual);
  // Once restored, nothing more is set however late it is asked.
  const std::size_t count = record.titles.size();
  record.notices.restoreWhenDue(start + std::chrono::hours(1));
  EXPECT_EQ(record.titles.size(), count);
}

// A run in double precision says so in its usual title, before its notices and after them.
TEST(TitleNotices, ARunInDoubleSaysSoBesideEveryNoticeAndAfter) {
  EXPECT_EQ(windowTitle(false), kUsual);
  const std::string inDouble = windowTitle(true);
  EXPECT_EQ(inDouble, kUsual + " (doble precisi\xC3\xB3n)");
  TitleRecord record;
  record.notices.setUsualTitle(inDouble);
  EXPECT_EQ(record.notices.usualTitle(), inDouble);
  const auto start = TitleNotices::Clock::now();
  record.notices.saved("prueba.txt", "/tmp/x");
  EXPECT_EQ(record.last(), inDouble + " - saved prueba.txt in /tmp/x");
  record.notices.restoreWhenDue(start + TitleNotices::kShownFor + std::chrono::seconds(1));
  EXPECT_EQ(record.last(), inDouble);
}

TEST(TitleNotices, ASaveInProgressStaysInTheTitleUntilItEnds) {
  TitleRecord record;
  record.notices.saveStarted("prueba.txt");
  record.notices.restoreWhenDue(TitleNotices::Clock::now() + std::chrono::hours(1));
  EXPECT_EQ(record.last(), kUsual + " - saving prueba.txt");
}

TEST(TitleNotices, ACloseWaitsForTheFileBeingWrittenAndSaysSoOnce) {
  TitleRecord record;
  EXPECT_TRUE(record.notices.closeAsked()) << "with nothing being written the window closes";

  TitleRecord saving;
  saving.notices.saveStarted("grande.txt");
  EXPECT_FALSE(saving.notices.closeAsked());
  EXPECT_FALSE(saving.notices.closeDue());
  EXPECT_EQ(saving.last(), kUsual + " - saving grande.txt; the window closes once it is written");
  const std::size_t count = saving.titles.size();
  EXPECT_FALSE(saving.notices.closeAsked());
  // A second close, or the next file of the same report, leaves the closing notice in place.
  saving.notices.saveStarted("grande.csv");
  EXPECT_EQ(saving.titles.size(), count);
  saving.notices.saveEnded();
  EXPECT_TRUE(saving.notices.closeDue());
}

}  // namespace
}  // namespace placas
