#pragma once

// The 80-column colour text console, drawn on standard output. Coloured pieces, line ends
// and bells all go to the one stream in the order written, so a run started by cron or a
// mailer, with no terminal at all, still leaves its whole report in the log.

#include <string>
#include <string_view>

#include "console/held_output.h"
#include "host/host.h"
#include "host/native_console.h"

namespace kelmar {

class Console {
 public:
  // Decides once, from the host, whether colours and the screen clear are shown: only on a
  // terminal whose TERM is not "dumb", with NO_COLOR unset or empty; a CLICOLOR_FORCE other
  // than empty or "0" forces them on. They are escape sequences in the text, except on a
  // terminal when the program has a native console, which is given them through its calls.
  Console(Host& host, NativeConsole* native);

  void ClearScreen();
  void SetTextColour(int colour);
  // Text shown as it stands: each byte is a code page 437 glyph taking one column, control
  // bytes included, so nothing read from a file can move the cursor.
  void WriteGlyphs(std::string_view text);
  // The program's own line ends and bells, which move the cursor or sound rather than show;
  // bells only when standard output is a terminal. What is held so far goes out.
  void WriteControls(std::string_view text);
  // Moves to the start of a line unless the cursor is there already: a message that
  // follows text cut off in the middle of its line still begins a line of its own, and a
  // line that fills the screen's 80 columns is ended where nothing wraps. It allocates
  // nothing, since memory running out is what cuts text off.
  void BreakLine();
  // From now on no blank line is written: a line end at the start of a line is dropped.
  void DropBlankLines() { dropBlankLines_ = true; }
  bool DropsBlankLines() const { return dropBlankLines_; }
  // Restores the terminal's own colours if any were set and sends what is still held.
  void Finish();
  // Sends what was gathered (HeldOutput) unless it is held; it allocates nothing.
  void SendGathered() { output_.SendGathered(); }

  // From Hold on nothing reaches standard output, until Release sends it or DropHeld
  // forgets it and puts the cursor and colours back where they were (HeldOutput).
  void Hold();
  void ReadyToRelease() { output_.ReadyToRelease(); }
  // Room for bytes more of text before anything is added, so that adding them cannot fail
  // half-way through a line.
  void MakeRoom(std::size_t bytes) { output_.MakeRoom(bytes); }
  void Release() { output_.Release(); }
  void DropHeld();
  // Whether everything written so far reached standard output.
  bool AllWritten() const { return output_.AllWritten(); }

  // The screen's width: on a terminal a line that fills it moves on to the next, as the
  // text screen does. Elsewhere (a pipe, a file, cron's mail, the journal) nothing wraps
  // and each line is written whole, so that a log or a grep finds the message it holds.
  static constexpr int kWidth = 80;

 private:
  // Moves on by columns, at most as many as the line has left.
  void Advance(int columns = 1);

  HeldOutput output_;
  bool terminal_;  // bells are written, and lines wrapped at kWidth, only then
  bool styled_;
  bool native_;  // colours and clear through the native console's calls, not escape sequences
  bool utf8_;
  bool coloured_ = false;
  bool dropBlankLines_ = false;
  int column_ = 0;
  // Where the cursor was and whether colours were set when the output was held.
  int heldColumn_ = 0;
  bool heldColoured_ = false;
};

}  // namespace kelmar
