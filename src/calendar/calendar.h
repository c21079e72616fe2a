#pragma once

// The day of the year of the weekly release day, which the week's file names carry.

#include "console/platform.h"
#include "state/run_state.h"

namespace kelmar {

// The Gregorian rule: every fourth year, except centuries not divisible by 400.
bool IsLeapYear(int year);

// Day of the year, 1 for 1 January; 0 when the month is outside 1 to 12.
int DayOfYear(const SystemDate& date);

// Where the target day lies: its number and whether it belongs to the previous year.
struct TargetDay {
  int number = 0;
  bool inPreviousYear = false;
};

// back days before today, counting into a previous year of previousYearLength days.
TargetDay FindTargetDay(int today, int back, int previousYearLength);

DaySuffix MakeDaySuffix(int target);

// Today's day number into the run state, or " Error reading dostime" and exit code 1 when
// the clock gives no usable month.
int ReadDayOfYear(RunState& run);

// Days since the most recent target weekday: the first ring slot naming today's weekday.
int DaysSinceTargetWeekday(RunState& run);

// The target day, yearWrapped and both forms of the day suffix.
void ComputeTargetDay(RunState& run);

}  // namespace kelmar
