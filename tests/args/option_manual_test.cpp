// kelmar(1) against the option table, through the page as mandoc renders it: every option
// of the table has its item in the OPTIONS list, with the text the table gives it, and
// every option item of the list is an option of the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "args/option_table.h"

namespace kelmar::testing {
namespace {

// The page as plain text: mandoc's ASCII rendering, its overstrikes (bold, underline)
// taken out.
std::string RenderManual() {
  std::string command = std::string(KELMAR_MANDOC) + " -T ascii '" + KELMAR_MANUAL_PAGE + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string text;
  for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
    if (c == '\b' && !text.empty()) {
      text.pop_back();
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

std::size_t Indent(const std::string& line) { return line.find_first_not_of(' '); }

// Runs of white space as one space, none at the ends.
std::string Collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The items of the OPTIONS section by their tag: the prose of each, examples (indented
// deeper than the prose) left out. A tag short enough shares its line with the first line
// of the prose, two spaces or more apart.
std::map<std::string, std::string> OptionItems(const std::string& page) {
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::size_t at = 0; at < page.size();) {
    std::size_t end = page.find('\n', at);
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] != ' ') {
      inSection = line == "OPTIONS";
      continue;
    }
    if (inSection && line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  std::map<std::string, std::string> items;
  if (lines.empty()) return items;
  std::size_t tagIndent = Indent(lines[0]);
  for (const std::string& line : lines) tagIndent = std::min(tagIndent, Indent(line));
  std::string* prose = nullptr;
  std::size_t proseIndent = std::string::npos;
  for (const std::string& line : lines) {
    std::size_t indent = Indent(line);
    if (indent == tagIndent) {
      std::size_t gap = line.find("  ", indent);
      std::string tag = line.substr(indent, gap == std::string::npos ? gap : gap - indent);
      prose = &items[tag];
      proseIndent = std::string::npos;
      if (gap != std::string::npos) {
        proseIndent = line.find_first_not_of(' ', gap);
        *prose += line.substr(proseIndent) + "\n";
      }
      continue;
    }
    if (!prose) continue;
    if (proseIndent == std::string::npos) proseIndent = indent;
    if (indent == proseIndent) *prose += line.substr(indent) + "\n";
  }
  for (auto& [tag, text] : items) text = Collapse(text);
  return items;
}

class OptionManual : public ::testing::Test {
 protected:
  void SetUp() override {
    items_ = OptionItems(RenderManual());
    ASSERT_FALSE(items_.empty()) << "no OPTIONS list rendered from " << KELMAR_MANUAL_PAGE;
  }
  std::map<std::string, std::string> items_;
};

TEST_F(OptionManual, EveryOptionHasItsItemWithItsText) {
  std::set<std::string> headsWithText;
  for (const OptionRow& row : OptionTable()) {
    for (const OptionForm& form : row.forms) {
      if (form.manualHead.empty()) continue;
      std::string head(form.manualHead);
      EXPECT_NE(head.find(row.name), std::string::npos)
          << row.name << " is not in the tag of its item, " << head;
      auto item = items_.find(head);
      if (item == items_.end()) {
        ADD_FAILURE() << row.name << ": kelmar(1) has no item " << head;
        continue;
      }
      if (form.manualText.empty()) continue;
      headsWithText.insert(head);
      EXPECT_EQ(item->second, form.manualText) << row.name << ": the text of item " << head;
    }
  }
  // An item shared by several rows has its text in one of them.
  for (const OptionRow& row : OptionTable()) {
    for (const OptionForm& form : row.forms) {
      if (form.manualHead.empty()) continue;
      EXPECT_TRUE(headsWithText.count(std::string(form.manualHead)))
          << "no row gives the text of item " << form.manualHead;
    }
  }
}

TEST_F(OptionManual, EveryOptionItemIsInTheTable) {
  std::set<std::string> heads;
  for (const OptionRow& row : OptionTable()) {
    for (const OptionForm& form : row.forms) heads.insert(std::string(form.manualHead));
  }
  for (const auto& [tag, text] : items_) {
    if (!tag.starts_with('/') && !tag.starts_with('-')) continue;  // an argument, or prose
    EXPECT_TRUE(heads.count(tag)) << "kelmar(1) has the option " << tag
                                  << ", which is no row of the option table";
  }
}

}  // namespace
}  // namespace kelmar::testing
