#include "console/console.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "host/environment.h"

namespace kelmar {

namespace {

// SGR foreground codes of the sixteen text-mode colours, in their DOS order.
constexpr std::array<int, 16> kSgrCode = {30, 34, 32, 36, 31, 35, 33, 37,
                                          90, 94, 92, 96, 91, 95, 93, 97};

bool IsSet(Host& host, const char* name) {
  std::optional<std::string> value = ReadVariable(host, name);
  return value && !value->empty();
}

bool WantsStyle(Host& host, bool terminal) {
  std::optional<std::string> force = ReadVariable(host, "CLICOLOR_FORCE");
  if (force && !force->empty() && *force != "0") return true;
  if (!terminal || IsSet(host, "NO_COLOR")) return false;
  return ReadVariable(host, "TERM").value_or("") != "dumb";
}

}  // namespace

Console::Console(Host& host, NativeConsole* native)
    : output_(host, native),
      terminal_(host.OutputIsTerminal()),
      styled_(WantsStyle(host, terminal_)),
      native_(styled_ && terminal_ && native != nullptr),
      utf8_(host.OutputTakesUtf8()) {
  if (!terminal_) output_.Gather();
}

// On a native console the text held so far goes out before each call, so that the calls
// and the text reach the screen in the order they were made.
void Console::ClearScreen() {
  if (native_) {
    output_.CallNative(HeldOutput::Call::kClear);
  } else if (styled_) {
    output_.Add("\x1b[H\x1b[2J");
  }
  column_ = 0;
}

void Console::SetTextColour(int colour) {
  if (!styled_ || colour < 0 || colour >= static_cast<int>(kSgrCode.size())) return;
  if (native_) {
    output_.CallNative(HeldOutput::Call::kSetColour, colour);
  } else {
    output_.Add("\x1b[" + std::to_string(kSgrCode[static_cast<std::size_t>(colour)]) + "m");
  }
  coloured_ = true;
}

void Console::WriteGlyphs(std::string_view text) {
  while (!text.empty()) {
    // Printable ASCII shows as itself in every locale: as much of it as the line still has
    // room for goes in with one append.
    std::size_t room = terminal_ ? static_cast<std::size_t>(kWidth - column_) : text.size();
    std::size_t plain = 0;
    while (plain < text.size() && plain < room && text[plain] >= 0x20 && text[plain] < 0x7F) {
      ++plain;
    }
    if (plain > 0) {
      output_.Add(text.substr(0, plain));
    } else if (auto c = static_cast<unsigned char>(text.front()); utf8_) {
      output_.Add(Cp437GlyphUtf8(c));
      plain = 1;
    } else {
      // Control bytes are shown as '?', the C1 range 0x80-0x9F included: an 8-bit terminal
      // takes 0x9B as CSI, and a description could then move the cursor or retitle the
      // window.
      bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
      output_.Add(control ? '?' : text.front());
      plain = 1;
    }
    Advance(static_cast<int>(plain));
    text.remove_prefix(plain);
  }
}

void Console::WriteControls(std::string_view text) {
  for (char c : text) {
    // A bell sounds only on a terminal; in a log or a pipe it is a stray control byte.
    if (c == '\a') {
      if (terminal_) output_.Add(c);
      continue;
    }
    if (c == '\n' && column_ == 0 && dropBlankLines_) continue;
    output_.Add(c);
    if (c == '\n') {
      column_ = 0;
    } else {
      Advance();
    }
  }
  output_.Send();
}

void Console::BreakLine() {
  if (column_ == 0) return;
  output_.SendLineEnd();
  column_ = 0;
}

void Console::Finish() {
  if (coloured_ && native_) {
    output_.CallNative(HeldOutput::Call::kRestoreColours);
  } else if (coloured_) {
    output_.Add("\x1b[0m");
  }
  coloured_ = false;
  output_.SendGathered();
}

// On a terminal a line that has filled all 80 columns moves the cursor to the next line,
// as the text screen does. Elsewhere the line goes on, and the count stops at the width:
// past it only whether a line was begun matters.
void Console::Advance(int columns) {
  column_ += columns;
  if (!terminal_) {
    column_ = std::min(column_, kWidth);
  } else if (column_ == kWidth) {
    output_.Add('\n');
    column_ = 0;
  }
}

void Console::Hold() {
  output_.Hold();
  heldColumn_ = column_;
  heldColoured_ = coloured_;
}

void Console::DropHeld() {
  if (!output_.DropHeld()) return;
  column_ = heldColumn_;
  coloured_ = heldColoured_;
}

}  // namespace kelmar
