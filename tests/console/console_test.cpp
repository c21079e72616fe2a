#include "console/console.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelmar::testing
