#include "calendar/calendar.h"

#include <array>

#include "console/message.h"

namespace kelmar {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DayOfYear(const SystemDate& date) {
  static constexpr std::array<int, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  if (date.month < 1 || date.month > 12) return 0;
  int leapDay = (date.month > 2 && IsLeapYear(date.year)) ? 1 : 0;
  return kDaysBefore[static_cast<std::size_t>(date.month - 1)] + leapDay + date.day;
}

TargetDay FindTargetDay(int today, int back, int previousYearLength) {
  if (today < 7 && back >= today) return {previousYearLength - (back - today), true};
  return {today - back, false};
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

int ReadDayOfYear(RunState& run) {
  SystemDate date = run.os.ReadSystemDate();
  if (IsLeapYear(date.year - 1)) run.previousYearLength = 366;
  run.today = DayOfYear(date);
  if (run.today == 0) {
    WriteMessage(run.os, {{kLightRed, " Error reading dostime"}});
    run.os.WriteStdout("\n\a\a\n");
    run.os.EndRun(1);
  }
  return run.today;
}

int DaysSinceTargetWeekday(RunState& run) {
  std::string weekday = run.os.ReadWeekdayName();
  for (std::size_t slot = 0; slot < run.weekdayRing.size(); ++slot) {
    if (run.weekdayRing[slot] == weekday) return static_cast<int>(slot);
  }
  return 0;  // the ring holds all seven weekdays, so only an unreadable clock gets here
}

void ComputeTargetDay(RunState& run) {
  TargetDay target = FindTargetDay(run.today, DaysSinceTargetWeekday(run), run.previousYearLength);
  if (target.inPreviousYear) run.flags.yearWrapped = 'y';
  run.daySuffix = MakeDaySuffix(target.number);
}

}  // namespace kelmar
