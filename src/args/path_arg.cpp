#include "args/path_arg.h"

#include "console/help.h"
#include "console/message.h"
#include "dos/ascii.h"

namespace kelmar {

void TestPath(RunState& run) {
  run.argBuffer = ToUpperAscii(run.argBuffer);
  PathStatus status = run.os.QueryPathStatus(run.argBuffer);
  if (status == PathStatus::kMissing) {
    if (run.argBuffer.size() > 1 && run.argBuffer[1] == ':') {
      WriteMessage(run.os, {{kYellow, " " + run.argBuffer + " "},
                            {kLightRed, "is not a valid subdirectory pathname!"}});
      ShowHelpHint(run.os);
      run.os.EndRun(2);
    }
    run.flags.pathGiven = 'n';
  } else if (status == PathStatus::kDirectory) {
    run.directoryName = run.argBuffer;
    run.flags.pathGiven = 'y';
  }
}

}  // namespace kelmar
