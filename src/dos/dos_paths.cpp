#include "dos/dos_paths.h"

#include "dos/ascii.h"

namespace kelmar {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<std::string> FindComponent(Host& host, const std::string& dir,
                                         const std::string& name) {
  std::string exact = JoinHostPath(dir, name);
  if (host.Stat(exact)) return exact;
  std::optional<std::string> first;
  for (const std::string& entry : host.ListDirectory(dir)) {
    if (EqualIgnoringAsciiCase(entry, name) && (!first || entry < *first)) first = entry;
  }
  if (!first) return std::nullopt;
  return JoinHostPath(dir, *first);
}

}  // namespace

bool HasDrivePrefix(std::string_view dosPath) { return dosPath.size() >= 2 && dosPath[1] == ':'; }

bool IsRootOnly(std::string_view dosPath) {
  if (dosPath.empty()) return false;
  for (char c : dosPath) {
    if (!IsSeparator(c)) return false;
  }
  return true;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<std::string> ResolveDosPath(Host& host, std::string_view dosPath) {
  if (dosPath.empty() || HasDrivePrefix(dosPath)) return std::nullopt;
  std::string path = IsSeparator(dosPath.front()) ? "/" : ".";
  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    if (end > start) {
      std::optional<std::string> next =
          FindComponent(host, path, std::string(dosPath.substr(start, end - start)));
      if (!next) return std::nullopt;
      path = *next;
    }
    start = end + 1;
  }
  if (!host.Stat(path)) return std::nullopt;
  return path;
}

}  // namespace kelmar
