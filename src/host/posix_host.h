#pragma once

#include <string_view>

#include "host/host.h"

namespace kelmar {

// The host services of a POSIX system: standard output, the environment, the local clock
// and the file system, each a thin wrapper around its system calls.
class PosixHost : public Host {
 public:
  bool WriteOutput(std::string_view bytes) override;
  bool OutputIsTerminal() override;
  bool WriteError(std::string_view bytes) override;
  bool OutputTakesUtf8() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  std::optional<LocalTime> ReadLocalClock() override;
  LookupResult ListDirectory(const std::string& path, const NameVisitor& visit) override;
  LookupResult Stat(const std::string& path, HostEntry& entry) override;
  LookupResult StatLink(const std::string& path, HostEntry& entry) override;
  OpenResult OpenReadWrite(const std::string& path) override;
  std::string DescribeError(std::uint32_t error) override;
  std::string AppendLine(const std::string& path, std::string_view line) override;
  std::string FullPath(const std::string& path) override;
  long ProcessId() override;
};

// What a POSIX process needs before a run: a standard stream that was closed gets a
// stand-in, and a reader that goes away or a file-size limit fails a write instead of
// killing the process between two writes to the listing. Should the C++ runtime end the
// process (memory gone even for an exception), lastWords, which must outlive the process,
// go to standard output in one raw write and the exit code is 1, never an abort.
void PrepareProcess(std::string_view lastWords);

}  // namespace kelmar
