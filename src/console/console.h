#pragma once

// The 80-column colour text console, drawn on standard output. Coloured pieces, line ends
// and bells all go to the one stream in the order written, so a run started by cron or a
// mailer, with no terminal at all, still leaves its whole report in the log.

#include <string>
#include <string_view>

#include "host/host.h"

namespace kelmar {

class Console {
 public:
  // Decides once, from the host, whether colours and the screen clear are shown: only on a
  // terminal whose TERM is not "dumb", with NO_COLOR unset or empty; a CLICOLOR_FORCE other
  // than empty or "0" forces them on. They are escape sequences in the text, except on a
  // terminal that is the host's native console, which is given them through its own calls.
  explicit Console(Host& host);

  void ClearScreen();
  void SetTextColour(int colour);
  // Text of a piece: each byte is a code page 437 character taking one column.
  void WriteColoured(std::string_view text);
  // The program's own line ends and bells; bells only when standard output is a terminal.
  void WriteStdout(std::string_view text);
  // Restores the terminal's own colours if any were set and sends what is still held.
  void Finish();
  // Whether everything written so far reached standard output.
  bool AllWritten() const { return allWritten_; }

  static constexpr int kWidth = 80;

 private:
  void Advance();
  void Flush();

  Host& host_;
  bool terminal_;  // bells are written only then
  bool styled_;
  bool native_;  // colours and clear through the host's console calls, not escape sequences
  bool utf8_;
  bool coloured_ = false;
  bool allWritten_ = true;
  int column_ = 0;
  std::string pending_;
};

}  // namespace kelmar
