#pragma once

// Chains of symbolic links to a file, for the tests of how far a name's links are
// followed: as far as the system follows them and no further.

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace kelmar::testing {

// A chain of the tables: links long from the name to the file, or 0 for a name that leads
// to itself, and whether a chain so long reaches the file.
struct LinkChainCase {
  const char* name;
  int links;
  bool reaches;
};

// As many links as the system follows in one lookup, one more, and a loop.
inline constexpr LinkChainCase kLinkChains[] = {
    {"AtTheLimit", 40, true}, {"OnePast", 41, false}, {"ALoop", 0, false}};

// name, in dir, made the last link of a chain of links long that ends at target, each
// link in it leading to the one made before; with 0 links, name a link to itself.
inline void MakeLinkChain(const TempDir& dir, const std::string& name, const std::string& target,
                          int links) {
  std::string next = target;
  for (int i = 1; i < links; ++i) {
    std::string link = "link" + std::to_string(i);
    std::filesystem::create_symlink(next, dir / link);
    next = link;
  }
  std::filesystem::create_symlink(links == 0 ? name : next, dir / name);
}

}  // namespace kelmar::testing
