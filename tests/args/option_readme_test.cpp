// README's table of options against the option table: every row of the table is named in
// the first column, and every option named there is a row of the table.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "args/option_table.h"

namespace kelmar::testing {
namespace {

// What the first column of README's table of options names between backquotes: "/A",
// "/O0", "--log=FILE", "--log FILE", "filname1 [filname2]".
std::vector<std::string> NamedInReadme() {
  std::ifstream in(KELMAR_README, std::ios::binary);
  EXPECT_TRUE(in) << KELMAR_README;
  std::vector<std::string> named;
  bool inTable = false;
  static const std::regex quoted("`([^`]+)`");
  for (std::string line; std::getline(in, line);) {
    if (line == "| Option | Effect |") {
      inTable = true;
      continue;
    }
    if (!inTable || line.starts_with("|---")) continue;
    if (!line.starts_with("| ")) break;
    std::string first = line.substr(2, line.find(" |", 1) - 2);
    for (auto it = std::sregex_iterator(first.begin(), first.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      named.push_back((*it)[1]);
    }
  }
  EXPECT_FALSE(named.empty()) << "no table of options in " << KELMAR_README;
  return named;
}

// The row an option named in README is, by the first word: a switch by its letter, with a
// slash or a dash and whatever follows the letter ("/O0", "/Fname", "-h"); a long option
// as the command line would take it ("--log=FILE", "--log"). Null for an argument that is
// no option ("d:\path") and for an option that is no row.
const OptionRow* RowNamed(const std::string& named) {
  std::string word = named.substr(0, named.find(' '));
  if (word.starts_with("--")) return FindLongOption(word);
  if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) return nullptr;
  char letter = word[1] >= 'a' && word[1] <= 'z' ? static_cast<char>(word[1] - 'a' + 'A') : word[1];
  return FindSwitch(letter);
}

TEST(OptionReadme, EveryOptionOfTheTableIsInREADMEsTable) {
  std::set<const OptionRow*> named;
  for (const std::string& option : NamedInReadme()) named.insert(RowNamed(option));
  for (const OptionRow& row : OptionTable()) {
    EXPECT_TRUE(named.count(&row)) << row.name << " is not in README's table of options";
  }
}

TEST(OptionReadme, EveryOptionOfREADMEsTableIsInTheTable) {
  for (const std::string& option : NamedInReadme()) {
    if (!option.starts_with('/') && !option.starts_with('-')) continue;  // an argument
    EXPECT_TRUE(RowNamed(option)) << "README's table of options has " << option
                                  << ", which is no row of the option table";
  }
}

}  // namespace
}  // namespace kelmar::testing
