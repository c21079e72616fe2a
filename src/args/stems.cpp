#include "args/stems.h"

#include "text/ascii.h"

namespace kelmar {

namespace {

std::optional<ArgumentError> TakeStem(std::string_view label, std::string_view stem,
                                      std::string& into) {
  if (stem.size() > 8) {
    return ArgumentError{ArgumentError::Kind::kStemTooLong, std::string(stem), label, {}};
  }
  into = ToUpperAscii(stem);
  return std::nullopt;
}

}  // namespace

std::optional<ArgumentError> TakeOneStem(std::string_view stem, Options& options) {
  if (std::optional<ArgumentError> refused = TakeStem("Filename", stem, options.diffStem)) {
    return refused;
  }
  options.singleFile = true;
  return std::nullopt;
}

std::optional<ArgumentError> TakeTwoStems(std::string_view first, std::string_view second,
                                          Options& options) {
  if (std::optional<ArgumentError> refused = TakeStem("Filename1", first, options.diffStem)) {
    return refused;
  }
  return TakeStem("Filename2", second, options.listStem);
}

}  // namespace kelmar
