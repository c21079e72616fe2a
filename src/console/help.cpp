#include "console/help.h"

#include <string>

#include "console/message.h"

namespace kelmar {

void ShowHelpHint(Platform& os) {
  os.WriteStdout("\n\n");
  WriteMessage(os, {{kLightGrey, " Type"}, {kWhite, " Kelmar /h"}, {kLightGrey, " for Help"}});
  os.WriteStdout("\n\a\n");
}

void WriteHelpScreen(Platform& os, std::string_view listingName) {
  const std::string name(listingName);
  // No line end follows the format line: the bullet and its 79 characters fill the 80
  // columns, and the console itself moves on to the next line.
  WriteMessage(os, {{kLightGreen,
                     " Commandline format: Kelmar [/option] [/offset] [filname1] [filname2] "
                     "[d:\\path]"}});
  WriteMessage(os, {{kLightMagenta, " Valid /option switches are:"}});
  os.WriteStdout("\n\n");
  // White is set once here and stays in force down to the bullet of the first yellow line.
  os.SetTextColour(kWhite);
  const std::string lines[] = {
      "  Kelmar /H       -  this help screen",
      "  Kelmar /On      -  use n days (0-6) offset from Friday",
      "  Kelmar /F       -  look for FNEWS???.??? in " + name,
      "  Kelmar /Fsnews  -  look for SNEWS???.??? in " + name,
      "  Kelmar /A       -  look for NODEDIFF.A?? NODELIST.A?? in " + name,
      "  Kelmar /D       -  look for NODEDIFF.D?? NODELIST.D?? in " + name,
      "  Kelmar /L       -  look for NODEDIFF.L?? NODELIST.L?? in " + name,
      "  Kelmar /J       -  look for NODEDIFF.J?? NODELIST.J?? in " + name,
      "  Kelmar /N       -  look for NODEDIFF.nnn (unarchived) in " + name,
      "  Kelmar /P       -  look for NODEDIFF.P?? NODELIST.P?? in " + name,
      "  Kelmar /Z       -  look for NODEDIFF.Z?? NODELIST.Z?? in " + name,
  };
  for (const std::string& line : lines) {
    os.WriteColoured(line);
    os.WriteStdout(&line == &lines[std::size(lines) - 1] ? "\n\n" : "\n");
  }
  os.WriteColoured("  [filname1] [filname2] - if filename(s) are different from defaults");
  os.WriteStdout("\n\n");
  os.WriteColoured(kBullet);
  WritePieces(
      os, {{kYellow, " NODEDIFF.A?? and NODELIST.A?? in the current directory is the default"}});
  os.WriteStdout("\n");
  WriteMessage(os, {{kYellow, " [d:\\path] required if " + name +
                                  " and filname(s) not in current directory"}});
  os.WriteStdout("\n");
}

void ShowHelpScreen(Platform& os, std::string_view listingName) {
  WriteHelpScreen(os, listingName);
  os.EndRun(7);
}

}  // namespace kelmar
