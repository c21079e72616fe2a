#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include "args/switches.h"
#include "support/fake_run.h"

namespace kelmar::testing {
namespace {

struct DateCase {
  int year, month, day, weekday;  // weekday 0 Sunday
  int offsetRow;                  // /O row installed before the target day is worked out
  int today, target;
  const char* threeDigits;
  const char* twoDigits;
  bool wrapped;
};

class TargetDayTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(TargetDayTest, GivesTodayTargetAndSuffix) {
  const DateCase& c = GetParam();
  FakeHost host;
  host.SetDate(c.year, c.month, c.day, c.weekday);
  Platform os(host);
  RunState run(os);
  run.weekdayRing = OffsetRing(c.offsetRow);
  EXPECT_EQ(ReadDayOfYear(run), c.today);
  ComputeTargetDay(run);
  EXPECT_EQ(run.daySuffix.threeDigits, c.threeDigits);
  EXPECT_EQ(std::string({run.daySuffix.tens, run.daySuffix.units}), c.twoDigits);
  EXPECT_EQ(run.flags.yearWrapped, c.wrapped ? 'y' : 'n');
  EXPECT_EQ(FindTargetDay(run.today, DaysSinceTargetWeekday(run), run.previousYearLength).number,
            c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, TargetDayTest,
    ::testing::Values(DateCase{2024, 1, 8, 1, 0, 8, 5, "005", "05", false},
                      DateCase{2024, 1, 2, 2, 0, 2, 363, "363", "63", true},
                      DateCase{2029, 1, 2, 2, 0, 2, 364, "364", "64", true},
                      DateCase{2022, 1, 1, 6, 0, 1, 365, "365", "65", true},
                      DateCase{2025, 1, 3, 5, 0, 3, 3, "003", "03", false},
                      DateCase{2021, 1, 6, 3, 0, 6, 1, "001", "01", false},
                      DateCase{2021, 1, 7, 4, 0, 7, 1, "001", "01", false},
                      DateCase{2024, 3, 1, 5, 0, 61, 61, "061", "61", false},
                      DateCase{2024, 4, 12, 5, 0, 103, 103, "103", "03", false},
                      DateCase{2024, 12, 31, 2, 0, 366, 362, "362", "62", false},
                      DateCase{2015, 4, 10, 5, 0, 100, 100, "100", "00", false},
                      DateCase{2024, 1, 1, 1, 3, 1, 1, "001", "01", false},
                      DateCase{2024, 5, 14, 2, 0, 135, 131, "131", "31", false},
                      // Centuries: 2000 is a leap year, 2100 is not.
                      DateCase{2000, 3, 1, 3, 0, 61, 56, "056", "56", false},
                      DateCase{2100, 3, 1, 1, 0, 60, 57, "057", "57", false},
                      DateCase{2101, 1, 2, 0, 0, 2, 365, "365", "65", true}));

TEST(LeapYear, FollowsTheGregorianRule) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
}

TEST(ReadDayOfYear, UnreadableClockEndsTheRunBeforeTheBanner) {
  FakeHost host;
  host.clock = std::nullopt;
  host.AddFile("FILES.BBS", "NODEDIFF.A24\r\n");
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(out.output, kB + " Error reading dostime\n\n");
}

TEST(ReadDayOfYear, MonthOutsideTheYearIsAnError) {
  for (int month : {0, 13}) {
    FakeHost host;
    host.SetDate(2024, month, 1, 1);
    EXPECT_EQ(RunFake(host).code, 1) << month;
  }
}

}  // namespace
}  // namespace kelmar::testing
