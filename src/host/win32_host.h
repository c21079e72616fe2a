#pragma once

#include <string_view>

#include "host/host.h"
#include "host/last_words.h"
#include "host/native_console.h"

namespace kelmar {

// The host services of Windows, through the Windows API itself (no POSIX layer between).
// What differs from the POSIX host:
// - Standard output that is a console is the native console: text goes in as UTF-16
//   through WriteConsoleW, converted from the UTF-8 of the code page 437 glyphs, so the
//   console's own code page does not matter; colours are the console's 16 text attributes
//   (whose numbers are the DOS colour numbers), the background kept as found; the screen
//   clear is a fill of the console buffer. Redirected output, to a file or a pipe, is
//   plain text with CR LF line ends, as a DOS program's text output was; so is standard
//   error when it is redirected.
// - Paths may start with a drive ("C:"); '/' and '\' both separate. Names are converted
//   to and from UTF-16 through the ANSI code page, the one the command line arrives in.
// - A directory listing passes over hidden and system entries, as DOS does. Names are the
//   long names; the same 8.3 rule as everywhere decides what is seen.
// - Read-only is the file's read-only attribute; a device or pipe is no regular file.
// - The clock is GetLocalTime.
// - Between the writes of a group, the console's control events (Ctrl+C, Ctrl+Break, its
//   window closed) are held by a handler and acted on after the close, where a POSIX host
//   blocks signals.
class Win32Host : public Host {
 public:
  Win32Host();

  HostStatus WriteOutput(std::string_view bytes) override;
  bool OutputIsTerminal() override { return console_; }
  // The bytes as they are to a console; to a file or pipe, with CR LF line ends.
  HostStatus WriteError(std::string_view bytes) override;
  // A console is written in UTF-16, converted from UTF-8; a file or pipe takes the bytes.
  bool OutputTakesUtf8() override { return console_; }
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

 private:
  void* output_;  // the standard output handle
  bool console_ = false;
};

// Windows hands out no handle in the place of a closed standard one, and a reader that
// goes away is a failed write, not a signal. Should the C++ runtime end the process
// (memory gone even for an exception), lastWords, which must outlive the process, go to
// standard output and the exit code is 1, never an abort.
// words is read as the process ends, so it must live as long as the process, and what it
// says may change meanwhile.
void PrepareProcess(const LastWords& words);

// The colours and the screen clear of the console that standard output is, through the
// console's own calls.
class Win32NativeConsole : public NativeConsole {
 public:
  // Takes the console's colours as they are now, to keep the background and to restore
  // them at the end.
  Win32NativeConsole();

  void SetColour(int colour) override;
  void RestoreColours() override;
  void Clear() override;

 private:
  void* output_;
  unsigned short attributes_ = 0;  // the console's text attributes found at the start
};

}  // namespace kelmar
