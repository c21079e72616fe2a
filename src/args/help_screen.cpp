#include "args/help_screen.h"

#include <string>

#include "args/long_options.h"
#include "args/switches.h"
#include "console/message.h"

namespace kelmar {

namespace {

// "  Kelmar /On      -  use n days (0-6) offset from Friday": the usage in a column of
// nine, then the meaning.
std::string HelpLine(const SwitchHelp& help, bool namesListing, std::string_view listingName) {
  std::string line = "  Kelmar " + std::string(help.usage);
  line.resize(std::max<std::size_t>(line.size(), 18), ' ');
  line += "-  ";
  line += help.meaning;
  if (namesListing) line += " in " + std::string(listingName);
  return line;
}

}  // namespace

void WriteHelpScreen(Console& console, std::string_view listingName) {
  const std::string name(listingName);
  // No line end follows the format line: the bullet and its 79 characters fill the 80
  // columns, and the console itself moves on to the next line.
  WriteMessage(console, {{kLightGreen,
                          " Commandline format: Kelmar [/option] [/offset] [filname1] "
                          "[filname2] [d:\\path]"}});
  WriteMessage(console, {{kLightMagenta, " Valid /option switches are:"}});
  console.WriteControls("\n\n");
  // White is set once here and stays in force down to the bullet of the first yellow line.
  console.SetTextColour(kWhite);
  for (const Switch& row : SwitchTable()) {
    for (const SwitchHelp& help : row.help) {
      if (help.usage.empty()) continue;
      console.WriteGlyphs(HelpLine(help, row.helpNamesListing, listingName));
      console.WriteControls("\n");
    }
  }
  console.WriteControls("\n");
  console.WriteGlyphs("  [filname1] [filname2] - if filename(s) are different from defaults");
  console.WriteControls("\n\n");
  console.WriteGlyphs(kBullet);
  WritePieces(
      console,
      {{kYellow, " NODEDIFF.A?? and NODELIST.A?? in the current directory is the default"}});
  console.WriteControls("\n");
  WriteMessage(console, {{kYellow, " [d:\\path] required if " + name +
                                       " and filname(s) not in current directory"}});
  console.WriteControls("\n");
}

void WriteLongHelp(Console& console, std::string_view listingName) {
  WriteHelpScreen(console, listingName);
  console.WriteControls("\n");
  console.SetTextColour(kWhite);
  for (std::string_view line : kLongOptionHelp) {
    console.WriteGlyphs(line);
    console.WriteControls("\n");
  }
}

}  // namespace kelmar
