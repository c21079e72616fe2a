#pragma once

// A file area on the fake host, dated Tuesday 14 May 2024: today is day 135 and the target
// Friday day 131, so this week's archived entries end in 31 and this week's files, which
// the area holds unless told otherwise, are NODEDIFF.A31 and NODELIST.A31.

#include <string>
#include <vector>

#include "support/expected.h"
#include "support/fake_run.h"

namespace kelmar::testing {

inline FakeHost Area(const std::string& listing,
                     std::vector<std::string> files = {"NODEDIFF.A31", "NODELIST.A31"}) {
  FakeHost host;
  host.SetDate(2024, 5, 14, 2);
  host.AddFile("FILES.BBS", listing);
  for (const std::string& file : files) host.AddFile(file, "weekly");
  return host;
}

// What a run writes after the banner.
inline std::string AfterBanner(const Outcome& out) {
  std::string banner = Banner();
  if (out.output.compare(0, banner.size(), banner) != 0) return "no banner: " + out.output;
  return out.output.substr(banner.size());
}

inline const std::string kReportLines = Using() + JulianDate(135);

}  // namespace kelmar::testing
