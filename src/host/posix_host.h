#pragma once

#include "host/host.h"

namespace kelmar {

// The host services of a POSIX system: standard output, the environment, the local clock
// and the file system, each a thin wrapper around its system calls.
class PosixHost : public Host {
 public:
  void WriteOutput(const std::string& bytes) override;
  bool OutputIsTerminal() override;
  bool LocaleIsUtf8() override;
  std::optional<std::string> GetVariable(const std::string& name) override;
  std::optional<LocalTime> ReadLocalClock() override;
  std::vector<std::string> ListDirectory(const std::string& path) override;
  std::optional<HostEntry> Stat(const std::string& path) override;
  std::unique_ptr<HostFile> OpenReadWrite(const std::string& path) override;
};

}  // namespace kelmar
