// The dated examples of README.md and kelmar(1), run through the binary on their own date:
// a log line the documents show is the line the binary appends on that date, day number
// and all.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/binary.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

// The file area an example's line names, as it stands before the run: its listing and the
// weekly files that have arrived, and the arguments before the area's path.
struct ExampleArea {
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
};

const std::map<std::string, ExampleArea>& ExampleAreas() {
  static const std::map<std::string, ExampleArea> areas = {
      // This week's files have come: both entries move on from last week's.
      {"/srv/bbs/nodes",
       {.args = {"/Z"},
        .files = {{"FILES.BBS",
                   "NODEDIFF.Z52  Weekly nodediff\r\nNODELIST.Z52  Weekly nodelist\r\n"},
                  {"NODEDIFF.Z59", "diff"},
                  {"NODELIST.Z59", "list"}}}},
      // Another network's nodelist under a stem of its own, this week's not there yet:
      // last week's file does not count.
      {"/srv/bbs/fsx",
       {.args = {"/Z", "fsxnet"},
        .files = {{"FILES.BBS", "FSXNET.Z52  fsxNet nodelist\r\n"}, {"FSXNET.Z52", "list"}}}},
  };
  return areas;
}

std::string ReadDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process number is the one part of a line that no run can reproduce.
std::string WithoutPid(const std::string& line) {
  return std::regex_replace(line, std::regex(R"(kelmar\[\d+\])"), "kelmar[PID]");
}

struct DatedExample {
  std::string date;  // as FAKETIME takes it
  std::string area;
  std::string line;
};

// Every log line of a document: in README it stands between backquotes, in the manual on
// a line of its own.
std::vector<DatedExample> DatedExamples(const std::string& text) {
  static const std::regex logLine(
      R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) kelmar\[\d+\] (/[^:`\n]*): [^`\n]*)");
  std::vector<DatedExample> examples;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), logLine);
       it != std::sregex_iterator(); ++it) {
    examples.push_back({.date = (*it)[1], .area = (*it)[2], .line = (*it)[0]});
  }
  return examples;
}

TEST(Documents, EveryDatedExampleIsWhatTheBinaryLogsOnThatDate) {
  KELMAR_NOT_UNDER_WINE("the examples' areas are POSIX paths");
  for (const char* document : {KELMAR_README, KELMAR_MANUAL_PAGE}) {
    SCOPED_TRACE(document);
    const std::string text = ReadDocument(document);
    const std::vector<DatedExample> examples = DatedExamples(text);
    // A date anywhere else in the document would be an example this test does not run.
    const std::regex anyDate(R"(\b\d{4}-\d\d-\d\d\b)");
    const auto dates = std::distance(std::sregex_iterator(text.begin(), text.end(), anyDate),
                                     std::sregex_iterator());
    EXPECT_EQ(static_cast<std::size_t>(dates), examples.size())
        << "a date in the document that is not the start of a log line";
    EXPECT_FALSE(examples.empty());

    for (const DatedExample& example : examples) {
      SCOPED_TRACE(example.line);
      auto row = ExampleAreas().find(example.area);
      ASSERT_NE(row, ExampleAreas().end()) << "no area for this example in ExampleAreas()";
      TempDir dir;
      const std::string area = dir.path().string() + example.area;
      for (const auto& [name, bytes] : row->second.files)
        dir.Write(example.area.substr(1) + "/" + name, bytes);
      Invocation invocation;
      invocation.date = example.date;
      invocation.directory = dir.path().string();
      invocation.args = {"--log=" + (dir / "kelmar.log").string()};
      invocation.args.insert(invocation.args.end(), row->second.args.begin(),
                             row->second.args.end());
      invocation.args.push_back(area);
      RunBinary(invocation);

      std::string logged = dir.Read("kelmar.log");
      ASSERT_FALSE(logged.empty());
      ASSERT_EQ(logged.back(), '\n');
      logged.pop_back();
      // The area as the example names it, not under this test's folder.
      const auto at = logged.find(area + ": ");
      ASSERT_NE(at, std::string::npos) << logged;
      logged.replace(at, area.size(), example.area);
      EXPECT_EQ(WithoutPid(logged), WithoutPid(example.line));
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
