/*
 * Consumes the leading long options through the option table's setters and leaves the remaining
 * arguments for the DOS command line.
 */
#include "args/long_options.h"

#include "args/option_table.h"

namespace kelmar {

LongOptions ReadLongOptions(std::span<const std::string> args) {
  LongOptions options;
  std::size_t taken = 0;
  for (; taken < args.size() && args[taken].starts_with("--"); ++taken) {
    const std::string& arg = args[taken];
    const OptionRow* row = FindLongOption(arg);
    if (!row) {
      // Only the first unknown option is kept, and reading goes on.
      if (!options.unknown) options.unknown = arg;
    } else if (!row->setLong) {
      // The break skips the loop's increment; without this step "--" would stay in dosArgs.
      ++taken;
      break;
    } else {
      row->setLong(std::string_view(arg).substr(row->TakesValue() ? row->name.size() : arg.size()),
                   options);
    }
  }
  options.dosArgs = args.subspan(taken);
  return options;
}

}  // namespace kelmar
