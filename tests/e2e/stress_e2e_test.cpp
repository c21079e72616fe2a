// The binary under hostile conditions: odd listings, huge arguments, failing system
// calls, a kill at any moment, and two runs at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "e2e/temp_area.h"
#include "support/expected.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

TEST(Stress, ListingsThatAreNoOrdinaryFile) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string errors;  // standard error: why, when the listing is there
  };
  const std::string notRegular = "kelmar: FILES.BBS: not a regular file\n";
  const Case cases[] = {
      {"Directory", [](const TempDir& d) { fs::create_directory(d / "FILES.BBS"); }, notRegular},
      {"Fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo((d / "FILES.BBS").c_str(), 0644), 0); },
       notRegular},
      {"Device", [](const TempDir& d) { fs::create_symlink("/dev/null", d / "FILES.BBS"); },
       notRegular},
      // Said on standard error as every 3 is; Windows, under Wine, sees no such entry.
      {"DanglingLink", [](const TempDir& d) { fs::create_symlink(d / "gone", d / "FILES.BBS"); },
       TestedSystem() == System::kWindows
           ? ""
           : "kelmar: FILES.BBS: a symbolic link that leads to no file; not followed\n"},
  };
  for (const Case& c : cases) {
    TempArea dir("");
    c.make(dir);
    Result result = dir.Run();
    EXPECT_EQ(result.code, 3) << c.name;
    EXPECT_EQ(result.output, Banner() + NotFoundHere("FILES.BBS")) << c.name;
    EXPECT_EQ(result.errors, c.errors) << c.name;
  }
}

TEST(Stress, BinaryNoiseChangesNothing) {
  std::mt19937 random(1980);
  for (int round = 0; round < 20; ++round) {
    std::string noise(1 + random() % 200000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    TempArea dir(noise);
    Result result = dir.Run();
    EXPECT_EQ(result.code, 5) << round;
    EXPECT_EQ(dir.Read("FILES.BBS"), noise) << round;
  }
}

TEST(Stress, HugeArgumentsAndHighBytes) {
  TempArea dir;
  fs::create_directory(dir / "d\xe9p\xf4t");
  const std::string huge(8192, 'k');
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {.args = {huge}, .code = 2, .message = StemTooLong("Filename", std::string(8192, 'K'))},
      {.args = {"/Z", "/A", huge}, .code = 2, .message = StemTooLong("Filename", huge)},
      {.args = {"x", "y", "c:\\" + huge},
       .code = 2,
       .message = InvalidSubdirectory(Shown("c:\\" + huge))},
      {.args = {"/F" + huge}, .code = 2, .message = NewsBaseTooLong(std::string(8192, 'K'))},
      {.env = {{"KELMAR", huge}}, .code = 1, .message = InvalidListingName(std::string(8192, 'K'))},
      {.env = {{"KELMAR", "f\xe9.bbs"}}, .code = 1, .message = InvalidListingName("F\xe9.BBS")},
      {.args = {"n\xe9"}, .code = 4, .message = NotFoundHere("N\xe9.A31")},
      // Only the letters a to z change case: \xc9 is no capital of \xe9, so this is a stem.
      {.args = {"D\xc9P\xd4T"}, .code = 4, .message = NotFoundHere("D\xc9P\xd4T.A31")},
      {.args = {"d\xe9p\xf4t"},
       .code = 3,
       .message = NotFoundInSubdirectory("FILES.BBS", Shown("d\xe9p\xf4t"))},
  };
  for (const Case& c : cases) {
    // A Windows program's command line and environment are UTF-16, which Wine makes from
    // the Unix bytes: a byte that is no character of the Unix locale does not arrive as
    // itself, so under Wine only the plain ASCII rows hold.
    auto high = [](const std::string& s) {
      return std::any_of(s.begin(), s.end(), [](char ch) { return ch & 0x80; });
    };
    bool highBytes =
        std::any_of(c.args.begin(), c.args.end(), high) ||
        std::any_of(c.env.begin(), c.env.end(), [&](auto& v) { return high(v.second); });
    if (highBytes && TestedSystem() == System::kWindows) continue;
    Invocation invocation;
    invocation.env = c.env;
    Result result = dir.Run(c.args, invocation);
    std::string label = c.args.empty() ? "KELMAR" : c.args.back().substr(0, 16);
    EXPECT_EQ(result.code, c.code) << label;
    EXPECT_EQ(result.output, Banner() + c.message) << label;
    EXPECT_EQ(dir.Read("FILES.BBS"), kEntries) << label;
  }
}

TEST(Stress, FailedSystemCallsThroughLibfiu) {
  KELMAR_NATIVE_ONLY("libfiu wraps the calls of the native C library only");
  struct Case {
    const char* point;
    int code;
    std::string after;
  };
  const Case cases[] = {
      {.point = "posix/io/oc/open,failinfo=13", .code = 3, .after = kEntries},
      {.point = "posix/io/rw/pwrite,failinfo=28", .code = 1, .after = kEntries},
      {.point = "posix/io/sync/fdatasync,failinfo=5", .code = 1, .after = kUpdated},
      {.point = "posix/io/oc/close,failinfo=5", .code = 1, .after = kUpdated},
  };
  for (const Case& c : cases) {
    TempArea dir;
    Invocation invocation;
    invocation.fiu = c.point;
    Result result = dir.Run({}, invocation);
    EXPECT_EQ(result.code, c.code) << c.point << result.output;
    std::string last = c.code == 3 ? NotFoundHere("FILES.BBS") : DiskError();
    EXPECT_EQ(
        result.output.substr(result.output.size() - std::min(result.output.size(), last.size())),
        last)
        << c.point;
    EXPECT_EQ(dir.Read("FILES.BBS"), c.after) << c.point;
  }
}

TEST(Stress, AFileSystemThatRefusesTheWrite) {
  TempArea dir("");
  fs::create_directory(dir / "ro");
  if (mount("kelmar", (dir / "ro").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no mount here: " << std::strerror(errno);
  }
  dir.Fill("ro/");
  ASSERT_EQ(mount(nullptr, (dir / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Result result = dir.Run({"ro"});
  std::string after = dir.Read("ro/FILES.BBS");
  umount((dir / "ro").c_str());
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.output, Banner() + NotFoundInSubdirectory("FILES.BBS", Shown("ro")));
  EXPECT_EQ(after, kEntries);
}

std::string LargeListing() {
  std::string filler;
  while (filler.size() < (24u << 20)) filler += "FILE0001.ZIP  A file of the area, described\r\n";
  return filler;
}

// A run ended at a random moment by a catchable signal leaves the listing as it was or as
// it would be after the run, never one entry new and the other old, however far apart
// they lie: the signal waits from the first write to the close. An uncatchable SIGKILL
// cannot be held: landing in the microseconds between the two writes it leaves the first
// entry new alone, and nothing else but before or after.
TEST(Stress, AKillAtAnyMomentLeavesTheListingBeforeOrAfter) {
  KELMAR_NOT_UNDER_WINE(
      "a signal reaches Wine's launcher, not the Windows program, which has console control "
      "events instead");
  const std::string filler = LargeListing();
  const std::string apart(3 * (std::size_t{1} << 18), ' ');
  struct Case {
    const char* name;
    std::string before, after;
    int signal;
    std::string between;  // what a kill between the writes leaves; empty: no such moment
  };
  const Case cases[] = {
      {.name = "NeighboursKilled",
       .before = filler + kEntries,
       .after = filler + kUpdated,
       .signal = SIGKILL,
       .between = filler + kUpdated.substr(0, kUpdated.find('\n') + 1) +
                  kEntries.substr(kEntries.find('\n') + 1)},
      {.name = "ApartTerminated",
       .before = filler + "NODEDIFF.A24 d\r\n" + apart + "NODELIST.A24 l\r\n",
       .after = filler + "NODEDIFF.A31 d\r\n" + apart + "NODELIST.A31 l\r\n",
       .signal = SIGTERM},
      {.name = "ApartInterrupted",
       .before = "NODEDIFF.A24 d\r\n" + filler + "NODELIST.A24 l\r\n",
       .after = "NODEDIFF.A31 d\r\n" + filler + "NODELIST.A31 l\r\n",
       .signal = SIGINT},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    // How long a whole run takes here, to spread the kills over it.
    TempArea probe(c.before);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(probe.Run().code, 0) << c.name;
    auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    int killed = 0, before = 0, after = 0, between = 0;
    for (int round = 0; round < 40; ++round) {
      TempArea dir(c.before);
      Invocation invocation;
      invocation.killAfter = std::chrono::microseconds(random() % (runTime.count() * 5 / 4 + 1));
      invocation.killSignal = c.signal;
      Result result = dir.Run({}, invocation);
      killed += result.killed;
      std::string now = dir.Read("FILES.BBS");
      bool untouched = now == c.before;
      bool updated = now == c.after;
      bool halfway = !c.between.empty() && now == c.between;
      before += untouched;
      after += updated;
      between += halfway;
      EXPECT_TRUE(untouched || updated || halfway)
          << c.name << ": signalled after " << invocation.killAfter->count() << " us";
      if (!result.killed) {
        EXPECT_EQ(result.code, 0) << c.name << ": signalled after " << invocation.killAfter->count()
                                  << " us, signal " << result.signal << "\n"
                                  << result.output << "\n"
                                  << result.errors;
      }
    }
    std::cout << c.name << ": runs of " << runTime.count() << " us: " << killed
              << " of 40 ended by the signal, " << before << " left as before, " << after
              << " as after, " << between << " between the writes\n";
    EXPECT_GT(killed, 0) << c.name;
  }
}

// Two runs at once on one area: one updates the listing; the other, which scanned it
// before that commit, finds at its own commit that the entries changed under it and writes
// nothing (1, which the weekly timer tries again), or scanned it after and finds it
// current (6). Never two updates, and only a run that wrote says it did.
TEST(Stress, TwoRunsAtOnceLeaveWhatOneRunWould) {
  const std::string filler = LargeListing();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    TempArea dir(filler + kEntries);
    Result first, second;
    std::thread a([&] { first = dir.Run(); });
    std::thread b([&] { second = dir.Run(); });
    a.join();
    b.join();
    EXPECT_EQ(dir.Read("FILES.BBS"), filler + kUpdated);
    EXPECT_EQ((first.code == 0) + (second.code == 0), 1) << first.code << " " << second.code;
    for (const Result& r : {first, second}) {
      EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 6) << r.code;
      EXPECT_EQ(r.output.find(Updated()) != std::string::npos, r.code == 0);
      if (r.code == 1) {
        EXPECT_EQ(r.errors, "kelmar: FILES.BBS changed during the run; nothing written\n");
      }
    }
  }
}

}  // namespace
}  // namespace kelmar::testing
