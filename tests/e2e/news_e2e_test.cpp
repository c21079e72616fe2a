// News mode through the binary.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/temp_area.h"
#include "support/expected.h"

namespace kelmar::testing {
namespace {

// Runs the built program in news mode over a table of small file areas and checks the exit code,
// the console text and the listing left on disk. The loop takes each case twice, each time in a
// fresh temporary directory: once with the files where the program starts, once with them in a
// subdirectory passed as an argument. The expected console text comes ready-made from the case, or
// is built in the loop where its wording depends on the place.
struct NewsCase {
  const char* name;
  // Empty stands for an area without a listing; the check of the listing afterwards is then
  // skipped.
  std::string listing;
  std::vector<std::string> newsFiles;
  std::vector<std::string> args;  // a directory argument is added for the run in "area"
  // As the cases expect it: 0 updated, 3 no listing, 4 no news file, 5 no entry for it, 6 already
  // updated.
  int code;
  std::string after;    // the listing afterwards; empty: unchanged
  std::string message;  // after the Using line
  std::string missing;  // instead of a message: what was not found where it looked
};

TEST(News, EveryOutcomeHereAndInADirectory) {
  // Only the name part is carried over: with FNEWS523.ZIP present, FNEWS512.ARC becomes
  // FNEWS523.ARC, and an entry that differs from the news file in its extension alone counts as up
  // to date. Fields a case leaves out are empty.
  const NewsCase cases[] = {
      {.name = "Plain",
       .listing = "FNEWS512.ZIP  FidoNews\r\n",
       .newsFiles = {"fnews523.zip"},
       .args = {"/F"},
       .code = 0,
       .after = "FNEWS523.ZIP  FidoNews\r\n",
       .message = Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated()},
      {.name = "KeptExtension",
       .listing = "FNEWS512.ARC  FidoNews\r\n",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 0,
       .after = "FNEWS523.ARC  FidoNews\r\n",
       .message = Changed("FNEWS512.ARC", "FNEWS523.ARC") + Updated()},
      {.name = "EqualNameParts",
       .listing = "FNEWS523.ZIP  FidoNews\r\n",
       .newsFiles = {"FNEWS523.ARC"},
       .args = {"/F"},
       .code = 6,
       .message = AlreadyUpdated()},
      {.name = "OtherBase",
       .listing = "FNEWS512.ZIP a\r\nSNEWS100.ZIP b\r\n",
       .newsFiles = {"FNEWS523.ZIP", "snews101.zip"},
       .args = {"/Fsnews"},
       .code = 0,
       .after = "FNEWS512.ZIP a\r\nSNEWS101.ZIP b\r\n",
       .message = Changed("SNEWS100.ZIP", "SNEWS101.ZIP") + Updated()},
      {.name = "NoPointLatePoint",
       .listing = "FNEWS FNEWS12345.ZIP\r\nFNEWS512.ZIP x\r\n",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 0,
       .after = "FNEWS FNEWS12345.ZIP\r\nFNEWS523.ZIP x\r\n",
       .message = Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated()},
      // A pattern in a description, or another file's entry, ahead of the real entry is
      // passed over: it holds no digits where the news file's name has them.
      {.name = "DescriptionWordFirst",
       .listing = "NEWS.TXT  see FNEWS???.???\r\nFNEWSIDX.TXT i\r\nFNEWS512.ZIP x\r\n",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 0,
       .after = "NEWS.TXT  see FNEWS???.???\r\nFNEWSIDX.TXT i\r\nFNEWS523.ZIP x\r\n",
       .message = Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated()},
      {.name = "ElevenCharacters",
       .listing = "FILE.ZIP x\r\nFNEWS12.ZIP y\r\n",
       .newsFiles = {"FNEWS13.ZIP"},
       .args = {"/F"},
       .code = 0,
       .after = "FILE.ZIP x\r\nFNEWS13.ZIP y\r\n",
       .message = Changed("FNEWS12.ZIP", "FNEWS13.ZIP") + Updated()},
      // The first entry only, and past a word with a letter where the news file's name
      // has a digit.
      {.name = "TwoEntries",
       .listing = "FNEWS5X2.ZIP x\r\nFNEWS512.ZIP a\r\nFNEWS511.ZIP b\r\n",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 0,
       .after = "FNEWS5X2.ZIP x\r\nFNEWS523.ZIP a\r\nFNEWS511.ZIP b\r\n",
       .message = Changed("FNEWS512.ZIP", "FNEWS523.ZIP") + Updated()},
      {.name = "NoEntry",
       .listing = "NODEDIFF.A24 x\r\n",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 5,
       .message = NotFoundIn("FNEWS*.*", "FILES.BBS")},
      {.name = "NoNewsFile",
       .listing = "FNEWS512.ZIP x\r\n",
       .args = {"/F"},
       .code = 4,
       .missing = "FNEWS*.*"},
      {.name = "NoListing",
       .listing = "",
       .newsFiles = {"FNEWS523.ZIP"},
       .args = {"/F"},
       .code = 3,
       .missing = "FILES.BBS"},
  };
  for (const NewsCase& c : cases) {
    for (bool inArea : {false, true}) {
      // A new area for each run, since a successful run rewrites the listing and the second would
      // find it already updated.
      TempArea dir("", {});
      // Ends in a slash because it is put straight in front of file names; the program's argument
      // has none.
      std::string place = inArea ? "area/" : "";
      std::filesystem::create_directory(dir / "area");
      std::vector<std::string> files = c.newsFiles;
      // A file of another kind, so that even the case without a news file has a name the search
      // must pass over.
      files.push_back("NODEDIFF.A24");
      dir.Fill(place, c.listing, files);
      std::vector<std::string> args = c.args;
      if (inArea) args.push_back("area");
      Result result = dir.Run(args);
      std::string message = c.message;
      if (!c.missing.empty()) {
        message =
            inArea ? NotFoundInSubdirectory(c.missing, Shown("area")) : NotFoundHere(c.missing);
      }
      std::string label = std::string(c.name) + (inArea ? " in area" : "");
      EXPECT_EQ(result.code, c.code) << label;
      // Compared whole, so an extra or missing line fails too.
      EXPECT_EQ(result.output, Banner() + Using() + message) << label;
      if (!c.listing.empty()) {
        // Also shows that runs ending with 4, 5 or 6 leave the listing as it was.
        EXPECT_EQ(dir.Read(place + "FILES.BBS"), c.after.empty() ? c.listing : c.after) << label;
      }
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
