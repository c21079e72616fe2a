#pragma once

// How a listing splits into words, written from the rules alone and sharing nothing with
// the program, for the tests that check the scan against it: the text is every byte
// before the first Ctrl-Z (0x1A, DOS's end-of-file mark), and a word is a longest run of
// bytes that are none of blank, tab, line feed, vertical tab, form feed and carriage
// return. Every other byte, NUL and those above 127 among them, belongs to a word.

#include <cstddef>
#include <string>
#include <vector>

namespace kelmar::testing {

struct ModelWord {
  std::size_t offset;
  std::string text;
};

inline bool IsModelSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::vector<ModelWord> ModelWords(const std::string& bytes) {
  std::size_t textEnd = 0;
  while (textEnd < bytes.size() && bytes[textEnd] != '\x1a') ++textEnd;
  std::vector<ModelWord> words;
  for (std::size_t i = 0; i < textEnd;) {
    if (IsModelSpace(bytes[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < textEnd && !IsModelSpace(bytes[end])) ++end;
    words.push_back({i, bytes.substr(i, end - i)});
    i = end;
  }
  return words;
}

}  // namespace kelmar::testing
