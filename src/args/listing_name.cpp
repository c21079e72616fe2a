#include "args/listing_name.h"

#include "console/message.h"
#include "dos/ascii.h"
#include "dos/dos_names.h"

namespace kelmar {

bool IsValidListingName(std::string_view name) {
  std::size_t firstPoint = name.find('.');
  std::size_t lastPoint = name.rfind('.');
  std::size_t base = firstPoint == std::string_view::npos ? name.size() : firstPoint;
  std::size_t extension = lastPoint == std::string_view::npos ? 0 : name.size() - lastPoint - 1;
  bool valid = base <= 8 && name.size() <= 12 && extension <= 3;
  for (char c : name) {
    if (c != '.' && !IsDosNameChar(static_cast<unsigned char>(c))) valid = false;
  }
  return valid;
}

void ResolveListingName(RunState& run) {
  std::optional<std::string> value = run.os.LookUpVariable("KELMAR");
  std::string candidate = value ? ToUpperAscii(*value) : std::string("FILES.BBS");
  if (IsValidListingName(candidate)) {
    run.listingName = candidate;
    return;
  }
  WriteMessage(run.os, {{kWhite, " KELMAR"},
                        {kLightRed, " environment variable: "},
                        {kYellow, candidate},
                        {kLightRed, " is invalid!"}});
  run.os.WriteStdout("\n\n");
  WriteMessage(run.os,
               {{kLightRed, " Only a VALID DOS Filename (with no path specifier) can be used."}});
  run.os.WriteStdout("\n\a\a\n");
  run.os.EndRun(1);
}

}  // namespace kelmar
