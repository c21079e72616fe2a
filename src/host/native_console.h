#pragma once

namespace kelmar {

// A console that takes colours and the screen clear through calls of its own rather than
// as escape sequences within the text (the Windows console). The program picks one, or
// none, once at its start; the console then uses it only when standard output is that
// console. Cosmetic: a call that fails loses no text, so none reports failure.
class NativeConsole {
 public:
  virtual ~NativeConsole() = default;
  // The foreground, one of the 16 text-mode colours in their DOS order; the background
  // stays as it was found.
  virtual void SetColour(int colour) = 0;
  // The colours the console had when the run started.
  virtual void RestoreColours() = 0;
  // Every cell blank in the current colours, the cursor at the top left.
  virtual void Clear() = 0;
};

}  // namespace kelmar
