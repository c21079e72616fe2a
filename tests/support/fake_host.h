#pragma once

// An in-memory host for tests: a small file tree, a captured console, a fixed clock and
// environment, and file operations that can be told to fail.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/native_console.h"

namespace kelmar::testing {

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
  std::function<void(const std::string& operation)> meanwhile;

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

  // Whether files are mapped for the scan, as the POSIX host maps them; read otherwise, as
  // on Windows. A mapping is a copy of the stretch at the time it is made, and tells it was
  // cut short while mappingsCutShort is set.
  bool mapsFiles = false;
  bool mappingsCutShort = false;

  // Every host call is logged by its name and asked of fault first; when fault answers
  // true the call fails the way the real one can: "output" writes nothing and says so,
  // "terminal" and "locale" answer no, "variable" and "clock" have no value, "list" and
  // "stat" cannot read, "open" gives no file, "read", "write", "sync" and "close" fail,
  // "status" cannot tell what the file is, "map" maps nothing, "cut" finds a mapping cut short,
  // "size" cannot tell its length, "lock" stays held by another, "path" finds the name no longer
  // leading to the open file, "error" writes nothing to standard error. Signals held from the first
  // write log "hold", and "release" once the file is closed.
  std::function<bool(const std::string& operation)> fault;
  // The error number a failed call gives, by operation; EIO for any not named here.
  // "write" gives ENOSPC, "open", "list" and "stat" EACCES unless set otherwise.
  std::map<std::string, std::uint32_t> faultErrors;
  std::uint32_t FaultError(const std::string& operation) const;
  std::vector<std::string> operations;
  static const std::vector<std::string>& AllOperations();

  // Host
  bool WriteOutput(std::string_view bytes) override;
  bool WriteError(std::string_view bytes) override;
  bool OutputIsTerminal() override { return Allow("terminal") && terminal; }
  bool OutputTakesUtf8() override { return Allow("locale") && utf8; }
  std::optional<std::string> GetVariable(const std::string& name) override;
  std::optional<LocalTime> ReadLocalClock() override;
  LookupResult ListDirectory(const std::string& path, const NameVisitor& visit) override;
  LookupResult Stat(const std::string& path, HostEntry& entry) override;
  // The fake tree has no symbolic links: a name is what it is.
  LookupResult StatLink(const std::string& path, HostEntry& entry) override {
    return Stat(path, entry);
  }
  OpenResult OpenReadWrite(const std::string& path) override;
  // The words glibc gives for the errors the fake's faults use, on every host.
  std::string DescribeError(std::uint32_t error) override;
  // Appends to the fake file, made if missing; "append" fails it with "Permission denied".
  std::string AppendLine(const std::string& path, std::string_view line) override;
  // The working directory is /srv/bbs/nodes.
  std::string FullPath(const std::string& path) override {
    return path == "." ? "/srv/bbs/nodes" : path.starts_with("/") ? path : "/srv/bbs/nodes/" + path;
  }
  long ProcessId() override { return 4242; }

  // Whether an operation of that kind may go ahead; logs it either way.
  bool Allow(const std::string& operation);
  // Allow's answer as a host call's status, with the operation's error when it failed.
  HostStatus Attempt(const std::string& operation);

 private:
  struct Node {
    EntryType type = EntryType::kOther;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    bool ownerWritable = true;
    std::size_t order = 0;
    std::int64_t modified = 0;
    bool hidden = false;
    HostEntry Entry() const {
      return HostEntry{type, ownerWritable, modified, hidden, 0, 0, order};
    }
  };
  void Add(const std::string& path, Node node);

  std::map<std::string, Node> nodes_;
  std::size_t added_ = 0;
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
