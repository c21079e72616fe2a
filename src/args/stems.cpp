#include "args/stems.h"

#include "console/help.h"
#include "console/message.h"
#include "dos/ascii.h"

namespace kelmar {

namespace {

// The point and archive letter the stems get: those of DiffBase when the stems are taken.
std::string ArchiveSuffix(const RunState& run) {
  return run.diffBase.substr(run.diffBase.rfind('.'));
}

// Refuses a stem of more than 8 characters, shown as it was handed over.
void CheckStemLength(RunState& run, const char* label, const std::string& stem) {
  if (stem.size() <= 8) return;
  WriteMessage(
      run.os,
      {{kLightRed, label}, {kWhite, stem}, {kLightRed, " exceeds the max of 8 characters!"}});
  ShowHelpHint(run.os);
  run.os.EndRun(2);
}

}  // namespace

void TakeOneStem(RunState& run) {
  std::string suffix = ArchiveSuffix(run);
  CheckStemLength(run, " Filename: ", run.argBuffer);
  std::string stem = ToUpperAscii(run.argBuffer);
  run.unarchivedDiffBase = stem + ".";
  run.diffBase = stem + suffix;
  run.flags.singleFile = 'y';
}

void TakeTwoStems(RunState& run, const std::string& second) {
  std::string suffix = ArchiveSuffix(run);
  CheckStemLength(run, " Filename1: ", run.argBuffer);
  std::string first = ToUpperAscii(run.argBuffer);
  run.unarchivedDiffBase = first + ".";
  run.diffBase = first + suffix;
  run.argBuffer = second;
  CheckStemLength(run, " Filename2: ", run.argBuffer);
  std::string upper = ToUpperAscii(run.argBuffer);
  run.unarchivedListBase = upper + ".";
  run.listBase = upper + suffix;
}

}  // namespace kelmar
