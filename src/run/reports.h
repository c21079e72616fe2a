#pragma once

// The report lines of a listing update, shown as the run goes.

#include <string_view>

#include "console/console.h"
#include "listing/rewrite.h"
#include "outcome/result.h"

namespace kelmar {

// " Using: " and the listing file's name alone, never its directory.
void ReportUsing(Console& console, std::string_view listingName);

// " The Julian date today is: " and today's day of the year.
void ReportDayOfYear(Console& console, int dayOfYear);

// "OLD now NEW" for one rewritten word, shown as it was read and as it was written.
void ReportRewrite(Console& console, const Rewrite& rewrite);

}  // namespace kelmar
