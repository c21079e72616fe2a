#pragma once

// Every option of the command line in one table, the DOS switches and the long options
// alike: how each is written, what it sets, its lines on the help screen and its item in
// kelmar(1). The parsing of both kinds, the help screen and the check of the manual
// against the table (tests/args/option_manual_test.cpp) all read it, so a new option is a
// row here, its item in docs/kelmar.1 and its line in the expected help screen.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "args/options.h"
#include "outcome/result.h"

namespace kelmar {

// One way of writing an option, as the help screen and kelmar(1) show it.
struct OptionForm {
  std::string_view usage;    // the help screen's left column, "/On"; empty: no help line
  std::string_view meaning;  // what follows it, "use n days (0-6) offset from Friday"
  // The item of kelmar(1)'s OPTIONS list, as the rendered page shows it: its tag ("/A, /D,
  // /J, /L, /P, /Z") and its prose with the examples left out, white space aside. Rows
  // that share an item give its text once, in the first of them.
  std::string_view manualHead;
  std::string_view manualText;
};

using SwitchSetter = Result<void> (*)(std::string_view arg, Options& options);
using LongOptionSetter = void (*)(std::string_view value, LongOptions& options);

struct OptionRow {
  // How it is written. A switch is "/" and its letter ("/A"), which either case picks,
  // whatever follows it being its own; a long option is written whole ("--dry-run"), or
  // up to its '=' when it takes a value ("--log="), which may instead be the next argument.
  std::string_view name;
  // What a switch sets; arg is the whole argument, "/Fsnews". A refusal ends the run.
  SwitchSetter setSwitch;
  // What a long option sets; value is the one it takes, if it takes one. "--" has none:
  // it ends the long options.
  LongOptionSetter setLong;
  std::array<OptionForm, 2> forms;  // in the order the help screen shows them
  bool helpNamesListing;            // its help lines end " in " and the listing's name

  constexpr bool IsLongOption() const { return name.starts_with("--"); }
  constexpr bool TakesValue() const { return name.ends_with('='); }
  // The name without its '=', as it stands when its value is the next argument ("--log").
  constexpr std::string_view BareName() const {
    return TakesValue() ? name.substr(0, name.size() - 1) : name;
  }
  // The letter of a switch, upper case; none for a long option.
  constexpr char Key() const { return IsLongOption() || name.size() < 2 ? '\0' : name[1]; }
};

// Every option: the switches, then the long options, in the order of the help screen.
std::span<const OptionRow> OptionTable();
std::span<const OptionRow> SwitchTable();
std::span<const OptionRow> LongOptionTable();

// The switch of that letter (upper case), or none.
const OptionRow* FindSwitch(char key);

// The long option the argument is, or none: the whole name; for one that takes a value,
// its name without the '=' (the value to follow), or with the '=' and what follows it,
// which may be nothing.
const OptionRow* FindLongOption(std::string_view arg);

}  // namespace kelmar
