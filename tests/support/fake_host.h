#pragma once

// An in-memory host for tests: a small file tree, a captured console, a fixed clock and
// environment, and file operations that can be told to fail.

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/native_console.h"

namespace kelmar::testing {

// Every host call the fake can fail, by name, so that a misspelt one cannot quietly never
// fire and a sweep can go through them all.
enum class HostCall {
  kOutput,    // writes nothing and says so
  kError,     // writes nothing to standard error
  kTerminal,  // answers no
  kLocale,    // answers no
  kVariable,  // has no value
  kClock,     // cannot be read
  kList,      // cannot read the directory
  kStat,      // cannot look at the entry
  kOpen,      // gives no file
  kRead,
  kWrite,
  kSync,
  kClose,
  kStatus,  // cannot tell what the file is
  kSize,    // cannot tell its length
  kLock,    // the lock call fails (an I/O error)
  kBusy,    // the lock stays held by another program
  // The open finds the file open in another program that shares it with none, as Windows
  // can: asked only while the run has no file of its own open there, which such a program
  // could not have opened past.
  kUnshared,
  kPath,    // finds the name no longer leading to the open file
  kLookUp,  // cannot look the name up again (an I/O error)
  kHold,    // cannot hold interruptions
  kAppend,  // cannot append to the log
  kFullPath,
  // No call: one past the last, so that a call added above it is one kAllHostCalls must
  // hold.
  kEnd,
};
inline constexpr HostCall kAllHostCalls[] = {
    HostCall::kOutput,   HostCall::kError,    HostCall::kTerminal, HostCall::kLocale,
    HostCall::kVariable, HostCall::kClock,    HostCall::kList,     HostCall::kStat,
    HostCall::kOpen,     HostCall::kRead,     HostCall::kWrite,    HostCall::kSync,
    HostCall::kClose,    HostCall::kStatus,   HostCall::kSize,     HostCall::kLock,
    HostCall::kBusy,     HostCall::kUnshared, HostCall::kPath,     HostCall::kLookUp,
    HostCall::kHold,     HostCall::kAppend,   HostCall::kFullPath};
// Every call once, in the order of the enum, so that a sweep through them misses none.
constexpr bool HoldsEveryHostCall() {
  for (std::size_t i = 0; i < std::size(kAllHostCalls); ++i) {
    if (kAllHostCalls[i] != static_cast<HostCall>(i)) return false;
  }
  return std::size(kAllHostCalls) == static_cast<std::size_t>(HostCall::kEnd);
}
static_assert(HoldsEveryHostCall(), "kAllHostCalls must hold every HostCall, in its order");
// Its name in the operations log: "write", "lock".
const char* NameOf(HostCall call);

class FakeHost : public Host {
 public:
  FakeHost();

  // The tree. Paths are host paths: "FILES.BBS", "area/FILES.BBS", "/srv/area".
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, const std::string& bytes, bool ownerWritable = true);
  // The modification time Stat reports, nanoseconds; 0 for every entry until set.
  void SetModified(const std::string& path, std::int64_t modified);
  void AddDevice(const std::string& path);
  // Gives the entry the hidden attribute, as Windows can: listings pass over it and Stat
  // reports it hidden.
  void Hide(const std::string& path);
  const std::string& Contents(const std::string& path) const;
  // The file's bytes, to change them as another program would while a run has it open.
  std::string& Edit(const std::string& path);
  // Another file put in the place of the one by that name, as `mv new FILES.BBS` does: a
  // file already open keeps its own bytes.
  void Replace(const std::string& path, const std::string& bytes);
  // Called at every host call, after it is logged and allowed: another program at work
  // while the run goes on.
  std::function<void(HostCall call)> meanwhile;

  // Console, environment and clock.
  std::string output;
  std::string errors;  // what went to standard error
  bool terminal = false;
  bool utf8 = false;
  std::map<std::string, std::string> variables;
  std::optional<LocalTime> clock = LocalTime{2024, 5, 14, 2};
  void SetDate(int year, int month, int day, int weekday) {
    clock = LocalTime{year, month, day, weekday};
  }

  // Every host call is logged by its name and asked of fault first; when fault answers
  // true the call fails the way the real one can (see HostCall). Interruptions held from
  // before the writes log "hold", and "release" once the file is closed; each pause of a
  // wait for the lock logs "pause".
  std::function<bool(HostCall call)> fault;
  // The error number a failed call gives; EIO for any not named here. kWrite gives ENOSPC,
  // kOpen, kList and kStat EACCES unless set otherwise.
  std::map<HostCall, std::uint32_t> faultErrors;
  std::uint32_t FaultError(HostCall call) const;
  std::vector<std::string> operations;
  // Every path OpenReadWrite gave a file for.
  std::set<std::string> opened;
  // How long the run paused in all, waiting for a lock.
  int pausedMilliseconds = 0;

  // Host
  HostStatus WriteOutput(std::string_view bytes) override;
  HostStatus WriteError(std::string_view bytes) override;
  bool OutputIsTerminal() override { return Allow(HostCall::kTerminal) && terminal; }
  bool OutputTakesUtf8() override { return Allow(HostCall::kLocale) && utf8; }
  HostResult<std::string> GetVariable(const std::string& name) override;
  HostResult<LocalTime> ReadLocalClock() override;
  void Pause(int milliseconds) override {
    operations.push_back("pause");
    pausedMilliseconds += milliseconds;
  }
  HostStatus ListDirectory(const std::string& path, const NameVisitor& visit) override;
  HostResult<HostEntry> Stat(const std::string& path) override;
  HostResult<std::unique_ptr<HostFile>> OpenReadWrite(const std::string& path) override;
  // The tree has no symbolic links: nothing to refuse.
  HostStatus CheckLinks(const std::string&) override { return {}; }
  // The words glibc gives for the errors the fake's faults use, on every host.
  std::string DescribeError(std::uint32_t error) override;
  // Appends to the fake file, made if missing; kAppend fails it with EACCES.
  HostStatus AppendLine(const std::string& path, std::string_view line,
                        std::span<const FileId> excluded) override;
  // The working directory is /srv/bbs/nodes.
  HostResult<std::string> FullPath(const std::string& path) override {
    if (HostStatus status = Attempt(HostCall::kFullPath); !status.ok()) return status;
    return path == "." ? "/srv/bbs/nodes" : path.starts_with("/") ? path : "/srv/bbs/nodes/" + path;
  }
  long ProcessId() override { return 4242; }

  // Whether a call of that kind may go ahead; logs it either way.
  bool Allow(HostCall call);
  // Allow's answer as a host call's status, with the call's error when it failed.
  HostStatus Attempt(HostCall call);

 private:
  struct Node {
    EntryType type = EntryType::kOther;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    bool ownerWritable = true;
    std::size_t order = 0;
    std::int64_t modified = 0;
    bool hidden = false;
    HostEntry Entry() const {
      return HostEntry{type, ownerWritable, modified, hidden, 0, order, bytes->size()};
    }
  };
  void Add(const std::string& path, Node node);

  std::map<std::string, Node> nodes_;
  std::size_t added_ = 0;
  // The files the run has open, by their bytes: one a FakeFile of which is not closed.
  std::multiset<const std::string*> open_;
  friend class FakeFile;
};

// A native console, as the Windows console is, that shows each of its calls in the fake
// host's output where it was made: "<colour 14>", "<restore>", "<clear>".
class FakeNativeConsole : public NativeConsole {
 public:
  explicit FakeNativeConsole(FakeHost& host) : host_(host) {}
  void SetColour(int colour) override { host_.output += "<colour " + std::to_string(colour) + ">"; }
  void RestoreColours() override { host_.output += "<restore>"; }
  void Clear() override { host_.output += "<clear>"; }

 private:
  FakeHost& host_;
};

}  // namespace kelmar::testing
