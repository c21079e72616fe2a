/*
 * Settles which file name the run uses as its listing: the KELMAR value in upper case or the
 * default, with both put through the same check.
 */
#include "args/listing_name.h"

#include "args/options.h"
#include "dos/dos_names.h"
#include "host/environment.h"
#include "text/ascii.h"

namespace kelmar {

bool IsValidListingName(std::string_view name) {
  std::size_t firstPoint = name.find('.');
  std::size_t lastPoint = name.rfind('.');
  // Base and extension are measured from different points, so "A.B.C" counts 1 and 1, and the
  // middle part is limited only by the 12 in all.
  std::size_t base = firstPoint == std::string_view::npos ? name.size() : firstPoint;
  std::size_t extension = lastPoint == std::string_view::npos ? 0 : name.size() - lastPoint - 1;
  bool valid = base <= 8 && name.size() <= 12 && extension <= 3;
  for (char c : name) {
    if (c != '.' && !IsDosNameChar(static_cast<unsigned char>(c))) valid = false;
  }
  return valid;
}

Result<std::string> ResolveListingName(Host& host) {
  std::optional<std::string> value = LookUpVariable(host, "KELMAR");
  std::string candidate = value ? ToUpperAscii(*value) : std::string(kDefaultListingName);
  if (IsValidListingName(candidate)) return candidate;
  // Only a set value gets here, since FILES.BBS passes the check; that is why value can be
  // dereferenced.
  return ArgumentError{ArgumentError::Kind::kInvalidListingName, std::move(candidate), {}, *value};
}

}  // namespace kelmar
