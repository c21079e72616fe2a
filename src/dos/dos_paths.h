#pragma once

// DOS paths over a case-sensitive host file system.

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/path_syntax.h"

namespace kelmar {

// Whether the path begins with a drive ("C:"). Only a path syntax with drives has any.
bool HasDrivePrefix(std::string_view dosPath);

// Whether the path names the root and nothing else ("\", "/"), which has no entry of its own.
bool IsRootOnly(std::string_view dosPath);

struct ResolvedPath {
  Lookup lookup = Lookup::kAbsent;
  std::string path;                // the host path, set on kFound
  HostEntry entry;                 // what it names, set on kFound
  std::optional<HostFault> fault;  // why, on kFailed
};

// The host path of the entry a DOS path names. '\' and '/' both separate components; a
// leading separator starts at the host's root. Each component is looked up exactly first,
// then without regard to the case of ASCII letters, taking the first such name in byte
// order, so names typed in upper case find lower-case files. kAbsent when there is no such
// entry (a drive prefix names none in a syntax without drives), kFailed when a directory on
// the way could not be read or an entry could not be looked at.
ResolvedPath ResolveDosPath(Host& host, PathSyntax syntax, std::string_view dosPath);

// dir joined with name; dir "." (the current directory) gives name alone.
std::string JoinHostPath(const std::string& dir, const std::string& name);

}  // namespace kelmar
