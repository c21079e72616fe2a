#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fake_run.h"

namespace kelmar::testing {
namespace {

struct DateCase {
  std::chrono::year_month_day date;
  int weekday;    // 0 Sunday
  int offsetRow;  // /O row installed before the target day is worked out
  int today, target;
  const char* threeDigits;
  const char* twoDigits;
  bool wrapped;
};

class TargetDayTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(TargetDayTest, GivesTodayTargetAndSuffix) {
  const DateCase& c = GetParam();
  LocalTime clock{static_cast<int>(c.date.year()), static_cast<int>(unsigned(c.date.month())),
                  static_cast<int>(unsigned(c.date.day())), c.weekday};
  std::optional<Today> today = TodayFromClock(clock);
  ASSERT_TRUE(today);
  EXPECT_EQ(today->dayOfYear, c.today);
  TargetDay target = ComputeTargetDay(*today, OffsetRing(c.offsetRow));
  DaySuffix suffix = MakeDaySuffix(target.number);
  EXPECT_EQ(suffix.threeDigits, c.threeDigits);
  EXPECT_EQ(std::string({suffix.tens, suffix.units}), c.twoDigits);
  EXPECT_EQ(target.number > c.today, c.wrapped);
  EXPECT_EQ(target.number, c.target);
}

using std::chrono_literals::operator""y;

const DateCase kDates[] = {
    {.date = 2024y / 1 / 8,
     .weekday = 1,
     .today = 8,
     .target = 5,
     .threeDigits = "005",
     .twoDigits = "05"},
    {.date = 2024y / 1 / 2,
     .weekday = 2,
     .today = 2,
     .target = 363,
     .threeDigits = "363",
     .twoDigits = "63",
     .wrapped = true},
    {.date = 2029y / 1 / 2,
     .weekday = 2,
     .today = 2,
     .target = 364,
     .threeDigits = "364",
     .twoDigits = "64",
     .wrapped = true},
    {.date = 2022y / 1 / 1,
     .weekday = 6,
     .today = 1,
     .target = 365,
     .threeDigits = "365",
     .twoDigits = "65",
     .wrapped = true},
    {.date = 2025y / 1 / 3,
     .weekday = 5,
     .today = 3,
     .target = 3,
     .threeDigits = "003",
     .twoDigits = "03"},
    {.date = 2021y / 1 / 6,
     .weekday = 3,
     .today = 6,
     .target = 1,
     .threeDigits = "001",
     .twoDigits = "01"},
    // A Thursday on day 6: the target Friday lies in the year before.
    {.date = 2022y / 1 / 6,
     .weekday = 4,
     .today = 6,
     .target = 365,
     .threeDigits = "365",
     .twoDigits = "65",
     .wrapped = true},
    {.date = 2021y / 1 / 7,
     .weekday = 4,
     .today = 7,
     .target = 1,
     .threeDigits = "001",
     .twoDigits = "01"},
    // February: the leap day counts only from 1 March, in leap and common years alike.
    {.date = 2024y / 2 / 9,
     .weekday = 5,
     .today = 40,
     .target = 40,
     .threeDigits = "040",
     .twoDigits = "40"},
    {.date = 2024y / 2 / 29,
     .weekday = 4,
     .today = 60,
     .target = 54,
     .threeDigits = "054",
     .twoDigits = "54"},
    {.date = 2023y / 2 / 28,
     .weekday = 2,
     .today = 59,
     .target = 55,
     .threeDigits = "055",
     .twoDigits = "55"},
    {.date = 2024y / 3 / 1,
     .weekday = 5,
     .today = 61,
     .target = 61,
     .threeDigits = "061",
     .twoDigits = "61"},
    {.date = 2024y / 4 / 12,
     .weekday = 5,
     .today = 103,
     .target = 103,
     .threeDigits = "103",
     .twoDigits = "03"},
    {.date = 2024y / 12 / 31,
     .weekday = 2,
     .today = 366,
     .target = 362,
     .threeDigits = "362",
     .twoDigits = "62"},
    {.date = 2015y / 4 / 10,
     .weekday = 5,
     .today = 100,
     .target = 100,
     .threeDigits = "100",
     .twoDigits = "00"},
    {.date = 2024y / 1 / 1,
     .weekday = 1,
     .offsetRow = 3,
     .today = 1,
     .target = 1,
     .threeDigits = "001",
     .twoDigits = "01"},
    {.date = 2024y / 5 / 14,
     .weekday = 2,
     .today = 135,
     .target = 131,
     .threeDigits = "131",
     .twoDigits = "31"},
    // Centuries: 2000 is a leap year, 2100 and 2200 are not.
    {.date = 2000y / 3 / 1,
     .weekday = 3,
     .today = 61,
     .target = 56,
     .threeDigits = "056",
     .twoDigits = "56"},
    {.date = 2100y / 3 / 1,
     .weekday = 1,
     .today = 60,
     .target = 57,
     .threeDigits = "057",
     .twoDigits = "57"},
    {.date = 2200y / 3 / 1,
     .weekday = 6,
     .today = 60,
     .target = 59,
     .threeDigits = "059",
     .twoDigits = "59"},
    {.date = 2101y / 1 / 2,
     .weekday = 0,
     .today = 2,
     .target = 365,
     .threeDigits = "365",
     .twoDigits = "65",
     .wrapped = true},
};

// Each row is named by its date, as in "On2024_02_29".
std::string DateName(const ::testing::TestParamInfo<DateCase>& info) {
  auto twoDigits = [](unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const std::chrono::year_month_day& date = info.param.date;
  return "On" + std::to_string(static_cast<int>(date.year())) + "_" +
         twoDigits(unsigned(date.month())) + "_" + twoDigits(unsigned(date.day()));
}

INSTANTIATE_TEST_SUITE_P(Dates, TargetDayTest, ::testing::ValuesIn(kDates), DateName);

TEST(LeapYear, FollowsTheGregorianRule) {
  for (int year : {2024, 2000, 2400, 1600, 2096}) EXPECT_TRUE(IsLeapYear(year)) << year;
  for (int year : {2023, 2100, 2200, 2300, 1900, 2025}) EXPECT_FALSE(IsLeapYear(year)) << year;
}

TEST(OffsetRing, RowsRunOnThroughTheWeek) {
  EXPECT_EQ(OffsetRing(0), (WeekdayRing{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
  EXPECT_EQ(OffsetRing(3), (WeekdayRing{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(OffsetRing(6), (WeekdayRing{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
}

TEST(TodayFromClock, UnreadableClockEndsTheRunBeforeTheBanner) {
  FakeHost host;
  host.clock = std::nullopt;
  host.AddFile("FILES.BBS", "NODEDIFF.A24\r\n");
  Outcome out = RunFake(host);
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(out.output, ClockError());
  EXPECT_EQ(host.errors, "kelmar: clock: no date can be read from it\n");
}

TEST(TodayFromClock, MonthOutsideTheYearIsAnError) {
  for (int month : {0, 13}) {
    FakeHost host;
    host.SetDate(2024, month, 1, 1);
    EXPECT_EQ(RunFake(host).code, 1) << month;
  }
}

}  // namespace
}  // namespace kelmar::testing
