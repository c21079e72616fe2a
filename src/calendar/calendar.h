#pragma once

// The day of the year of the weekly release day, which the week's file names carry.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelmar {

// The weekday names as DOS gives them, Sunday first.
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};

// The seven weekdays from the one the week starts on: Friday, the release day, unless /O
// moves it on.
using WeekdayRing = std::array<std::string_view, 7>;

// The Gregorian rule: every fourth year, except centuries not divisible by 400.
bool IsLeapYear(int year);

// Today as the calendar needs it.
struct Today {
  int dayOfYear = 0;
  int previousYearLength = 365;
  std::string_view weekday;
};

// Whether every field of a clock reading lies in its range: a month of 1 to 12, a day that
// the month has in that year, a weekday of 0 to 6 and a time of day from 00:00:00 to
// 23:59:60. A reading outside them comes from a clock that does not work: it is a clock
// that cannot be read, never a number to count or look a name up with.
bool IsClockReadingInRange(const LocalTime& clock);

// Today from one reading of the clock, which the run makes once, so that a run that
// passes midnight cannot pair one day's number with the next day's weekday; nullopt when
// there is no reading or a field of it is out of range.
std::optional<Today> TodayFromClock(const std::optional<LocalTime>& clock);

// The ring that /On installs: it starts n days after Friday.
WeekdayRing OffsetRing(int n);

// Where the target day lies: its number in its own year, which is the previous one when the
// number is above today's.
struct TargetDay {
  int number = 0;
};

// The target day of the week that started on the ring's first day.
TargetDay ComputeTargetDay(const Today& today, const WeekdayRing& ring);

// The target day's number in the two forms written into entries.
struct DaySuffix {
  std::string threeDigits;  // unarchived entries: "005", "363"
  char tens = '0';          // archived entries: the last two decimal digits
  char units = '0';
};

DaySuffix MakeDaySuffix(int target);

}  // namespace kelmar
