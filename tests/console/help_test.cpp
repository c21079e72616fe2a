/*
 * Compares the help screen and the help hint with their expected text, plain and in colour on a
 * UTF-8 terminal, and checks the code with which the screen ends the run.
 */
#include "console/help.h"

#include <gtest/gtest.h>

#include "support/expected.h"
#include "support/fake_run.h"

namespace kelmar::testing {
namespace {

// ShowHelpScreen leaves by throwing RunEnded, so EndRun(0) is reached only when draw returns. The
// output is read after the catch, and the exit code is dropped.
std::string Draw(FakeHost& host, const std::function<void(Platform&)>& draw) {
  Platform os(host);
  try {
    draw(os);
    os.EndRun(0);
  } catch (const RunEnded&) {
  }
  return host.output;
}

TEST(Help, ScreenInPlainText) {
  FakeHost host;
  std::string out = Draw(host, [](Platform& os) { ShowHelpScreen(os, "FILES.LST"); });
  EXPECT_EQ(out, HelpScreen("FILES.LST"));
}

TEST(Help, ScreenInColour) {
  FakeHost host;
  host.terminal = true;
  host.utf8 = true;
  std::string out = Draw(host, [](Platform& os) { ShowHelpScreen(os, "FILES.BBS"); });
  // The expected screen stops short of the final colour reset, so it is appended here.
  EXPECT_EQ(out, HelpScreenInColour() + "\x1b[0m");
}

// Catches RunEnded itself because Draw would swallow the code; a plain return falls through to
// FAIL.
TEST(Help, ScreenEndsTheRunWithSeven) {
  FakeHost host;
  Platform os(host);
  try {
    ShowHelpScreen(os, "FILES.BBS");
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.code, 7);
    return;
  }
  FAIL() << "the help screen returned";
}

TEST(Help, HintInPlainTextAndInColour) {
  FakeHost plain;
  EXPECT_EQ(Draw(plain, ShowHelpHint), HelpHint());
  FakeHost terminal;
  terminal.terminal = true;
  terminal.utf8 = true;
  EXPECT_EQ(Draw(terminal, ShowHelpHint), HelpHintInColour() + "\x1b[0m");
}

}  // namespace
}  // namespace kelmar::testing
