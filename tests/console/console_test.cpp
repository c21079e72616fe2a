#include "console/console.h"

#include <gtest/gtest.h>

#include <map>

#include "console/cp437.h"
#include "support/fake_host.h"

namespace kelmar::testing {
namespace {

std::string Render(FakeHost& host, const std::function<void(Console&)>& draw,
                   NativeConsole* native = nullptr) {
  Console console(host, native);
  draw(console);
  console.Finish();
  return host.output;
}

FakeHost Terminal() {
  FakeHost host;
  host.terminal = true;
  host.variables["TERM"] = "xterm";
  return host;
}

TEST(Console, ColoursAreSgrForegroundCodesInDosOrder) {
  const int codes[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    FakeHost host = Terminal();
    std::string out = Render(host, [&](Console& c) {
      c.SetTextColour(colour);
      c.WriteGlyphs("x");
    });
    EXPECT_EQ(out, "\x1b[" + std::to_string(codes[colour]) + "mx\x1b[0m") << colour;
  }
}

TEST(Console, ClearScreenAndColoursOnlyWhereWanted) {
  struct Case {
    bool terminal;
    std::map<std::string, std::string> variables;
    bool styled;
  };
  const Case cases[] = {
      {.terminal = true, .variables = {{"TERM", "xterm"}}, .styled = true},
      {.terminal = true, .styled = true},
      {.terminal = false, .variables = {{"TERM", "xterm"}}, .styled = false},
      {.terminal = true, .variables = {{"TERM", "dumb"}}, .styled = false},
      {.terminal = true, .variables = {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, .styled = false},
      {.terminal = true, .variables = {{"TERM", "xterm"}, {"NO_COLOR", ""}}, .styled = true},
      {.terminal = false, .variables = {{"CLICOLOR_FORCE", "1"}}, .styled = true},
      {.terminal = true,
       .variables = {{"TERM", "dumb"}, {"CLICOLOR_FORCE", "yes"}},
       .styled = true},
      {.terminal = false, .variables = {{"CLICOLOR_FORCE", "0"}}, .styled = false},
      {.terminal = false, .variables = {{"CLICOLOR_FORCE", ""}}, .styled = false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.terminal = c.terminal;
    host.variables = c.variables;
    std::string out = Render(host, [](Console& console) {
      console.ClearScreen();
      console.SetTextColour(12);
      console.WriteGlyphs("text");
      console.WriteControls("\n");
    });
    EXPECT_EQ(out, c.styled ? "\x1b[H\x1b[2J\x1b[91mtext\n\x1b[0m" : "text\n")
        << "terminal " << c.terminal << " variables " << ::testing::PrintToString(c.variables);
  }
}

TEST(Console, NoResetWhenNoColourWasSet) {
  FakeHost host = Terminal();
  EXPECT_EQ(Render(host, [](Console& c) { c.WriteControls("\n"); }), "\n");
}

TEST(Console, ALineThatFillsEightyColumnsMovesToTheNext) {
  FakeHost host = Terminal();
  host.variables["NO_COLOR"] = "1";
  std::string out = Render(host, [](Console& c) {
    c.WriteGlyphs(std::string(79, 'a'));
    c.WriteControls("\a");  // a bell takes no column
    c.WriteGlyphs("b");
    c.WriteGlyphs("c");
    c.WriteControls("\n\n");
    c.WriteGlyphs(std::string(40, 'd'));
    c.WriteControls("\n");
    c.WriteGlyphs(std::string(160, 'e'));
  });
  EXPECT_EQ(out, std::string(79, 'a') + "\ab\nc\n\n" + std::string(40, 'd') + "\n" +
                     std::string(80, 'e') + "\n" + std::string(80, 'e') + "\n");
}

// The 80 columns are the screen's: where standard output is no terminal (a pipe, a file,
// cron's mail, the journal) each line goes out whole, coloured or not, in any locale, and
// a line end after a full line still ends it there, since nothing else did.
TEST(Console, OnlyATerminalBreaksLinesAtEightyColumns) {
  struct Case {
    const char* name;
    bool terminal;
    std::map<std::string, std::string> variables;
    bool utf8 = false;
  };
  const Case cases[] = {
      {"Terminal", true, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}},
      {"Dumb terminal", true, {{"TERM", "dumb"}}},
      {"UTF-8 terminal", true, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true},
      {"Pipe", false, {}},
      {"UTF-8 pipe", false, {}, true},
      {"Pipe in colour", false, {{"CLICOLOR_FORCE", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.terminal = c.terminal;
    host.utf8 = c.utf8;
    host.variables = c.variables;
    std::string out = Render(host, [](Console& console) {
      console.WriteGlyphs(std::string(100, 'a') + "\xc4");
      console.WriteControls("\n");
      console.WriteGlyphs(std::string(80, 'b'));
      console.WriteControls("\n");
      console.WriteGlyphs(std::string(80, 'c'));
      console.BreakLine();
      console.WriteGlyphs("d");
    });
    std::string dash = c.utf8 ? "\u2500" : "\xc4";
    std::string a = std::string(100, 'a') + dash, b(80, 'b'), cs(80, 'c');
    std::string expected = c.terminal ? std::string(80, 'a') + "\n" + std::string(20, 'a') + dash +
                                            "\n" + b + "\n\n" + cs + "\nd"
                                      : a + "\n" + b + "\n" + cs + "\nd";
    EXPECT_EQ(out, expected);
  }
}

// --quiet: no line end at the start of a line, wherever it comes from; bells stay.
TEST(Console, DroppingBlankLinesKeepsEveryLineEndThatEndsALine) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    FakeHost host;
    host.terminal = terminal;
    host.variables["NO_COLOR"] = "1";
    std::string out = Render(host, [](Console& c) {
      c.DropBlankLines();
      c.WriteControls("\n");
      c.WriteGlyphs("a");
      c.WriteControls("\n\n");
      c.WriteGlyphs("b");
      c.WriteControls("\n\a\a\n");
      c.WriteGlyphs(std::string(80, 'c'));
      c.WriteControls("\n\n");
      c.WriteGlyphs("d");
      c.BreakLine();
      c.BreakLine();
    });
    EXPECT_EQ(out, "a\nb\n" + std::string(terminal ? "\a\a" : "") + std::string(80, 'c') + "\nd\n");
  }
}

TEST(Console, WrapsThePlainTextAndTheTerminalAlike) {
  FakeHost host = Terminal();
  std::string out = Render(host, [](Console& c) {
    c.SetTextColour(15);
    c.WriteGlyphs(std::string(80, 'a'));
    c.SetTextColour(14);
    c.WriteGlyphs("b");
  });
  EXPECT_EQ(out, "\x1b[97m" + std::string(80, 'a') + "\n\x1b[93mb\x1b[0m");
}

TEST(Console, Utf8LocaleShowsCodePage437Glyphs) {
  FakeHost host;
  host.utf8 = true;
  std::string out = Render(host, [](Console& c) {
    c.WriteGlyphs("\xfe A\x1b]0;x\x07\x7f\x82\x01");
    c.WriteControls("\n\a");
  });
  EXPECT_EQ(out, "\u25a0 A\u2190]0;x\u2022\u2302\u00e9\u263a\n");
}

// A bell sounds on a terminal only; in a log, a pipe or under cron it would be a stray
// control byte. Forcing colours does not force bells.
TEST(Console, BellsOnlyOnATerminal) {
  struct Case {
    bool terminal;
    std::map<std::string, std::string> variables;
    std::string out;
  };
  const Case cases[] = {
      {.terminal = true, .variables = {}, .out = "a\n\a\a\n"},
      {.terminal = true, .variables = {{"NO_COLOR", "1"}}, .out = "a\n\a\a\n"},
      {.terminal = true, .variables = {{"TERM", "dumb"}}, .out = "a\n\a\a\n"},
      {.terminal = false, .variables = {}, .out = "a\n\n"},
      {.terminal = false, .variables = {{"CLICOLOR_FORCE", "1"}}, .out = "a\n\n"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.terminal = c.terminal;
    host.variables = c.variables;
    std::string out = Render(host, [](Console& console) {
      console.WriteGlyphs("a");
      console.WriteControls("\n\a\a\n");
    });
    EXPECT_EQ(out, c.out) << "terminal " << c.terminal << " variables "
                          << ::testing::PrintToString(c.variables);
  }
}

TEST(Console, Utf8GlyphsTakeOneColumnEach) {
  FakeHost host;
  host.terminal = true;
  host.utf8 = true;
  std::string out = Render(host, [](Console& c) { c.WriteGlyphs(std::string(81, '\xc4')); });
  std::string line;
  for (int i = 0; i < 80; ++i) line += "\u2500";
  EXPECT_EQ(out, line + "\n\u2500");
}

// Outside UTF-8 a byte goes out as it is unless a terminal would take it as a control:
// below 0x20, 0x7F, and the C1 range 0x80-0x9F, where 0x9B alone starts a CSI sequence.
TEST(Console, OtherLocalesPassHighBytesAndHideControls) {
  struct Case {
    std::string text, out;
  };
  const Case cases[] = {
      {.text = "\xfe\xa0\xe9\xff", .out = "\xfe\xa0\xe9\xff"},
      {.text = "\x1b[31m\x7f\tz", .out = "?[31m??z"},
      {.text = std::string("a\0b", 3), .out = "a?b"},
      {.text = "\x9b"
               "2J\x9d"
               "0;title\x9c",
       .out = "?2J?0;title?"},
      {.text = "\x7f\x80\x9f\xa0", .out = "???\xa0"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    std::string out = Render(host, [&](Console& console) { console.WriteGlyphs(c.text); });
    EXPECT_EQ(out, c.out) << c.text;
  }
}

// A native console (the Windows one) takes colours, their restoring and the clear through
// its calls, in order with the text, and no escape sequence reaches the text; redirected
// output is plain text even then.
TEST(Console, ANativeConsoleTakesColourAndClearAsCalls) {
  struct Case {
    bool terminal;
    std::string out;
  };
  const Case cases[] = {
      {.terminal = true, .out = "<clear><colour 14>Using\n<colour 12>x\n<restore>"},
      {.terminal = false, .out = "Using\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "a terminal" : "redirected");
    FakeHost host;
    host.terminal = c.terminal;
    FakeNativeConsole native(host);
    std::string out = Render(
        host,
        [](Console& console) {
          console.ClearScreen();
          console.SetTextColour(14);
          console.WriteGlyphs("Using");
          console.WriteControls("\n");
          console.SetTextColour(12);
          console.WriteGlyphs("x");
          console.WriteControls("\n");
        },
        &native);
    EXPECT_EQ(out, c.out);
  }
}

// Code page 437 as the IBM PC's text screen shows it, byte by byte, in UTF-8: Unicode's
// mapping of the code page for 0x80-0xFF, ASCII for 0x20-0x7E, and for the control bytes the
// screen's picture glyphs (0x01 a smiling face ... 0x1F a triangle, 0x7F a house), but for
// byte 0, which the screen shows blank.
const char* const kCodePage437[256] = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",  // 00
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",  // 08
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",  // 10
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",  // 18
    " ",      "!",      "\"",     "#",      "$",      "%",      "&",      "'",       // 20
    "(",      ")",      "*",      "+",      ",",      "-",      ".",      "/",       // 28
    "0",      "1",      "2",      "3",      "4",      "5",      "6",      "7",       // 30
    "8",      "9",      ":",      ";",      "<",      "=",      ">",      "?",       // 38
    "@",      "A",      "B",      "C",      "D",      "E",      "F",      "G",       // 40
    "H",      "I",      "J",      "K",      "L",      "M",      "N",      "O",       // 48
    "P",      "Q",      "R",      "S",      "T",      "U",      "V",      "W",       // 50
    "X",      "Y",      "Z",      "[",      "\\",     "]",      "^",      "_",       // 58
    "`",      "a",      "b",      "c",      "d",      "e",      "f",      "g",       // 60
    "h",      "i",      "j",      "k",      "l",      "m",      "n",      "o",       // 68
    "p",      "q",      "r",      "s",      "t",      "u",      "v",      "w",       // 70
    "x",      "y",      "z",      "{",      "|",      "}",      "~",      "\u2302",  // 78
    "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5", "\u00E7",  // 80
    "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4", "\u00C5",  // 88
    "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9",  // 90
    "\u00FF", "\u00D6", "\u00DC", "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192",  // 98
    "\u00E1", "\u00ED", "\u00F3", "\u00FA", "\u00F1", "\u00D1", "\u00AA", "\u00BA",  // A0
    "\u00BF", "\u2310", "\u00AC", "\u00BD", "\u00BC", "\u00A1", "\u00AB", "\u00BB",  // A8
    "\u2591", "\u2592", "\u2593", "\u2502", "\u2524", "\u2561", "\u2562", "\u2556",  // B0
    "\u2555", "\u2563", "\u2551", "\u2557", "\u255D", "\u255C", "\u255B", "\u2510",  // B8
    "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C", "\u255E", "\u255F",  // C0
    "\u255A", "\u2554", "\u2569", "\u2566", "\u2560", "\u2550", "\u256C", "\u2567",  // C8
    "\u2568", "\u2564", "\u2565", "\u2559", "\u2558", "\u2552", "\u2553", "\u256B",  // D0
    "\u256A", "\u2518", "\u250C", "\u2588", "\u2584", "\u258C", "\u2590", "\u2580",  // D8
    "\u03B1", "\u00DF", "\u0393", "\u03C0", "\u03A3", "\u03C3", "\u00B5", "\u03C4",  // E0
    "\u03A6", "\u0398", "\u03A9", "\u03B4", "\u221E", "\u03C6", "\u03B5", "\u2229",  // E8
    "\u2261", "\u00B1", "\u2265", "\u2264", "\u2320", "\u2321", "\u00F7", "\u2248",  // F0
    "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F", "\u00B2", "\u25A0", "\u00A0",  // F8
};

TEST(CodePage437, EveryByteShowsTheGlyphOfTheStandardMapping) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Cp437GlyphUtf8(static_cast<unsigned char>(byte)), kCodePage437[byte])
        << "byte 0x" << std::hex << byte;
  }
}

// The console shows the same glyphs, one column each, wherever a byte stands in the text.
TEST(Console, Utf8ShowsAllTwoHundredAndFiftySixGlyphs) {
  FakeHost host;
  host.terminal = true;
  host.utf8 = true;
  std::string bytes;
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    bytes += static_cast<char>(byte);
    expected += kCodePage437[byte];
    if ((byte + 1) % Console::kWidth == 0) expected += "\n";
  }
  EXPECT_EQ(Render(host, [&](Console& c) { c.WriteGlyphs(bytes); }), expected);
}

// A message after text cut off in the middle of its line starts a line of its own; at the
// start of a line (nothing written yet, after a line end, after a clear, after a line that
// filled all 80 columns) there is nothing to break.
TEST(Console, BreakLineEndsALineOnlyWhereOneWasBegun) {
  struct Case {
    const char* name;
    std::function<void(Console&)> before;
    std::string out;  // with "|" where the break leaves the cursor
  };
  const Case cases[] = {
      {"Nothing written", [](Console&) {}, "|"},
      {"After a line end",
       [](Console& c) {
         c.WriteGlyphs("ab");
         c.WriteControls("\n");
       },
       "ab\n|"},
      {"After a clear",
       [](Console& c) {
         c.WriteGlyphs("ab");
         c.ClearScreen();
       },
       "ab|"},
      {"After a full line", [](Console& c) { c.WriteGlyphs(std::string(80, 'x')); },
       std::string(80, 'x') + "\n|"},
      {"In a line", [](Console& c) { c.WriteGlyphs("abc"); }, "abc\n|"},
      {"One column short of a full line", [](Console& c) { c.WriteGlyphs(std::string(79, 'x')); },
       std::string(79, 'x') + "\n|"},
      {"After a bell",
       [](Console& c) {
         c.WriteGlyphs("a");
         c.WriteControls("\a");
       },
       "a\n|"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    std::string out = Render(host, [&](Console& console) {
      c.before(console);
      console.BreakLine();
      console.WriteGlyphs("|");
      console.BreakLine();
      console.BreakLine();  // a second break right after the first adds nothing
    });
    EXPECT_EQ(out, c.out + "\n") << c.name;
  }
}

}  // namespace
}  // namespace kelmar::testing
