// News mode through the binary.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/binary.h"
#include "support/expected.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

struct NewsCase {
  const char* name;
  std::string listing;
  std::vector<std::string> newsFiles;
  std::vector<std::string> args;  // a directory argument is added for the run in "area"
  int code;
  std::string after;    // the listing afterwards; empty: unchanged
  std::string message;  // after the " Using: " line; {place} stands for where it looked
};

std::string Place(bool inArea) {
  return inArea ? " not found in AREA subdirectory" : " not found in current directory";
}

TEST(News, EveryOutcomeHereAndInADirectory) {
  const std::string ok = kB + " FILES.BBS was successfully updated\n\n";
  const std::string hint = HelpHint();
  const NewsCase cases[] = {
      {"Plain",
       "FNEWS512.ZIP  FidoNews\r\n",
       {"fnews523.zip"},
       {"/F"},
       0,
       "FNEWS523.ZIP  FidoNews\r\n",
       kB + " FNEWS512.ZIP now FNEWS523.ZIP\n\n" + ok},
      {"KeptExtension",
       "FNEWS512.ARC  FidoNews\r\n",
       {"FNEWS523.ZIP"},
       {"/F"},
       0,
       "FNEWS523.ARC  FidoNews\r\n",
       kB + " FNEWS512.ARC now FNEWS523.ARC\n\n" + ok},
      {"EqualNameParts",
       "FNEWS523.ZIP  FidoNews\r\n",
       {"FNEWS523.ARC"},
       {"/F"},
       6,
       "",
       kB + " FILES.BBS already updated\n\n"},
      {"OtherBase",
       "FNEWS512.ZIP a\r\nSNEWS100.ZIP b\r\n",
       {"FNEWS523.ZIP", "snews101.zip"},
       {"/Fsnews"},
       0,
       "FNEWS512.ZIP a\r\nSNEWS101.ZIP b\r\n",
       kB + " SNEWS100.ZIP now SNEWS101.ZIP\n\n" + ok},
      {"NoPointLatePoint",
       "FNEWS FNEWS12345.ZIP\r\nFNEWS512.ZIP x\r\n",
       {"FNEWS523.ZIP"},
       {"/F"},
       0,
       "FNEWS FNEWS12345.ZIP\r\nFNEWS523.ZIP x\r\n",
       kB + " FNEWS512.ZIP now FNEWS523.ZIP\n\n" + ok},
      {"DescriptionWordFirst",
       "NEWS.TXT  see FNEWS???.???\r\nFNEWS512.ZIP x\r\n",
       {"FNEWS523.ZIP"},
       {"/F"},
       0,
       "NEWS.TXT  see FNEWS523.???\r\nFNEWS512.ZIP x\r\n",
       kB + " FNEWS???.??? now FNEWS523.???\n\n" + ok},
      {"ElevenCharacters",
       "FILE.ZIP x\r\nFNEWS12.ZIP y\r\n",
       {"FNEWS13.ZIP"},
       {"/F"},
       0,
       "FILE.ZIP x\r\nFNEWS13.ZIP y\r\n",
       kB + " FNEWS12.ZIP now FNEWS13.ZIP\n\n" + ok},
      {"NoEntry",
       "NODEDIFF.A24 x\r\n",
       {"FNEWS523.ZIP"},
       {"/F"},
       5,
       "",
       kB + " FNEWS*.* not found in FILES.BBS" + hint},
      {"NoNewsFile", "FNEWS512.ZIP x\r\n", {}, {"/F"}, 4, "", kB + " FNEWS*.*{place}" + hint},
      {"NoListing", "", {"FNEWS523.ZIP"}, {"/F"}, 3, "", kB + " FILES.BBS{place}" + hint},
  };
  for (const NewsCase& c : cases) {
    for (bool inArea : {false, true}) {
      TempDir dir;
      std::string place = inArea ? "area/" : "";
      std::filesystem::create_directory(dir / "area");
      if (!c.listing.empty()) dir.Write(place + "FILES.BBS", c.listing);
      for (const std::string& file : c.newsFiles) dir.Write(place + file, "news");
      dir.Write(place + "NODEDIFF.A24", "x");
      Invocation invocation;
      invocation.args = c.args;
      if (inArea) invocation.args.push_back("area");
      invocation.directory = dir.path().string();
      Result result = RunKelmar(invocation);
      std::string message = c.message;
      if (std::size_t at = message.find("{place}"); at != std::string::npos) {
        message.replace(at, 7, Place(inArea));
      }
      std::string label = std::string(c.name) + (inArea ? " in area" : "");
      EXPECT_EQ(result.code, c.code) << label;
      EXPECT_EQ(result.output, Banner() + kB + " Using: FILES.BBS\n\n" + message) << label;
      if (!c.listing.empty()) {
        EXPECT_EQ(dir.Read(place + "FILES.BBS"), c.after.empty() ? c.listing : c.after) << label;
      }
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
