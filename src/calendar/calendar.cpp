#include "calendar/calendar.h"

namespace kelmar {

namespace {

struct SystemDate {
  int year = 0;
  int month = 0;  // 0 when the clock could not be read
  int day = 0;
};

SystemDate DateFromClock(const std::optional<LocalTime>& clock) {
  if (!clock) return SystemDate{};
  return SystemDate{clock->year, clock->month, clock->day};
}

// "Sun" to "Sat"; empty when the clock could not be read.
std::string_view WeekdayNameFromClock(const std::optional<LocalTime>& clock) {
  if (!clock || clock->weekday < 0 || clock->weekday > 6) return "";
  return kWeekdayNames[static_cast<std::size_t>(clock->weekday)];
}

// Day of the year, 1 for 1 January; 0 when the month is outside 1 to 12.
int DayOfYear(const SystemDate& date) {
  static constexpr std::array<int, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  if (date.month < 1 || date.month > 12) return 0;
  int leapDay = (date.month > 2 && IsLeapYear(date.year)) ? 1 : 0;
  return kDaysBefore[static_cast<std::size_t>(date.month - 1)] + leapDay + date.day;
}

// Days since the most recent target weekday: the first ring slot naming today's weekday.
int DaysSinceTargetWeekday(std::string_view weekday, const WeekdayRing& ring) {
  for (std::size_t slot = 0; slot < ring.size(); ++slot) {
    if (ring[slot] == weekday) return static_cast<int>(slot);
  }
  return 0;  // the ring holds all seven weekdays, so only an unreadable clock gets here
}

// back days before today, counting into a previous year of previousYearLength days.
TargetDay FindTargetDay(int today, int back, int previousYearLength) {
  if (today < 7 && back >= today) return {previousYearLength - (back - today)};
  return {today - back};
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::optional<Today> TodayFromClock(const std::optional<LocalTime>& clock) {
  SystemDate date = DateFromClock(clock);
  Today today;
  today.dayOfYear = DayOfYear(date);
  if (today.dayOfYear == 0) return std::nullopt;
  if (IsLeapYear(date.year - 1)) today.previousYearLength = 366;
  today.weekday = WeekdayNameFromClock(clock);
  return today;
}

WeekdayRing OffsetRing(int n) {
  constexpr std::size_t kFriday = 5;
  WeekdayRing ring;
  for (std::size_t slot = 0; slot < ring.size(); ++slot) {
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
  int lastTwo = target % 100;
  suffix.tens = static_cast<char>('0' + lastTwo / 10);
  suffix.units = static_cast<char>('0' + lastTwo % 10);
  return suffix;
}

}  // namespace kelmar
