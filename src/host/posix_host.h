#pragma once

#include <string_view>

#include "host/host.h"
#include "host/last_words.h"

namespace kelmar {

// The host services of a Linux system: standard output, the environment, the local clock
// and the file system, each a thin wrapper around its system calls. Most are POSIX; a few
// are Linux's own and the reason it is not a host of every POSIX system: open file
// description locks (F_OFD_SETLK), handles that open nothing (O_PATH) and their reopening
// through /proc/self/fd, and the raw signal-mask system call.
class PosixHost : public Host {
 public:
  HostStatus WriteOutput(std::string_view bytes) override;
  bool OutputIsTerminal() override;
  HostStatus WriteError(std::string_view bytes) override;
  bool OutputTakesUtf8() override;
  HostResult<std::string> GetVariable(const std::string& name) override;
  HostResult<LocalTime> ReadLocalClock() override;
  void Pause(int milliseconds) override;
  HostStatus ListDirectory(const std::string& path, const NameVisitor& visit) override;
  HostResult<HostEntry> Stat(const std::string& path) override;
  HostResult<std::unique_ptr<HostFile>> OpenReadWrite(const std::string& path) override;
  HostStatus CheckLinks(const std::string& path) override;
  std::string DescribeError(std::uint32_t error) override;
  HostStatus AppendLine(const std::string& path, std::string_view line,
                        std::span<const FileId> excluded) override;
  HostResult<std::string> FullPath(const std::string& path) override;
  long ProcessId() override;
};

// What a POSIX process needs before a run: a standard stream that was closed gets a
// stand-in, and a reader that goes away or a file-size limit fails a write instead of
// killing the process between two writes to the listing. Should the C++ runtime end the
// process (memory gone even for an exception), the last words, which must outlive the
// process, go to standard output and standard error in raw writes and the exit code is 1,
// never an abort. words is read as the process ends, so it must live as long as the
// process, and what it says may change meanwhile.
void PrepareProcess(const LastWords& words);

}  // namespace kelmar
