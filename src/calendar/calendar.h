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

struct SystemDate {
  int year = 0;
  int month = 0;  // 0 when the clock could not be read
  int day = 0;
};

// Both are taken from one reading of the clock, which the run makes once, so that a run
// that passes midnight cannot pair one day's number with the next day's weekday.
SystemDate DateFromClock(const std::optional<LocalTime>& clock);
// "Sun" to "Sat"; empty when the clock could not be read.
std::string_view WeekdayNameFromClock(const std::optional<LocalTime>& clock);

// The Gregorian rule: every fourth year, except centuries not divisible by 400.
bool IsLeapYear(int year);

// Day of the year, 1 for 1 January; 0 when the month is outside 1 to 12.
int DayOfYear(const SystemDate& date);

// Today as the calendar needs it.
struct Today {
  int dayOfYear = 0;
  int previousYearLength = 365;
  std::string_view weekday;
};

// nullopt when the clock gives no usable month.
std::optional<Today> TodayFromClock(const std::optional<LocalTime>& clock);

// The ring that /On installs: it starts n days after Friday.
WeekdayRing OffsetRing(int n);

// Days since the most recent target weekday: the first ring slot naming today's weekday.
int DaysSinceTargetWeekday(std::string_view weekday, const WeekdayRing& ring);

// Where the target day lies: its number in its own year, which is the previous one when the
// number is above today's.
struct TargetDay {
  int number = 0;
};

// back days before today, counting into a previous year of previousYearLength days.
TargetDay FindTargetDay(int today, int back, int previousYearLength);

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
