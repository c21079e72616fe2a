#include "args/switches.h"

#include <array>

#include "console/help.h"
#include "console/message.h"
#include "dos/ascii.h"

namespace kelmar {

namespace {

void SetArchiveLetter(RunState& run, char letter) {
  // The letter follows the point of the default names; stems taken later carry it over.
  run.diffBase[9] = letter;
  run.listBase[9] = letter;
}

void SetOffset(RunState& run) {
  char digit = run.argBuffer.size() > 2 ? run.argBuffer[2] : '\0';
  if (digit < '0' || digit > '6') {
    WriteMessage(run.os, {{kLightRed, " Ooops!  Only 0-6 are valid offset parameters!"}});
    run.os.WriteStdout("\n\a\n");
    ShowHelpScreen(run.os, run.listingName);
  }
  run.weekdayRing = OffsetRing(digit - '0');
}

void SetNewsMode(RunState& run) {
  run.flags.newsMode = 'y';
  run.newsBase = run.argBuffer.size() > 2 ? ToUpperAscii(run.argBuffer.substr(2)) : "FNEWS";
  const char* complaint = nullptr;
  if (run.newsBase.size() > 7) {
    complaint = " exceeds the max of 7 allowable characters!";
  } else if (run.newsBase.size() < 2) {
    complaint = " is less than the 2 required characters!";
  }
  if (!complaint) return;
  WriteMessage(
      run.os,
      {{kLightRed, " /Fxxxxx parameter name: "}, {kWhite, run.newsBase}, {kLightRed, complaint}});
  ShowHelpHint(run.os);
  run.os.EndRun(2);
}

}  // namespace

const WeekdayRing& OffsetRing(int n) {
  static const std::array<WeekdayRing, 7> kRings = [] {
    static constexpr std::array<const char*, 7> kWeek = {"Fri", "Sat", "Sun", "Mon",
                                                         "Tue", "Wed", "Thu"};
    std::array<WeekdayRing, 7> rings;
    for (std::size_t row = 0; row < 7; ++row) {
      for (std::size_t slot = 0; slot < 7; ++slot) rings[row][slot] = kWeek[(row + slot) % 7];
    }
    return rings;
  }();
  return kRings[static_cast<std::size_t>(n)];
}

void ParseSwitch(RunState& run) {
  const std::string& arg = run.argBuffer;
  if (arg.empty() || arg[0] != '/') {
    run.flags.notOption = 'y';
    return;
  }
  char key = arg.size() > 1 ? arg[1] : '\0';
  switch (ToUpperAscii(key)) {
    case 'A':
    case 'D':
    case 'L':
    case 'J':
    case 'P':
    case 'Z':
      SetArchiveLetter(run, ToUpperAscii(key));
      return;
    case 'N':
      run.flags.unarchived = 'y';
      return;
    case 'O':
      SetOffset(run);
      return;
    case 'F':
      SetNewsMode(run);
      return;
    case '?':
    case 'H':
      ShowHelpScreen(run.os, run.listingName);
    default:
      WriteMessage(run.os, {{kLightRed, " Invalid /option parameter"}});
      run.os.WriteStdout("\n\a\n");
      ShowHelpScreen(run.os, run.listingName);
  }
}

}  // namespace kelmar
