#include "calendar/calendar.h"

namespace kelmar {

namespace {

constexpr std::array<int, 12> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The days of a month, 1 to 12, in that year.
int DaysInMonth(int year, int month) {
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  if (month == 12) return 31;
  return kDaysBefore[static_cast<std::size_t>(month)] -
         kDaysBefore[static_cast<std::size_t>(month - 1)];
}

// Day of the year, 1 for 1 January, of a date in range.
int DayOfYear(const LocalTime& date) {
  int leapDay = (date.month > 2 && IsLeapYear(date.year)) ? 1 : 0;
  return kDaysBefore[static_cast<std::size_t>(date.month - 1)] + leapDay + date.day;
}

// Days since the most recent target weekday: the first ring slot naming today's weekday.
int DaysSinceTargetWeekday(std::string_view weekday, const WeekdayRing& ring) {
  for (std::size_t slot = 0; slot < ring.size(); ++slot) {
    if (ring[slot] == weekday) return static_cast<int>(slot);
  }
  return 0;  // not reached: the ring holds all seven weekdays, and the clock one of them
}

// back days before today, counting into a previous year of previousYearLength days.
TargetDay FindTargetDay(int today, int back, int previousYearLength) {
  // A ring slot is at most 6, so from day 7 on the target stays in this year. Day 2 less 4 gives
  // 365 - 2 = 363; when back equals today, the result is the previous year's last day.
  if (today < 7 && back >= today) return {previousYearLength - (back - today)};
  return {today - back};
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool IsClockReadingInRange(const LocalTime& clock) {
  if (clock.month < 1 || clock.month > 12) return false;
  if (clock.day < 1 || clock.day > DaysInMonth(clock.year, clock.month)) return false;
  if (clock.weekday < 0 || clock.weekday > 6) return false;
  // A second of 60 is the leap second, which a clock may show.
  return clock.hour >= 0 && clock.hour <= 23 && clock.minute >= 0 && clock.minute <= 59 &&
         clock.second >= 0 && clock.second <= 60;
}

std::optional<Today> TodayFromClock(const std::optional<LocalTime>& clock) {
  if (!clock || !IsClockReadingInRange(*clock)) return std::nullopt;
  Today today;
  today.dayOfYear = DayOfYear(*clock);
  if (IsLeapYear(clock->year - 1)) today.previousYearLength = 366;
  today.weekday = kWeekdayNames[static_cast<std::size_t>(clock->weekday)];
  return today;
}

WeekdayRing OffsetRing(int n) {
  constexpr std::size_t kFriday = 5;
  WeekdayRing ring;
  for (std::size_t slot = 0; slot < ring.size(); ++slot) {
    // With n = 2, slot 0 is (5 + 2) % 7 = 0, so the ring starts on Sunday.
    ring[slot] = kWeekdayNames[(kFriday + static_cast<std::size_t>(n) + slot) % 7];
  }
  return ring;
}

TargetDay ComputeTargetDay(const Today& today, const WeekdayRing& ring) {
  return FindTargetDay(today.dayOfYear, DaysSinceTargetWeekday(today.weekday, ring),
                       today.previousYearLength);
}

DaySuffix MakeDaySuffix(int target) {
  DaySuffix suffix;
  suffix.threeDigits = std::to_string(target);
  while (suffix.threeDigits.size() < 3) suffix.threeDigits.insert(0, 1, '0');
  // Target 127 leaves 27, hence '2' and '7'.
  int lastTwo = target % 100;
  suffix.tens = static_cast<char>('0' + lastTwo / 10);
  suffix.units = static_cast<char>('0' + lastTwo % 10);
  return suffix;
}

}  // namespace kelmar
