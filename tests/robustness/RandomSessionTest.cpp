// Thousands of sessions of random keys on the headless screen, checked at every key, and the
// checks themselves shown to catch what they are meant to catch.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "host/keys/KeyScript.h"
#include "report/ReportFile.h"
#include "robustness/RandomSession.h"
#include "robustness/ReportCheck.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

using testing::describeFailure;
using testing::keyScriptOf;
using testing::replaySession;
using testing::reportDifference;
using testing::runRandomSession;
using testing::SessionOutcome;
using testing::SessionWatch;

constexpr std::uint64_t kFirstSeed = 1;
// The sanitizers make a session several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr std::uint64_t kDefaultSessions = kSanitized ? 400 : 3000;
constexpr std::chrono::seconds kSessionLimit{kSanitized ? 120 : 30};
constexpr int kFailuresShown = 3;

std::uint64_t numberFromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0') {
    ADD_FAILURE() << name << "=" << text << " is not a whole number";
    return otherwise;
  }
  return value;
}

// PLACAS_RANDOM_SESSIONS sessions (3000, or 400 under the sanitizers), with the seeds from
// PLACAS_RANDOM_SEED (1) on; a failure prints its seed and its keys.
TEST(RandomSessionTest, EverySessionKeepsTheRecordsAndReportsConsistent) {
  const std::uint64_t firstSeed = numberFromEnvironment("PLACAS_RANDOM_SEED", kFirstSeed);
  const std::uint64_t sessions = numberFromEnvironment("PLACAS_RANDOM_SESSIONS", kDefaultSessions);
  SessionWatch watch(kSessionLimit);

  std::uint64_t run = 0, keys = 0, evaluations = 0, reports = 0, refused = 0;
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  double slowest = 0;
  std::uint64_t slowestSeed = firstSeed;
  for (std::uint64_t n = 0; n < sessions && failures < kFailuresShown; ++n) {
    const auto began = std::chrono::steady_clock::now();
    const SessionOutcome outcome = runRandomSession(firstSeed + n, &watch);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (took > slowest) {
      slowest = took;
      slowestSeed = firstSeed + n;
    }
    ++run;
    keys += outcome.keys.size();
    evaluations += static_cast<std::uint64_t>(outcome.evaluations);
    reports += static_cast<std::uint64_t>(outcome.reportsChecked);
    refused += static_cast<std::uint64_t>(outcome.reportsRefused);
    if (!outcome.failure.empty()) {
      ++failures;
      ADD_FAILURE() << describeFailure(outcome);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::cout << "[ sessions ] " << run << " random sessions, seeds " << firstSeed << " to "
            << firstSeed + run - 1 << ": " << keys << " keys, " << evaluations << " evaluations, "
            << reports << " reports read back, " << refused << " names refused, " << seconds
            << " s; the slowest, seed " << slowestSeed << ", took " << slowest << " s\n";
  RecordProperty("sessions", std::to_string(run));
  RecordProperty("keys", std::to_string(keys));
  RecordProperty("seconds", std::to_string(seconds));
  // Over many sessions every road is taken: an empty count means the keys no longer reach it.
  if (run >= 100) {
    EXPECT_GT(evaluations, 0u);
    EXPECT_GT(reports, 0u) << "no report was written, so none was read back";
    EXPECT_GT(refused, 0u) << "no name was refused, so the message was never seen";
  }
}

// A failure is only worth its seed if the seed brings the same keys back, and the printed script
// is only worth printing if it reads back as those keys.
TEST(RandomSessionTest, ASeedAlwaysGivesTheSameSessionAndItsScriptReplaysIt) {
  for (const std::uint64_t seed : {7u, 1234u}) {
    const SessionOutcome first = runRandomSession(seed);
    const SessionOutcome again = runRandomSession(seed);
    ASSERT_EQ(first.failure, "") << describeFailure(first);
    EXPECT_GE(first.keys.size(), 100u);
    EXPECT_EQ(first.keys, again.keys) << "seed " << seed;

    const KeyScriptResult parsed = parseKeyScript(keyScriptOf(first.keys));
    ASSERT_EQ(parsed.error, "") << keyScriptOf(first.keys);
    EXPECT_EQ(parsed.keys, first.keys) << "seed " << seed;

    const SessionOutcome replayed = replaySession(parsed.keys);
    EXPECT_EQ(replayed.failure, "");
    EXPECT_EQ(replayed.keys, first.keys) << "the replay ends where the session ended";
    EXPECT_EQ(replayed.reportsChecked, first.reportsChecked);
    EXPECT_EQ(replayed.reportsRefused, first.reportsRefused);
  }
  EXPECT_NE(runRandomSession(7).keys, runRandomSession(8).keys);
}

// A seed that once failed becomes a case of its own, named for the fault, beside the fix:
//   TEST(RandomSessionRegression, Name) { EXPECT_EQ(runRandomSession(seed).failure, ""); }

// ------------------------------------------------------------------------------------------------
// The report check, on reports of the real program: it passes them, and finds the faults that a
// broken report would have.

class ReportCheckTest : public ::testing::Test {
 protected:
  // Rectangle, line and point loads on a grid of 4 divisions, with results that fill every form
  // a field takes: fixed, "%" in full, "%" with an exponent, negative, NaN.
  void SetUp() override {
    auto run = testing::runProgramWithKeys(
        "d{Del}{Del}{Del}4{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}3{Del}{Del}-1{Enter}"
        "{Enter}{Enter}{Enter}4{Enter}{Enter}{Enter}");
    records = std::move(run.records);
    ResultGrid& mx = records.grids.Mx;
    mx.at(0, 1, 0) = 12345.678f;    // "%12345.678"
    mx.at(0, 2, 0) = -98765432.0f;  // "%-9.877E+07"
    mx.at(0, 3, 0) = -0.0002f;      // rounds to zero and keeps its minus sign: "-0.000"
    mx.at(1, 0, 0) = 99.9996f;      // rounds up past the field
    records.grids.Mxy.at(1, 1, 0) = -1.5f;
    records.grids.Qy.at(1, 1, 0) = std::numeric_limits<float>::quiet_NaN();
    records.grids.My.at(2, 2, 2) = -12.5f;  // a minus sign that needs a third position
    report = reportText(records);
  }

  // Replaces the first `from` after `after` by `to`.
  std::string changed(std::string_view after, std::string_view from, std::string_view to) const {
    std::string text = report;
    const std::size_t start = text.find(after);
    const std::size_t at = start == std::string::npos ? start : text.find(from, start);
    if (at == std::string::npos) {
      ADD_FAILURE() << "\"" << from << "\" not found after \"" << after << "\"";
      return text;
    }
    return text.replace(at, from.size(), to);
  }

  // Leaves out the first table row after `after`.
  std::string withoutRowAfter(std::string_view after) const {
    std::string text = report;
    const std::size_t rule = text.find("-+-", text.find(after));
    const std::size_t row = text.find("\r\n", rule) + 2;
    return text.erase(row, text.find("\r\n", row) + 2 - row);
  }

  SharedRecords records;
  std::string report;
};

TEST_F(ReportCheckTest, TheProgramsOwnReportAgrees) {
  ASSERT_NE(report.find("%12345.678"), std::string::npos) << report;
  ASSERT_NE(report.find("%NaN"), std::string::npos);
  ASSERT_NE(report.find(" -0.000"), std::string::npos);
  EXPECT_EQ(reportDifference(report, records), "");
}

TEST_F(ReportCheckTest, FindsEveryKindOfFault) {
  const std::string rowOfLoad = "Carga Lineal";
  const struct {
    const char* what;
    std::string text;
  } faults[] = {
      {"a result one thousandth off", changed(rowOfLoad, " 0.000 ", " 0.001 ")},
      {"an overflow without its %", changed("", "%12345.678", " 12345.678")},
      {"a minus sign on a zero", changed("", "  0.000 ", " -0.000 ")},
      {"a lost minus sign", changed("", "-1.500", " 1.500")},
      {"a coordinate off", changed(rowOfLoad, " 2.25 ", " 2.26 ")},
      {"a row missing", withoutRowAfter(rowOfLoad)},
      {"a section under another name", changed("", "Carga Lineal", "Carga Puntual")},
      {"a load value off", changed("", "u= 2 ", "u= 3 ")},
      {"the plate value off", changed("", " 9 ", " 8 ")},
      {"a bare line feed", changed("", "\r\n", "\n")},
      {"the last line end lost", report.substr(0, report.size() - 2)},
      {"a line too many", report + "\r\n"},
  };
  for (const auto& fault : faults) {
    ASSERT_NE(fault.text, report) << fault.what;
    EXPECT_NE(reportDifference(fault.text, records), "") << fault.what;
  }
}

TEST_F(ReportCheckTest, FindsAReportOfOtherRecords) {
  SharedRecords other = records;
  other.grids.Qx.at(3, 1, 3) += 0.01f;
  EXPECT_NE(reportDifference(report, other), "");
  other = records;
  other.loads.intensity[4] = 0;  // one section fewer expected
  EXPECT_NE(reportDifference(report, other), "");
  other = records;
  other.plate.divisions = 3;
  EXPECT_NE(reportDifference(report, other), "");
}

}  // namespace
}  // namespace placas
