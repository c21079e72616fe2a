#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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
  // An empty result must end the test here, since the lines below dereference it.
  ASSERT_TRUE(today);
  EXPECT_EQ(today->dayOfYear, c.today);
  TargetDay target = ComputeTargetDay(*today, OffsetRing(c.offsetRow));
  DaySuffix suffix = MakeDaySuffix(target.number);
  EXPECT_EQ(suffix.threeDigits, c.threeDigits);
  // The short suffix is the last two digits, so day 103 gives "03" and day 100 gives "00".
  EXPECT_EQ(std::string({suffix.tens, suffix.units}), c.twoDigits);
  // The target is never later than today, so a larger number can only belong to the year before.
  EXPECT_EQ(target.number > c.today, c.wrapped);
  EXPECT_EQ(target.number, c.target);
}

using std::chrono_literals::operator""y;

// Each row: the date, its weekday (0 Sunday), the /O row, today, the target day, its
// three digits and its two, and whether the target lies in the year before.
const DateCase kDates[] = {
    {2024y / 1 / 8, 1, 0, 8, 5, "005", "05", false},
    {2024y / 1 / 2, 2, 0, 2, 363, "363", "63", true},
    {2029y / 1 / 2, 2, 0, 2, 364, "364", "64", true},
    {2022y / 1 / 1, 6, 0, 1, 365, "365", "65", true},
    {2025y / 1 / 3, 5, 0, 3, 3, "003", "03", false},
    {2021y / 1 / 6, 3, 0, 6, 1, "001", "01", false},
    // A Thursday on day 6: the target Friday lies in the year before.
    {2022y / 1 / 6, 4, 0, 6, 365, "365", "65", true},
    {2021y / 1 / 7, 4, 0, 7, 1, "001", "01", false},
    // February: the leap day counts only from 1 March, in leap and common years alike.
    {2024y / 2 / 9, 5, 0, 40, 40, "040", "40", false},
    {2024y / 2 / 29, 4, 0, 60, 54, "054", "54", false},
    {2023y / 2 / 28, 2, 0, 59, 55, "055", "55", false},
    {2024y / 3 / 1, 5, 0, 61, 61, "061", "61", false},
    {2024y / 4 / 12, 5, 0, 103, 103, "103", "03", false},
    {2024y / 12 / 31, 2, 0, 366, 362, "362", "62", false},
    {2015y / 4 / 10, 5, 0, 100, 100, "100", "00", false},
    {2024y / 1 / 1, 1, 3, 1, 1, "001", "01", false},
    {2024y / 5 / 14, 2, 0, 135, 131, "131", "31", false},
    // Centuries: 2000 is a leap year, 2100 and 2200 are not.
    {2000y / 3 / 1, 3, 0, 61, 56, "056", "56", false},
    {2100y / 3 / 1, 1, 0, 60, 57, "057", "57", false},
    {2200y / 3 / 1, 6, 0, 60, 59, "059", "59", false},
    {2101y / 1 / 2, 0, 0, 2, 365, "365", "65", true},
};

// Each row is named by its date, as in "On2024_02_29".
std::string DateName(const ::testing::TestParamInfo<DateCase>& info) {
  auto twoDigits = [](unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const std::chrono::year_month_day& date = info.param.date;
  // GoogleTest wants unique names made of letters, digits and underscores, hence no hyphens. Two
  // rows with the same date would clash even if their offsetRow differed.
  return "On" + std::to_string(static_cast<int>(date.year())) + "_" +
         twoDigits(unsigned(date.month())) + "_" + twoDigits(unsigned(date.day()));
}

INSTANTIATE_TEST_SUITE_P(Dates, TargetDayTest, ::testing::ValuesIn(kDates), DateName);

std::string Shown(const std::chrono::year_month_day& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                unsigned(date.month()), unsigned(date.day()));
  return text;
}

// Every day from 1980 to 2110, under every /O row, against std::chrono's own calendar: the
// day of the year, the weekday the clock gives, the length of the year before, and the
// target day, the last day of the ring's first weekday on or before today, in whichever
// year it falls. A day count of one month off by one moves every day of that month.
TEST(TargetDay, AgreesWithTheCalendarOnEveryDayFrom1980To2110) {
  using namespace std::chrono;
  // Counts the comparisons, so that a loop that ends early cannot pass unnoticed.
  int checked = 0;
  for (sys_days day = sys_days(1980y / January / 1); day <= sys_days(2110y / December / 31);
       day += days(1)) {
    const year_month_day date(day);
    const weekday weekdayToday(day);
    const std::string shown = Shown(date);
    // The difference counts from 0 and the day of the year from 1: 1 March 2024 is 60 days after 1
    // January and so day 61.
    const int dayOfYear = (day - sys_days(date.year() / January / 1)).count() + 1;
    // The span between two New Year's Days is the length of the earlier year, 366 for a date in
    // 2025.
    const int lastYearLength =
        (sys_days(date.year() / January / 1) - sys_days((date.year() - years(1)) / January / 1))
            .count();
    LocalTime clock{static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                    static_cast<int>(unsigned(date.day())),
                    static_cast<int>(weekdayToday.c_encoding())};
    std::optional<Today> today = TodayFromClock(clock);
    // ASSERT leaves the test at the first wrong day; with EXPECT, one bad month length would
    // report thousands of failures.
    ASSERT_TRUE(today) << shown;
    ASSERT_EQ(today->dayOfYear, dayOfYear) << shown;
    ASSERT_EQ(today->previousYearLength, lastYearLength) << shown;
    // c_encoding counts from Sunday as 0, the same count the clock uses, so it can index the names
    // directly.
    ASSERT_EQ(today->weekday, kWeekdayNames[weekdayToday.c_encoding()]) << shown;
    for (int row = 0; row <= 6; ++row) {
      // Adding days to a weekday wraps round the week: row 3 gives Monday, row 6 Thursday.
      const weekday first = Friday + days(row);
      // Subtracting weekdays gives 0 to 6 days, never a negative count. From Tuesday back to
      // Friday it is 4, and on the first weekday itself it is 0, so today is its own target.
      const sys_days targetDay = day - (weekdayToday - first);
      const year_month_day target(targetDay);
      // Counted from the start of the target's own year, which may be the year before today's.
      const int number = (targetDay - sys_days(target.year() / January / 1)).count() + 1;
      TargetDay found = ComputeTargetDay(*today, OffsetRing(row));
      ASSERT_EQ(found.number, number) << shown << " /O" << row;
      // The target lies at most six days back. If it falls in the year before, today is day 6 or
      // earlier and the target is day 360 or later, so comparing the two numbers is enough to tell
      // the years apart.
      ASSERT_EQ(found.number > dayOfYear, target.year() != date.year()) << shown << " /O" << row;
      DaySuffix suffix = MakeDaySuffix(found.number);
      // Room for any int, which is what the optimiser checks the format against.
      char digits[12];
      std::snprintf(digits, sizeof digits, "%03d", number);
      ASSERT_EQ(suffix.threeDigits, digits) << shown << " /O" << row;
      // A day number has at most three digits and is padded to three, so skipping the first
      // character leaves the last two.
      ASSERT_EQ(std::string({suffix.tens, suffix.units}), digits + 1) << shown << " /O" << row;
      ++checked;
    }
  }
  // 131 years of 365 days are 47815, and 32 leap days make 47847; 2100 adds none. Each day is
  // checked under seven rows.
  EXPECT_EQ(checked, 7 * 47847);
}

TEST(LeapYear, FollowsTheGregorianRule) {
  // Years that divide by 400 are leap years, while other full centuries such as 2100 and 1900 are
  // not.
  for (int year : {2024, 2000, 2400, 1600, 2096}) EXPECT_TRUE(IsLeapYear(year)) << year;
  for (int year : {2023, 2100, 2200, 2300, 1900, 2025}) EXPECT_FALSE(IsLeapYear(year)) << year;
}

TEST(OffsetRing, RowsRunOnThroughTheWeek) {
  // Row n starts n days after Friday and runs through all seven days, so only the starting point
  // differs between rows.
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
  // The whole output is compared, so a banner printed before the clock is read would fail here.
  EXPECT_EQ(out.output, ClockError());
  EXPECT_EQ(host.errors, "kelmar: clock: no date can be read from it\n");
}

TEST(TodayFromClock, MonthOutsideTheYearIsAnError) {
  // These are the nearest values on either side of 1 to 12, and they end the run with the same
  // code as a clock that gives no date.
  for (int month : {0, 13}) {
    FakeHost host;
    host.SetDate(2024, month, 1, 1);
    EXPECT_EQ(RunFake(host).code, 1) << month;
  }
}

// A reading with a field out of its range comes from a clock that does not work: it is a
// clock that cannot be read, never a number to count with or an index into a table. Each
// field is tried one step past each end of its range, and at each end within it.
struct ClockCase {
  const char* name;
  LocalTime clock;
  bool readable;
};

const ClockCase kClockReadings[] = {
    {"Tuesday", {2024, 5, 14, 2, 6, 0, 1}, true},
    {"Sunday", {2024, 5, 12, 0, 0, 0, 0}, true},
    {"Saturday", {2024, 5, 18, 6, 23, 59, 59}, true},
    {"LeapSecond", {2024, 5, 14, 2, 23, 59, 60}, true},
    {"LeapDay", {2024, 2, 29, 4, 12, 0, 0}, true},
    {"NewYearsEve", {2024, 12, 31, 2, 12, 0, 0}, true},
    {"FirstOfJanuary", {2025, 1, 1, 3, 12, 0, 0}, true},
    {"WeekdayBelowSunday", {2024, 5, 14, -1, 6, 0, 0}, false},
    {"WeekdayPastSaturday", {2024, 5, 14, 7, 6, 0, 0}, false},
    {"MonthZero", {2024, 0, 14, 2, 6, 0, 0}, false},
    {"MonthMinusOne", {2024, -1, 14, 2, 6, 0, 0}, false},
    {"Month13", {2024, 13, 14, 2, 6, 0, 0}, false},
    {"DayZero", {2024, 5, 0, 2, 6, 0, 0}, false},
    {"DayZeroOfJanuary", {2024, 1, 0, 2, 6, 0, 0}, false},
    {"Day32", {2024, 5, 32, 2, 6, 0, 0}, false},
    {"Day32OfDecember", {2024, 12, 32, 2, 6, 0, 0}, false},
    {"April31", {2024, 4, 31, 2, 6, 0, 0}, false},
    {"February30", {2024, 2, 30, 5, 6, 0, 0}, false},
    {"February29OfACommonYear", {2023, 2, 29, 3, 6, 0, 0}, false},
    {"HourMinusOne", {2024, 5, 14, 2, -1, 0, 0}, false},
    {"Hour24", {2024, 5, 14, 2, 24, 0, 0}, false},
    {"Hour25", {2024, 5, 14, 2, 25, 0, 0}, false},
    {"MinuteMinusOne", {2024, 5, 14, 2, 6, -1, 0}, false},
    {"Minute60", {2024, 5, 14, 2, 6, 60, 0}, false},
    {"SecondMinusOne", {2024, 5, 14, 2, 6, 0, -1}, false},
    {"Second61", {2024, 5, 14, 2, 6, 0, 61}, false},
};

class ClockReading : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockReading, AFieldOutOfRangeIsAClockThatCannotBeRead) {
  const ClockCase& c = GetParam();
  EXPECT_EQ(IsClockReadingInRange(c.clock), c.readable);
  EXPECT_EQ(TodayFromClock(c.clock).has_value(), c.readable);
}

INSTANTIATE_TEST_SUITE_P(Fields, ClockReading, ::testing::ValuesIn(kClockReadings),
                         [](const auto& p) { return std::string(p.param.name); });

// The whole run, for each reading out of range: the clock error, its reason on standard
// error, the noughts of a clock that cannot be read in the log, and the listing untouched.
TEST(ClockReadingOutOfRange, EndsTheRunWithTheClockErrorBeforeTheBanner) {
  for (const ClockCase& c : kClockReadings) {
    if (c.readable) continue;
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.clock = c.clock;
    host.AddFile("FILES.BBS", "NODEDIFF.A24\r\n");
    Outcome out = RunFake(host, {"--log=RUN.LOG"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.output, ClockError());
    EXPECT_EQ(host.errors, "kelmar: clock: no date can be read from it\n");
    EXPECT_EQ(host.Contents("RUN.LOG"),
              "0000-00-00 00:00:00 kelmar[4242] /srv/bbs/nodes: 1 clock unreadable\n");
    EXPECT_EQ(host.Contents("FILES.BBS"), "NODEDIFF.A24\r\n");
  }
}

}  // namespace
}  // namespace kelmar::testing
