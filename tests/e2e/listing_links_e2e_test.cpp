// The listing reached through a name that others can change: a link swapped in and out
// while root runs the program, a chain of links with another user's link in it, and two
// files that answer to the listing's name in other cases.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "e2e/temp_area.h"
#include "support/expected.h"
#include "support/link_chain.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;  // nobody

#define KELMAR_AS_ROOT_ON_POSIX()                                    \
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules"); \
  if (::geteuid() != 0) GTEST_SKIP() << "giving files and links other owners needs root"

// The area belongs to another user, who swaps FILES.BBS between a regular file of theirs
// and a link of theirs to a file of root's, again and again, while root runs the program:
// root's file is never written, whichever name the run meets at each of its steps. strace
// holds every open a few milliseconds, so that swaps come between any two steps.
TEST(ListingLinks, ALinkSwappedInDuringTheRunNeverReachesSomeoneElsesFile) {
  KELMAR_AS_ROOT_ON_POSIX();
  TempArea dir("", {});
  fs::create_directory(dir / "area");
  ASSERT_EQ(::chown((dir / "area").c_str(), kOther, kOther), 0);
  dir.Fill("area/");
  dir.Write("rootfile", kEntries);  // root's, outside the area
  ASSERT_EQ(::chown((dir / "area/FILES.BBS").c_str(), kOther, kOther), 0);
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    const fs::path name = dir / "area/FILES.BBS";
    for (int round = 0; !stop; ++round) {
      fs::path made = dir / "area" / ("made" + std::to_string(round % 2));
      std::error_code ignored;
      fs::remove(made, ignored);
      if (round % 2 == 0) {
        fs::create_symlink(dir / "rootfile", made, ignored);
        if (::lchown(made.c_str(), kOther, kOther) != 0) continue;  // root's link: no swap
      } else {
        dir.Write("area/made1", kEntries);
        if (::chown(made.c_str(), kOther, kOther) != 0) continue;
      }
      fs::rename(made, name, ignored);
    }
  });
  int updated = 0;
  for (int run = 0; run < 60; ++run) {
    Invocation invocation;
    if (TestedSystem() == System::kNative) {
      invocation.strace = {"-f", "-e", "trace=openat,open,newfstatat,lstat,stat", "-e",
                           "inject=openat,open,newfstatat,lstat,stat:delay_exit=3000"};
    }
    invocation.directory = (dir / "area").string();
    Result result = dir.Run({}, invocation);
    if (result.code == 0) ++updated;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(dir.Read("rootfile"), kEntries);
  std::cout << "runs that updated the swapped listing: " << updated << " of 60\n";
}

// The owner rule holds for every link the name leads through, not only the first: root's
// own link to another user's link to root's file is refused, as the kernel's
// protected_symlinks would refuse that second link.
TEST(ListingLinks, EveryLinkOfAChainIsCheckedByItsOwner) {
  KELMAR_AS_ROOT_ON_POSIX();
  struct Case {
    const char* name;
    uid_t middleOwner;
    int code;
  };
  const Case cases[] = {{"AnotherUsersLinkInTheMiddle", kOther, 3}, {"RootsLinksAllTheWay", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempArea dir("");
    dir.Write("target.conf", kEntries);  // root's
    fs::create_symlink(dir / "target.conf", dir / "middle");
    ASSERT_EQ(::lchown((dir / "middle").c_str(), c.middleOwner, c.middleOwner), 0);
    fs::create_symlink(dir / "middle", dir / "FILES.BBS");  // root's
    Result result = dir.Run();
    EXPECT_EQ(result.code, c.code) << result.output;
    EXPECT_EQ(dir.Read("target.conf"), c.code == 0 ? kUpdated : kEntries);
    if (c.code == 3) {
      EXPECT_TRUE(result.output.ends_with(NotFoundHere("FILES.BBS"))) << result.output;
      EXPECT_EQ(result.errors,
                "kelmar: FILES.BBS: a symbolic link whose owner is neither root nor the owner of "
                "the file it leads to; not opened\n");
    }
  }
}

// A chain of links is followed as far as the system follows one, 40 links; one longer, or
// a loop, reaches no file and is said so on standard error with code 3, never taken for a
// listing that is simply not there.
TEST(ListingLinks, AChainIsFollowedToTheSystemsLimitAndNoFurther) {
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules");
  for (const LinkChainCase& c : kLinkChains) {
    SCOPED_TRACE(c.name);
    TempArea dir("");
    dir.Write("listing.txt", kEntries);
    MakeLinkChain(dir, "FILES.BBS", "listing.txt", c.links);
    Result result = dir.Run();
    EXPECT_EQ(result.code, c.reaches ? 0 : 3) << result.output;
    EXPECT_EQ(dir.Read("listing.txt"), c.reaches ? kUpdated : kEntries);
    if (!c.reaches) {
      EXPECT_TRUE(result.output.ends_with(NotFoundHere("FILES.BBS"))) << result.output;
      EXPECT_EQ(result.errors,
                "kelmar: FILES.BBS: symbolic links in a loop, or more than 40 in a chain; not "
                "followed\n");
    }
  }
}

// A link that loops, where this week's NODELIST should be, is no file: the week's files
// are not all there yet (4), not a disk error.
TEST(ListingLinks, ALoopingLinkInThePlaceOfAWeeklyFileIsNoFile) {
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules");
  TempArea dir(kEntries, {"NODEDIFF.A31"});
  fs::create_symlink("NODELIST.A31", dir / "NODELIST.A31");
  Result result = dir.Run();
  EXPECT_EQ(result.code, 4) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(dir.Read("FILES.BBS"), kEntries);
}

// FILES.BBS a link left dangling beside the sysop's files.bbs: the exact name is the
// listing, and it is said to lead nowhere, with 3, rather than taken for two files alike.
TEST(ListingLinks, ADanglingLinkOfTheExactNameIsSaidSo) {
  KELMAR_NOT_UNDER_WINE("Windows' links follow Windows' own rules");
  TempArea dir("");
  dir.Write("files.bbs", kEntries);
  fs::create_symlink("nowhere.bbs", dir / "FILES.BBS");
  Result result = dir.Run();
  EXPECT_EQ(result.code, 3) << result.output;
  EXPECT_TRUE(result.output.ends_with(NotFoundHere("FILES.BBS"))) << result.output;
  EXPECT_EQ(result.errors,
            "kelmar: FILES.BBS: a symbolic link that leads to no file; not followed\n");
  EXPECT_EQ(dir.Read("files.bbs"), kEntries);
}

// No FILES.BBS in its own case, but files.bbs (the sysop's) and FILES.bbs (an upload): the
// run cannot tell which is the listing, so it takes neither and names both.
TEST(ListingLinks, TwoFilesAnsweringToTheNameInOtherCasesAreBothRefused) {
  if (TestedSystem() == System::kWindows) GTEST_SKIP() << "Windows names ignore case";
  TempArea dir("");
  dir.Write("files.bbs", kEntries);
  dir.Write("FILES.bbs", kEntries);
  Result result = dir.Run();
  EXPECT_EQ(result.code, 3) << result.output;
  EXPECT_TRUE(result.output.ends_with(NotFoundHere("FILES.BBS"))) << result.output;
  EXPECT_EQ(result.errors,
            "kelmar: FILES.BBS: more than one file answers to the name and none exactly "
            "(FILES.bbs, files.bbs); none taken\n");
  EXPECT_EQ(dir.Read("files.bbs"), kEntries);
  EXPECT_EQ(dir.Read("FILES.bbs"), kEntries);
  // One of them named exactly is the listing, whatever else is there.
  dir.Write("FILES.BBS", kEntries);
  EXPECT_EQ(dir.Run().code, 0);
  EXPECT_EQ(dir.Read("FILES.BBS"), kUpdated);
  EXPECT_EQ(dir.Read("files.bbs"), kEntries);
}

// Where /proc is missing (a hardened unit's ProcSubset, a container without it), the file a
// walk through links found is opened again by its name, without following a link. A name
// swapped meanwhile, for a link or for another file, is refused as a change: the run ends
// with 3 and writes nothing. The run goes in a mount namespace of its own with an empty
// /proc, under strace, which holds the reopen (the second open of the walked name) for two
// seconds while the test swaps the name.
TEST(ListingLinks, WithoutProcANameSwappedBeforeItsReopenIsRefused) {
  KELMAR_NATIVE_ONLY("strace and a mount namespace of a native program only");
  if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
  if (std::system("unshare -m --propagation private mount -t tmpfs none /proc 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace of its own here (a container that forbids one)";
  }
  for (bool toLink : {true, false}) {
    SCOPED_TRACE(toLink ? "swapped for a link" : "swapped for another file");
    TempArea dir("");
    dir.Write("real.bbs", kEntries);
    fs::create_symlink("real.bbs", dir / "FILES.BBS");
    dir.Write("other.bbs", kEntries);
    if (toLink) {
      fs::create_symlink("other.bbs", dir / "swap");
    } else {
      dir.Write("swap", kEntries);
    }
    // The empty /proc holds only the environment the sanitizers read their options from,
    // which they would otherwise not find, and then look for leaks where they cannot.
    const std::string command =
        "cd '" + dir.path().string() +
        "' && exec unshare -m --propagation private sh -c 'mount -t tmpfs none /proc && "
        "mkdir /proc/self && printf \"ASAN_OPTIONS=detect_leaks=0\\0\" >/proc/self/environ && "
        "exec strace -f -qq -o /dev/null -P real.bbs -e trace=openat "
        "-e inject=openat:delay_enter=2000000:when=2 env LC_ALL=C " KELMAR_BINARY " 2>errors'";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    // The banner goes out just before the listing is opened, so the walk and the held
    // reopen follow it at once: the swap a tenth of a second later falls within the hold
    // however slowly the run got there.
    std::string output;
    char piece[256];
    if (std::fgets(piece, sizeof piece, run)) output = piece;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fs::rename(dir / "swap", dir / "real.bbs");
    while (std::size_t got = std::fread(piece, 1, sizeof piece, run)) output.append(piece, got);
    int status = pclose(run);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3) << output;
    EXPECT_TRUE(output.ends_with(NotFoundHere("FILES.BBS"))) << output;
    // strace and the sanitizers say things of their own there too.
    std::string said;
    std::istringstream errors(dir.Read("errors"));
    for (std::string line; std::getline(errors, line);) {
      if (line.starts_with("kelmar: ")) said += line + "\n";
    }
    EXPECT_EQ(said, "kelmar: FILES.BBS: changed while it was opened; not opened\n");
    EXPECT_EQ(dir.Read("other.bbs"), kEntries);
    EXPECT_EQ(dir.Read("real.bbs"), kEntries);
  }
}

}  // namespace
}  // namespace kelmar::testing
