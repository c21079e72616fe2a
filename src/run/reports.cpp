/*
 * Writes the report lines of a listing update: one message in coloured pieces, then two line ends
 * sent apart as controls, with a rewrite's old word in the grey of the fixed words and its new one
 * in white.
 */
#include "run/reports.h"

#include <string>

#include "console/message.h"

namespace kelmar {

void ReportUsing(Console& console, std::string_view listingName) {
  WriteMessage(console, {{kLightGrey, " Using: "}, {kLightGreen, listingName}});
  console.WriteControls("\n\n");
}

void ReportDayOfYear(Console& console, int dayOfYear) {
  WriteMessage(console, {{kLightGrey, " The Julian date today is: "},
                         {kLightMagenta, std::to_string(dayOfYear)}});
  console.WriteControls("\n\n");
}

void ReportRewrite(Console& console, const Rewrite& rewrite) {
  WriteMessage(console, {{kLightGrey, " " + rewrite.before + " now "}, {kWhite, rewrite.after}});
  console.WriteControls("\n\n");
}

}  // namespace kelmar
