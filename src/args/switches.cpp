/*
 * Recognises switches by their first character and passes each whole argument to the setter of its
 * table row.
 */
#include "args/switches.h"

#include "args/path_arg.h"
#include "text/ascii.h"

namespace kelmar {

bool IsSwitch(std::string_view arg) { return arg.starts_with('/') && !IsPathForm(arg); }

bool IsDashSwitch(std::string_view arg) {
  return arg.size() > 1 && arg.starts_with('-') && !IsPathForm(arg);
}

Result<void> ParseSwitch(std::string_view arg, Options& options) {
  // FindSwitch wants upper case, so "-z" looks up 'Z'.
  const OptionRow* row = FindSwitch(arg.size() > 1 ? ToUpperAscii(arg[1]) : '\0');
  if (!row) return ArgumentError{ArgumentError::Kind::kInvalidSwitch, {}, {}, {}};
  return row->setSwitch(arg, options);
}

}  // namespace kelmar
