/*
 * Tells path arguments by their slashes and looks them up in the file area, keeping separate
 * spellings for stems, messages and lookups.
 */
#include "args/path_arg.h"

#include "text/ascii.h"

namespace kelmar {

// Starting at index 1 skips a leading '/'; an empty argument gives false.
bool IsPathForm(std::string_view arg) { return arg.find('/', 1) != std::string_view::npos; }

Result<PathArg> TestPath(FileArea& area, std::string_view arg) {
  std::string upper = ToUpperAscii(arg);
  std::string shown = area.syntax().namesIgnoreCase ? upper : std::string(arg);
  PathArg tested{std::move(upper), std::move(shown), std::string(arg)};
  PathStatus status = area.QueryPathStatus(tested.asWritten);
  // Other missing names are no error here: they come back with isDirectory false.
  if (status == PathStatus::kMissing && tested.path.size() > 1 && tested.path[1] == ':') {
    return ArgumentError{ArgumentError::Kind::kInvalidDrivePath,
                         std::move(tested.shown),
                         {},
                         std::move(tested.asWritten)};
  }
  tested.isDirectory = status == PathStatus::kDirectory;
  tested.tooLong = status == PathStatus::kTooLong;
  return tested;
}

}  // namespace kelmar
