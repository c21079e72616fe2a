#pragma once

// An in-memory host for tests: a small file tree, a captured console, a fixed clock and
// environment, and file operations that can be told to fail.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace kelmar::testing {

class FakeHost : public Host {
 public:
  FakeHost();

  // The tree. Paths are host paths: "FILES.BBS", "area/FILES.BBS", "/srv/area".
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, const std::string& bytes, bool ownerWritable = true);
  void AddDevice(const std::string& path);
  const std::string& Contents(const std::string& path) const;

  // Console, environment and clock.
  std::string output;
  bool terminal = false;
  bool utf8 = false;
  std::map<std::string, std::string> variables;
  std::optional<LocalTime> clock = LocalTime{2024, 5, 14, 2};
  void SetDate(int year, int month, int day, int weekday) {
    clock = LocalTime{year, month, day, weekday};
  }

  // Every file operation ("open", "read", "write", "sync", "close") is logged and asked of
  // fault first; when it answers true the operation fails.
  std::function<bool(const std::string& operation)> fault;
  std::vector<std::string> operations;

  // Host
  void WriteOutput(const std::string& bytes) override { output += bytes; }
  bool OutputIsTerminal() override { return terminal; }
  bool LocaleIsUtf8() override { return utf8; }
  std::optional<std::string> GetVariable(const std::string& name) override;
  std::optional<LocalTime> ReadLocalClock() override { return clock; }
  std::vector<std::string> ListDirectory(const std::string& path) override;
  std::optional<HostEntry> Stat(const std::string& path) override;
  std::unique_ptr<HostFile> OpenReadWrite(const std::string& path) override;

  // Whether an operation of that kind may go ahead; logs it either way.
  bool Allow(const std::string& operation);

 private:
  struct Node {
    EntryType type = EntryType::kOther;
    std::string bytes;
    bool ownerWritable = true;
    std::size_t order = 0;
  };
  void Add(const std::string& path, Node node);

  std::map<std::string, Node> nodes_;
  std::size_t added_ = 0;
  friend class FakeFile;
};

}  // namespace kelmar::testing
