#pragma once

// An argument, or the environment, that the run cannot go on with.

#include <string>
#include <string_view>
#include <variant>

namespace kelmar {

struct ArgumentError {
  enum class Kind {
    kShowHelp,            // /H, /?, or a form the command line does not have
    kInvalidSwitch,       // a switch letter that is none
    kInvalidOffset,       // /O without a digit 0 to 6
    kNewsBaseTooLong,     // /F with a name of more than 7 characters
    kNewsBaseTooShort,    // /F with a name of fewer than 2
    kStemTooLong,         // a stem of more than 8 characters
    kInvalidDrivePath,    // a drive path ("C:...") that names no directory
    kMissingPath,         // a directory that must exist and does not
    kInvalidListingName,  // KELMAR names no plain DOS file name
    kUnknownLongOption,   // a "--" argument that is no long option
    kLongOptionNoValue,   // a long option without the value it takes ("--log" last)
    kLoneDash,            // "-" alone, which is no switch, stem or directory
    kLogIsRunFile,        // --log names the listing or a weekly file the run found
    kLogUntrustedLink,    // --log leads through a link neither root's nor the file owner's
  };
  Kind kind = Kind::kShowHelp;
  std::string shown;  // the argument or value as the message shows it
  // Which stem: "Filename", "Filename1" or "Filename2"; for a log that is a file of the
  // run, which file: "listing" or "weekly file".
  std::string_view label;
  // The value as it was given, where it differs from shown (a path refused as no
  // directory, as typed); for a log that is a file of the run, that file's path.
  std::string given;
};

// The value a stage gives, or the argument it refused.
template <typename T>
using OrRefusal = std::variant<T, ArgumentError>;

}  // namespace kelmar
