#include "dos/dos_paths.h"

#include <optional>

#include "dos/ascii.h"

namespace kelmar {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The entry the host path names, as Stat tells it.
ResolvedPath LookAt(Host& host, std::string path) {
  ResolvedPath resolved;
  LookupResult looked = host.Stat(path, resolved.entry);
  resolved.lookup = looked.lookup;
  if (looked.lookup == Lookup::kFailed) {
    resolved.fault = HostFault{path, "cannot access", looked.status};
  }
  resolved.path = std::move(path);
  return resolved;
}

ResolvedPath FindComponent(Host& host, const std::string& dir, const std::string& name) {
  ResolvedPath exact = LookAt(host, JoinHostPath(dir, name));
  if (exact.lookup != Lookup::kAbsent) return exact;
  std::optional<std::string> first;
  LookupResult listed = host.ListDirectory(dir, [&](const std::string& seen) {
    if (EqualIgnoringAsciiCase(seen, name) && (!first || seen < *first)) first = seen;
    return true;
  });
  if (listed.lookup == Lookup::kFailed) {
    return {Lookup::kFailed, "", {}, HostFault{dir, "cannot read directory", listed.status}};
  }
  if (listed.lookup != Lookup::kFound || !first) return {Lookup::kAbsent, "", {}, {}};
  return LookAt(host, JoinHostPath(dir, *first));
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

ResolvedPath ResolveDosPath(Host& host, PathSyntax syntax, std::string_view dosPath) {
  if (dosPath.empty()) return {};
  // A drive starts at that drive's root ("C:/") or its current directory ("C:.").
  std::string_view drive;
  if (HasDrivePrefix(dosPath)) {
    if (!syntax.drives) return {};
    drive = dosPath.substr(0, 2);
    dosPath.remove_prefix(2);
  }
  bool fromRoot = !dosPath.empty() && IsSeparator(dosPath.front());
  ResolvedPath current{Lookup::kFound, std::string(drive) + (fromRoot ? "/" : "."), {}, {}};
  bool looked = false;  // whether current.entry has been asked of the host
  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    if (end > start) {
      current = FindComponent(host, current.path, std::string(dosPath.substr(start, end - start)));
      if (current.lookup != Lookup::kFound) return current;
      looked = true;
    }
    start = end + 1;
  }
  if (!looked) current = LookAt(host, current.path);
  return current;
}

}  // namespace kelmar
