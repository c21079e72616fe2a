/*
 * Classifies DOS paths by their characters and joins host paths with "/".
 */
#include "dos/dos_paths.h"

namespace kelmar {

bool HasDrivePrefix(std::string_view dosPath) { return dosPath.size() >= 2 && dosPath[1] == ':'; }

bool IsRootOnly(std::string_view dosPath) {
  if (dosPath.empty()) return false;
  for (char c : dosPath) {
    if (c != '\\' && c != '/') return false;
  }
  return true;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  // A directory ending in a slash, such as the root "/", gets no second one.
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace kelmar
