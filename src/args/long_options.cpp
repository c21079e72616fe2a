#include "args/long_options.h"

#include "args/option_table.h"

namespace kelmar {

LongOptions ReadLongOptions(std::span<const std::string> args) {
  LongOptions options;
  // The first refusal is the one named; the rest are still read past.
  auto refuse = [&](const std::string& arg, bool valueMissing) {
    if (options.refused) return;
    options.refused = arg;
    options.valueMissing = valueMissing;
  };
  std::size_t at = 0;
  for (; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (!arg.starts_with("--")) {
      options.dosArgs.push_back(arg);
      continue;
    }
    const OptionRow* row = FindLongOption(arg);
    if (!row) {
      refuse(arg, false);
      continue;
    }
    if (!row->setLong) {
      ++at;
      break;
    }
    std::string_view value;
    if (row->TakesValue()) {
      // "--log=FILE", or "--log" and FILE the next argument; the value is never empty.
      if (arg.starts_with(row->name)) {
        value = std::string_view(arg).substr(row->name.size());
      } else if (at + 1 < args.size()) {
        value = args[++at];
      }
      if (value.empty()) {
        refuse(arg, true);
        continue;
      }
    }
    row->setLong(value, options);
  }
  options.dashSwitches = options.dosArgs.size();
  options.dosArgs.insert(options.dosArgs.end(), args.begin() + static_cast<std::ptrdiff_t>(at),
                         args.end());
  return options;
}

}  // namespace kelmar
