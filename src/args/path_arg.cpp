#include "args/path_arg.h"

#include "dos/ascii.h"

namespace kelmar {

bool IsPathForm(std::string_view arg) { return arg.find('/', 1) != std::string_view::npos; }

OrRefusal<PathArg> TestPath(FileArea& area, std::string_view arg) {
  PathArg tested{ToUpperAscii(arg), std::string(arg)};
  PathStatus status = area.QueryPathStatus(tested.asWritten);
  if (status == PathStatus::kMissing && tested.path.size() > 1 && tested.path[1] == ':') {
    return ArgumentError{ArgumentError::Kind::kInvalidDrivePath,
                         std::move(tested.path),
                         {},
                         std::move(tested.asWritten)};
  }
  tested.isDirectory = status == PathStatus::kDirectory;
  return tested;
}

}  // namespace kelmar
