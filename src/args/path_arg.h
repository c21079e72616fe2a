#pragma once

#include <string>
#include <string_view>

#include "dos/file_area.h"
#include "outcome/result.h"

namespace kelmar {

// An argument tried as a directory.
struct PathArg {
  std::string path;  // upper-cased, as a stem takes the argument
  // As the messages show the path: upper-cased where the system ignores the case of names,
  // as DOS showed it, and as typed where case tells names apart.
  std::string shown;
  std::string asWritten;
  bool isDirectory = false;
  bool tooLong = false;  // longer than the system takes: not known to be missing
};

// Whether the argument holds a '/' after its first character. No DOS file name and no
// switch holds one, so such an argument can only be a path: "/srv/bbs/nodes", "bbs/nodes",
// "nodes/". Backslashes say nothing of the kind: "C:\NODES" keeps the DOS rules.
bool IsPathForm(std::string_view arg);

// Whether the argument names an existing directory, looked up as written (each part
// exactly first, then without regard to case). A drive-form name ("C:...") that does not
// exist is refused: it can be nothing else.
Result<PathArg> TestPath(FileArea& area, std::string_view arg);

}  // namespace kelmar
