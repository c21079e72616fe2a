#pragma once

// Texts the tests expect, written out in full rather than built from the program's own.

#include <cstdlib>
#include <string>

#include "kelmar_build.h"

namespace kelmar::testing {

// The bullet as the console writes it in a plain, non-UTF-8 locale.
inline const std::string kB = "\xfe";

// A message line in plain text: the bullet, the text and the line end.
inline std::string Line(const std::string& text, const std::string& end = "\n\n") {
  return kB + text + end;
}

// Plain console text as an 80-column screen shows it: a line that fills all 80 columns
// moves on to the next. Bells take no column.
inline std::string Wrapped(const std::string& text) {
  std::string out;
  int column = 0;
  for (char c : text) {
    out += c;
    if (c == '\n') {
      column = 0;
    } else if (c != '\a' && ++column == 80) {
      out += '\n';
      column = 0;
    }
  }
  return out;
}

// The banner's first line, which --version prints alone.
inline std::string VersionLine() {
  return std::string("KELMAR " KELMAR_VERSION " (286)  ") + KELMAR_BUILD_TAG;
}

// The edition the banner names: the one of this build, unless the end-to-end tests are
// pointed at another system's binary (KELMAR_E2E_EDITION, see e2e/binary.h).
inline std::string Edition() {
  const char* other = std::getenv("KELMAR_E2E_EDITION");
  return other && *other ? other : KELMAR_EDITION;
}

inline std::string Banner() {
  return VersionLine() + "\nWritten by the KELMAR developers\nMade for FidoNet sysops, " +
         Edition() + " edition\n\n";
}

// The help hint in plain text, with the bullet as the byte b. Its bell sounds only on a
// terminal; a log or a pipe gets the line ends alone.
inline std::string HelpHint(const std::string& b = "\xfe") {
  return "\n\n" + b + " Type Kelmar /h for Help\n\n";
}

// A refusal: its line, then the help hint.
inline std::string Refusal(const std::string& text) { return kB + text + HelpHint(); }

// The lines of a run that goes as far as the listing.
inline std::string Using(const std::string& listing = "FILES.BBS") {
  return Line(" Using: " + listing);
}
inline std::string JulianDate(int today) {
  return Line(" The Julian date today is: " + std::to_string(today));
}
inline std::string Changed(const std::string& from, const std::string& to) {
  return Line(" " + from + " now " + to);
}
inline std::string Updated(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " was successfully updated");
}
inline std::string AlreadyUpdated(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " already updated");
}
inline std::string DiskError() {
  return Line(" Abnormal program termination or disk error occured");
}
inline std::string ClockError() { return Line(" Error reading dostime"); }
// Another program at work on the listing.
inline std::string Locked(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " is locked by another program; try again later");
}
inline std::string ChangedMeanwhile(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " changed during the run; nothing written, try again later");
}
inline std::string ChangedWhileWritten(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " changed while it was written; try again later");
}
inline std::string ReplacedMeanwhile(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " was replaced during the run; nothing written, try again later");
}

// What was looked for and is not there: files in a directory, entries in the listing.
inline std::string NotFoundIn(const std::string& names, const std::string& place) {
  return Refusal(" " + names + " not found in " + place);
}
inline std::string NotFoundHere(const std::string& names) {
  return NotFoundIn(names, "current directory");
}
inline std::string NotFoundInSubdirectory(const std::string& names, const std::string& directory) {
  return NotFoundIn(names, directory + " subdirectory");
}

// The refusals of the command line and of the environment. The label of a stem is
// Filename, Filename1 or Filename2.
inline std::string StemTooLong(const std::string& label, const std::string& stem) {
  return Refusal(" " + label + ": " + stem + " exceeds the max of 8 characters!");
}
inline std::string MissingPath(const std::string& path) {
  return Refusal(" Path: " + path + " does not exist.");
}
inline std::string PathTooLong(const std::string& path) {
  return Refusal(" Path: " + path + " is too long.");
}
inline std::string InvalidSubdirectory(const std::string& path) {
  return Refusal(" " + path + " is not a valid subdirectory pathname!");
}
inline std::string NewsBaseTooShort(const std::string& base) {
  return Refusal(" /Fxxxxx parameter name: " + base + " is less than the 2 required characters!");
}
inline std::string NewsBaseTooLong(const std::string& base) {
  return Refusal(" /Fxxxxx parameter name: " + base +
                 " exceeds the max of 7 allowable characters!");
}
inline std::string LoneDash() {
  return Refusal(" Argument: - is not a switch, a filename or a path!");
}
inline std::string InvalidListingName(const std::string& value) {
  return Line(" KELMAR environment variable: " + value + " is invalid!") +
         Line(" Only a VALID DOS Filename (with no path specifier) can be used.");
}

// The switch lines of the help screen, down to the blank line after the stems line.
inline std::string HelpSwitchLines(const std::string& listing) {
  return "  Kelmar /H       -  this help screen\n"
         "  Kelmar /On      -  use n days (0-6) offset from Friday\n"
         "  Kelmar /F       -  look for FNEWS???.??? in " +
         listing +
         "\n"
         "  Kelmar /Fsnews  -  look for SNEWS???.??? in " +
         listing +
         "\n"
         "  Kelmar /A       -  look for NODEDIFF.A?? NODELIST.A?? in " +
         listing +
         "\n"
         "  Kelmar /D       -  look for NODEDIFF.D?? NODELIST.D?? in " +
         listing +
         "\n"
         "  Kelmar /L       -  look for NODEDIFF.L?? NODELIST.L?? in " +
         listing +
         "\n"
         "  Kelmar /J       -  look for NODEDIFF.J?? NODELIST.J?? in " +
         listing +
         "\n"
         "  Kelmar /N       -  look for NODEDIFF.nnn (unarchived) in " +
         listing +
         "\n"
         "  Kelmar /P       -  look for NODEDIFF.P?? NODELIST.P?? in " +
         listing +
         "\n"
         "  Kelmar /Z       -  look for NODEDIFF.Z?? NODELIST.Z?? in " +
         listing +
         "\n\n"
         "  [filname1] [filname2] - if filename(s) are different from defaults\n\n";
}

inline const char* const kFormatLine =
    " Commandline format: Kelmar [/option] [/offset] [filname1] [filname2] [d:\\path]\n";
inline const char* const kDefaultLine =
    " NODEDIFF.A?? and NODELIST.A?? in the current directory is the default\n";
inline std::string PathLine(const std::string& listing) {
  return " [d:\\path] required if " + listing + " and filname(s) not in current directory\n";
}

// The help screen's last lines: a blank line, then one for each long option.
inline const char* const kLongOptionLines =
    "\n  kelmar --dry-run  -  all but the writes; ends as the run would"
    "\n  kelmar --log=FILE -  one line per run appended to FILE"
    "\n  kelmar --quiet    -  a line for each rewrite and one for the outcome"
    "\n  kelmar --help     -  this help\n  kelmar --version  -  the version line\n";

// What /H, /? and --help show alike, and a refused switch after its line.
inline std::string HelpScreen(const std::string& listing = "FILES.BBS",
                              const std::string& b = "\xfe") {
  return b + kFormatLine + b + " Valid /option switches are:\n\n" + HelpSwitchLines(listing) + b +
         kDefaultLine + b + PathLine(listing) + kLongOptionLines;
}

// The same text with its blank lines left out, as --quiet shows it.
inline std::string WithoutBlankLines(std::string text) {
  for (std::size_t at; (at = text.find("\n\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}
inline std::string WouldUpdate(const std::string& listing = "FILES.BBS") {
  return Line(" " + listing + " would be updated; nothing was written (dry run)");
}
inline std::string InvalidSwitch() { return Line(" Invalid /option parameter") + HelpScreen(); }
inline std::string InvalidOffset() {
  return Line(" Ooops!  Only 0-6 are valid offset parameters!") + HelpScreen();
}

// The help screen as a colour terminal receives it (the bullet as its UTF-8 glyph).
inline std::string HelpScreenInColour(const std::string& listing = "FILES.BBS") {
  const std::string w = "\x1b[97m", b = "\u25a0", y = "\x1b[93m";
  return w + b + "\x1b[92m" + kFormatLine + w + b + "\x1b[95m Valid /option switches are:\n\n" + w +
         HelpSwitchLines(listing) + b + y + kDefaultLine + w + b + y + PathLine(listing) + "\n" +
         w + (kLongOptionLines + 1);
}

inline std::string HelpHintInColour() {
  return "\n\n\x1b[97m\u25a0\x1b[37m Type\x1b[97m Kelmar /h\x1b[37m for Help\n\a\n";
}

}  // namespace kelmar::testing
