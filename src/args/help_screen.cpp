#include "args/help_screen.h"

#include <algorithm>
#include <span>
#include <string>

#include "args/option_table.h"
#include "console/message.h"

namespace kelmar {

namespace {

// "  Kelmar /On      -  use n days (0-6) offset from Friday": the start, the usage in a
// column as wide as the start leaves it, then the meaning.
std::string HelpLine(std::string_view start, std::size_t column, const OptionForm& form) {
  std::string line = std::string(start) + std::string(form.usage);
  line.resize(std::max(line.size(), column), ' ');
  line += "-  ";
  line += form.meaning;
  return line;
}

// The help lines of the table's rows, each on a line of its own; a switch whose lines
// name the listing ends them so.
void WriteHelpLines(Console& console, std::span<const OptionRow> rows, std::string_view start,
                    std::size_t column, std::string_view listingName) {
  for (const OptionRow& row : rows) {
    for (const OptionForm& form : row.forms) {
      if (form.usage.empty()) continue;
      std::string line = HelpLine(start, column, form);
      if (row.helpNamesListing) line += " in " + std::string(listingName);
      console.WriteGlyphs(line);
      console.WriteControls("\n");
    }
  }
}

// The column the long options' dashes stand in: one space after the longest usage, so
// that a new long option of any length keeps them in line.
std::size_t LongOptionColumn(std::string_view start) {
  std::size_t longest = 0;
  for (const OptionRow& row : LongOptionTable()) {
    for (const OptionForm& form : row.forms) longest = std::max(longest, form.usage.size());
  }
  return start.size() + longest + 1;
}

}  // namespace

void WriteHelpScreen(Console& console, std::string_view listingName) {
  const std::string name(listingName);
  // No line end follows the format line on the screen: the bullet and its 79 characters
  // fill the 80 columns, and the console itself moves on to the next line. Where nothing
  // wraps (a pipe, a file) the line is ended here, so the screen reads the same.
  WriteMessage(console, {{kLightGreen,
                          " Commandline format: Kelmar [/option] [/offset] [filname1] "
                          "[filname2] [d:\\path]"}});
  console.BreakLine();
  WriteMessage(console, {{kLightMagenta, " Valid /option switches are:"}});
  console.WriteControls("\n\n");
  // White is set once here and stays in force down to the bullet of the first yellow line.
  console.SetTextColour(kWhite);
  WriteHelpLines(console, SwitchTable(), "  Kelmar ", 18, listingName);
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
  console.WriteControls("\n\n");
  console.SetTextColour(kWhite);
  constexpr std::string_view kLongStart = "  kelmar ";
  WriteHelpLines(console, LongOptionTable(), kLongStart, LongOptionColumn(kLongStart), listingName);
}

}  // namespace kelmar
