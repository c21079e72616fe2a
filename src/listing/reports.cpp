/*
 * Writes each report as coloured pieces through run.os. Reports that finish the run hand their
 * exit code to EndRun last, after all their output, and count on it not returning.
 */
#include "listing/reports.h"

#include "console/help.h"

namespace kelmar {

void ReportUsing(RunState& run) {
  WriteMessage(run.os, {{kLightGrey, " Using: "}, {kLightGreen, run.listingName}});
  run.os.WriteStdout("\n\n");
}

void ReportAlreadyUpdated(RunState& run) {
  WriteMessage(run.os, {{kYellow, " " + run.listingName + " "}, {kWhite, "already updated"}});
  run.os.WriteStdout("\n\n");
  run.os.EndRun(6);
}

void ReportEntryMissing(RunState& run, std::initializer_list<Piece> patterns) {
  // Opens the message with no text of its own, because the caller's patterns come as a ready list
  // that WritePieces adds next.
  WriteMessage(run.os, {});
  WritePieces(run.os, patterns);
  WritePieces(run.os, {{kLightRed, " not found in"}, {kWhite, " " + run.listingName}});
  ShowHelpHint(run.os);
  run.os.EndRun(5);
}

void ReportRewrite(RunState& run, std::string_view oldWord, std::string_view newWord) {
  WriteMessage(run.os, {{kLightGrey, " " + std::string(oldWord) + " now "}, {kWhite, newWord}});
  run.os.WriteStdout("\n\n");
}

void ReportUpdated(RunState& run) {
  WriteMessage(run.os, {{kYellow, " " + run.listingName}, {kGreen, " was successfully updated"}});
  run.os.WriteStdout("\n\n");
  run.os.EndRun(0);
}

void ReportDiskError(RunState& run) {
  WriteMessage(run.os, {{kLightRed, " Abnormal program termination or disk error occured"}});
  run.os.WriteStdout("\n\a\a\n");
  run.os.EndRun(1);
}

void CloseAndReport(RunState& run) {
  int result = run.listing->CloseFile();
  // ReportDiskError does not return, so success is reported only for a close result of 0.
  if (result != 0) ReportDiskError(run);
  ReportUpdated(run);
}

}  // namespace kelmar
