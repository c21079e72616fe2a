/*
 * Stores file name stems upper-cased in the options, once their length has passed.
 */
#include "args/stems.h"

#include "text/ascii.h"

namespace kelmar {

namespace {

Result<void> TakeStem(std::string_view label, std::string_view stem, std::string& into) {
  // Eight characters pass and nine are refused, before into is touched.
  if (stem.size() > 8) {
    return ArgumentError{ArgumentError::Kind::kStemTooLong, std::string(stem), label, {}};
  }
  into = ToUpperAscii(stem);
  return {};
}

}  // namespace

Result<void> TakeOneStem(std::string_view stem, Options& options) {
  KELMAR_TRY(TakeStem("Filename", stem, options.diffStem));
  options.singleFile = true;
  return {};
}

// The stems are taken in turn, so when the second is refused the first already stands in diffStem.
Result<void> TakeTwoStems(std::string_view first, std::string_view second, Options& options) {
  KELMAR_TRY(TakeStem("Filename1", first, options.diffStem));
  return TakeStem("Filename2", second, options.listStem);
}

}  // namespace kelmar
