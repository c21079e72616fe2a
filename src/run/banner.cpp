/*
 * WriteBanner builds on WriteVersion, so the version line is the same in both.
 */
#include "run/banner.h"

#include "console/message.h"
#include "kelmar_build.h"

namespace kelmar {

void WriteVersion(Console& console) {
  // Both macros must be string literals: they join their neighbours at compile time.
  WritePieces(console, {{kLightCyan, "KELMAR " KELMAR_VERSION " (286)  " KELMAR_BUILD_TAG}});
  console.WriteControls("\n");
}

void WriteBanner(Console& console) {
  WriteVersion(console);
  WritePieces(console, {{kCyan, "Written by the KELMAR developers"}});
  console.WriteControls("\n");
  WritePieces(console, {{kCyan, "Made for FidoNet sysops, " KELMAR_EDITION " edition"}});
  console.WriteControls("\n\n");
}

}  // namespace kelmar
