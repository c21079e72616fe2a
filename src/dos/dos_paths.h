#pragma once

// DOS paths over a host file system: the pieces of a path that need no look at the disk.

#include <string>
#include <string_view>

namespace kelmar {

// Whether the path begins with a drive ("C:"). Only a path syntax with drives has any.
bool HasDrivePrefix(std::string_view dosPath);

// Whether the path names the root and nothing else ("\", "/"), which has no entry of its own.
bool IsRootOnly(std::string_view dosPath);

// dir joined with name; dir "." (the current directory) gives name alone.
std::string JoinHostPath(const std::string& dir, const std::string& name);

}  // namespace kelmar
