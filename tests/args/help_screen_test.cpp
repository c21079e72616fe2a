/*
 * Checks the help screen and the closing hint, both as plain text and with terminal colours. The
 * screen tests hand a drawing call to Draw, which runs it on a Console over a FakeHost and returns
 * what the host collected. The other tests go through ShowRefusal or a whole RunFake, so they also
 * cover the exit code and the end of the output.
 */
#include "args/help_screen.h"

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/fake_run.h"
#include "support/stage.h"

namespace kelmar::testing {
namespace {

std::string Draw(FakeHost& host, const std::function<void(Console&)>& draw) {
  Console console(host, nullptr);
  draw(console);
  console.Finish();
  return host.output;
}

TEST(Help, ScreenInPlainText) {
  FakeHost host;
  std::string out = Draw(host, [](Console& console) { WriteHelpScreen(console, "FILES.LST"); });
  EXPECT_EQ(out, HelpScreen("FILES.LST"));
}

TEST(Help, ScreenInColour) {
  FakeHost host;
  host.terminal = true;
  host.utf8 = true;
  std::string out = Draw(host, [](Console& console) { WriteHelpScreen(console, "FILES.BBS"); });
  EXPECT_EQ(out, HelpScreenInColour() + "\x1b[0m");
}

TEST(Help, ScreenEndsTheRunWithSeven) {
  Options options;
  options.listingName = "FILES.LST";
  StageResult shown = ShowRefusal(ArgumentError{ArgumentError::Kind::kShowHelp, {}}, options);
  EXPECT_EQ(shown.code, 7);
  EXPECT_EQ(shown.output, HelpScreen("FILES.LST"));
}

// The hint closes every refusal of an argument, in plain text and in colour.
TEST(Help, HintInPlainTextAndInColour) {
  const ArgumentError missing{ArgumentError::Kind::kMissingPath, "C", {}};
  EXPECT_EQ(ShowRefusal(missing).output, MissingPath("C"));
  FakeHost terminal;
  terminal.terminal = true;
  terminal.utf8 = true;
  terminal.AddFile("FILES.BBS", "");
  std::string out = RunFake(terminal, {"a", "b", "c"}).output;
  // The 4 is the length of the reset sequence "\x1b[0m". A shorter output must stop here, as the
  // start position for substr would wrap around.
  ASSERT_GE(out.size(), HelpHintInColour().size() + 4);
  EXPECT_EQ(out.substr(out.size() - HelpHintInColour().size() - 4), HelpHintInColour() + "\x1b[0m");
}

}  // namespace
}  // namespace kelmar::testing
