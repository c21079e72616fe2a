// Every exit code where the people who run the program read about it: README's table and
// the range its introduction gives, kelmar(1)'s EXIT STATUS, and the systemd unit and the
// Windows batch file, which must either try a code again or not, deliberately, and alike.
// A code added to ExitCode fails these until each document says what it means.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outcome/stops.h"

namespace kelmar::testing {
namespace {

std::vector<int> AllCodes() {
  std::vector<int> codes;
  for (int code = 0; code < static_cast<int>(ExitCode::kEnd); ++code) codes.push_back(code);
  return codes;
}

std::vector<std::string> Lines(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines after the one that is heading, up to the next line that begins as a heading
// of that kind does (prefix: "#", ".Sh ").
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading,
                                 const std::string& prefix) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) {
      in = line == heading;
    } else if (in) {
      section.push_back(line);
    }
  }
  return section;
}

// The numbers of the lines that match, in their order.
std::vector<int> Numbered(const std::vector<std::string>& lines, const std::regex& item) {
  std::vector<int> codes;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_match(line, m, item)) codes.push_back(std::stoi(m[1]));
  }
  return codes;
}

TEST(ExitCodes, READMEsTableHasARowForEachCode) {
  std::vector<std::string> table = Section(Lines(KELMAR_README), "### Exit codes", "#");
  EXPECT_EQ(Numbered(table, std::regex(R"(\| (\d+) \|.*)")), AllCodes());
}

TEST(ExitCodes, READMEsIntroductionGivesTheirRange) {
  std::ifstream in(KELMAR_README, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  std::string readme = text.str();
  ASSERT_TRUE(std::regex_search(readme, m, std::regex(R"(exit codes (\d+) to (\d+))")));
  EXPECT_EQ(std::stoi(m[1]), AllCodes().front());
  EXPECT_EQ(std::stoi(m[2]), AllCodes().back());
}

TEST(ExitCodes, TheManualHasAnItemForEachCode) {
  std::vector<std::string> items = Section(Lines(KELMAR_MANUAL_PAGE), ".Sh EXIT STATUS", ".Sh ");
  EXPECT_EQ(Numbered(items, std::regex(R"(\.It (\d+))")), AllCodes());
}

// The codes the unit tries again, as its comments say: this week's files not here yet, and
// a passing failure (another program's lock, a full disk). Every other failure must be in
// RestartPreventExitStatus, which stops the retries: left out, it would be tried every 30
// minutes for two days, and a bad argument or a missing listing never mends itself.
const std::set<int> kRetried = {static_cast<int>(ExitCode::kDiskError),
                                static_cast<int>(ExitCode::kFilesNotYet)};

// The numbers a setting of the unit lists; its names (CHDIR, SIGSEGV) left out.
std::set<int> UnitSetting(const std::string& name) {
  std::set<int> numbers;
  bool found = false;
  for (const std::string& line : Lines(KELMAR_SYSTEMD_UNIT)) {
    if (!line.starts_with(name + "=")) continue;
    found = true;
    std::istringstream words(line.substr(name.size() + 1));
    for (std::string word; words >> word;) {
      if (word.find_first_not_of("0123456789") == std::string::npos)
        numbers.insert(std::stoi(word));
    }
  }
  EXPECT_TRUE(found) << "no " << name << " in " << KELMAR_SYSTEMD_UNIT;
  return numbers;
}

TEST(ExitCodes, TheUnitTriesAgainOnlyTheCodesMeantToBeTriedAgain) {
  const std::set<int> final = UnitSetting("RestartPreventExitStatus");
  std::set<int> success = UnitSetting("SuccessExitStatus");
  success.insert(0);  // systemd's own
  for (int code : AllCodes()) {
    SCOPED_TRACE(code);
    if (kRetried.count(code)) {
      EXPECT_FALSE(final.count(code)) << "meant to be tried again, yet a final failure";
      EXPECT_FALSE(success.count(code)) << "meant to be tried again, yet a success";
    } else if (!success.count(code)) {
      EXPECT_TRUE(final.count(code)) << "a failure not in RestartPreventExitStatus is tried "
                                        "again every 30 minutes for two days";
    }
  }
  // Nothing is named that is no code of the program's.
  for (const std::set<int>& listed : {final, success}) {
    for (int code : listed) EXPECT_LT(code, static_cast<int>(ExitCode::kEnd)) << code;
  }
  // The codes left out of RestartPreventExitStatus are tried again only if the unit
  // restarts on a failure at all.
  bool restarts = false;
  for (const std::string& line : Lines(KELMAR_SYSTEMD_UNIT)) {
    restarts = restarts || line == "Restart=on-failure";
  }
  EXPECT_TRUE(restarts);
}

// The batch file for a scheduled task tries again the codes the unit tries again: each
// has its line 'if "%code%"=="4" goto again', and no other code has one.
TEST(ExitCodes, TheWeeklyBatchTriesAgainTheCodesTheUnitTriesAgain) {
  std::vector<int> retried =
      Numbered(Lines(KELMAR_WEEKLY_BATCH), std::regex(R"re(if "%code%"=="(\d+)" goto again\r?)re"));
  EXPECT_EQ(std::set<int>(retried.begin(), retried.end()), kRetried);
  EXPECT_EQ(retried.size(), kRetried.size()) << "a code tried again twice over";
}

}  // namespace
}  // namespace kelmar::testing
