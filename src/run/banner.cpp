#include "run/banner.h"

#include "console/message.h"
#include "kelmar_build.h"

namespace kelmar {

void WriteVersion(Platform& os) {
  WritePieces(os, {{kLightCyan, "KELMAR " KELMAR_VERSION " (286)  " KELMAR_BUILD_TAG}});
  os.WriteStdout("\n");
}

void WriteBanner(Platform& os) {
  WriteVersion(os);
  WritePieces(os, {{kCyan, "Written by the KELMAR developers"}});
  os.WriteStdout("\n");
  WritePieces(os, {{kCyan, "Made for FidoNet sysops, " KELMAR_EDITION " edition"}});
  os.WriteStdout("\n\n");
}

}  // namespace kelmar
