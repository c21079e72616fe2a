#pragma once

// Why something failed, for the line on standard error, in the form Unix tools use:
// "/srv/bbs/nodes/FILES.BBS: write: No space left on device".

#include <string>

#include "host/host.h"

namespace kelmar {

struct Reason {
  std::string path;  // the file or directory concerned, as the system was given it
  // What failed when status is a failure ("write", "cannot read directory"), whose words
  // then end the line; otherwise what was found ("changed during the run; nothing written").
  std::string what;
  HostStatus status;
};

}  // namespace kelmar
