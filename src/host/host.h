#pragma once

// The few primitive services of the machine KELMAR runs on. Everything DOS-like (path
// lookup without regard to case, 8.3 names, wildcards, word reading, colours) is ordinary
// code on top of these calls, so the real POSIX host and the in-memory test host share it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelmar {

enum class EntryType { kRegular, kDirectory, kLink, kOther };

struct HostEntry {
  EntryType type = EntryType::kOther;
  bool ownerWritable = false;  // the owner's write bit: the DOS read-only attribute, inverted
  std::int64_t modified = 0;   // last modification, nanoseconds since 1970-01-01 UTC
  // A file the system's own listings hide (Windows' hidden and system attributes). Only a
  // path syntax with hidden entries heeds it; no POSIX host sets it.
  bool hidden = false;
  std::uint32_t owner = 0;  // the owner's user id; 0 (root) where the system has none
  // Which file it is: equal for two names of one file, different once one is replaced.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// How a host call went: done, or failed for the reason the system gave, as the system's
// own number for it (errno on POSIX, GetLastError on Windows). A plain number, so that a
// failure met where nothing may be allocated (between the writes to the listing) is carried
// all the same; Host::DescribeError gives the system's words for it once the run is over.
class [[nodiscard]] HostStatus {
 public:
  constexpr HostStatus() = default;
  static constexpr HostStatus Failed(std::uint32_t error) {
    HostStatus status;
    status.failed_ = true;
    status.error_ = error;
    return status;
  }
  constexpr bool ok() const { return !failed_; }
  constexpr std::uint32_t error() const { return error_; }

 private:
  bool failed_ = false;
  std::uint32_t error_ = 0;
};

// A failure worth a line on standard error, in the form Unix tools use: the path as the
// system was given it, what was being done ("write", "cannot read directory") and, when a
// host call failed, its status, whose words end the line. With an ok status, what is the
// whole reason ("not a regular file").
struct HostFault {
  std::string path;
  std::string what;
  HostStatus status;
};

// How a question about the file system was answered. A directory that cannot be read is
// not an empty one, and a name that cannot be looked at is not a missing one: the caller
// decides what each means.
enum class Lookup { kFound, kAbsent, kFailed };

// The answer, and on kFailed the system's reason it could not be given.
struct LookupResult {
  Lookup lookup = Lookup::kAbsent;
  HostStatus status;
};

// Called with each name of a directory; returning false stops the listing there.
using NameVisitor = std::function<bool(const std::string& name)>;

// The local calendar date and weekday of one reading of the clock.
struct LocalTime {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What a read gave: count bytes (0 at the end of the file), or a failure.
struct ReadResult {
  std::size_t count = 0;
  HostStatus status;
};

// A stretch of a file mapped read-only into memory, there until the mapping is destroyed.
// Another program may cut the file short meanwhile: the bytes of a page then past its end
// (or of one the device cannot read) read as zeros instead of ending the process, and
// CutShort tells that it happened, so that nothing read through the mapping is trusted.
class HostMapping {
 public:
  virtual ~HostMapping() = default;
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  virtual bool CutShort() const = 0;

 protected:
  HostMapping(const char* data, std::size_t size) : data_(data), size_(size) {}

 private:
  const char* data_;
  std::size_t size_;
};

// A file opened for reading and writing. Offsets are absolute; nothing here keeps a position.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to size bytes at offset.
  virtual ReadResult Read(std::uint64_t offset, char* data, std::size_t size) = 0;
  // Up to most bytes of the file from offset, as far as the file goes now, mapped read-only
  // into memory to be read in place with no copy: fewer at the end of the file, none at or
  // past it. Nothing where the host or its file system does not map files; the caller
  // reads them instead.
  virtual std::unique_ptr<HostMapping> Map(std::uint64_t offset, std::size_t most) = 0;
  // Writes all size bytes at offset; a failure when any of them could not be written.
  virtual HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) = 0;
  // Done once what was written is on the storage device, not only in the system's cache.
  virtual HostStatus Sync() = 0;
  // Closes the file; a failure when the system reports one. Called at most once.
  virtual HostStatus Close() = 0;
  // What the open file itself is, asked of the open descriptor rather than the name.
  virtual HostEntry Status() = 0;
  // The open file's length now, which another program may have changed since it was read;
  // nullopt when it cannot be told.
  virtual std::optional<std::uint64_t> Size() = 0;
  // Takes an advisory write lock on the whole file of the kind other programs on the system
  // honour, waiting up to waitMilliseconds while another holds one; held until Close.
  // False when it stayed held. A file system that has no such locks grants it at once.
  virtual bool Lock(int waitMilliseconds) = 0;
  // Whether the name the file was opened by still leads to this very file, and not to one
  // put in its place, or to nothing.
  virtual bool StillAtPath() = 0;
  // From here to Close the process's catchable signals (hangup, interrupt, quit,
  // termination, a broken pipe, a file-size limit and the like) wait, and take effect only
  // once the file is closed: a group of writes is never cut in two by one of them. Nothing
  // but an uncatchable kill or a power cut can come between them.
  virtual void HoldSignalsUntilClose() = 0;
};

// A file opened for update, or why not. No file and an ok status: the name is no regular
// file, which is never opened.
struct OpenResult {
  std::unique_ptr<HostFile> file;
  HostStatus status;
};

class Host {
 public:
  virtual ~Host() = default;

  // Standard output, which is also the console; false when not every byte went out.
  virtual bool WriteOutput(std::string_view bytes) = 0;
  virtual bool OutputIsTerminal() = 0;
  // Standard error: one line of why a run failed, for the log. False when it could not be
  // written, which changes nothing else.
  virtual bool WriteError(std::string_view bytes) = 0;
  // Whether text handed to WriteOutput is shown as UTF-8; otherwise the bytes of code page
  // 437 go out as they are.
  virtual bool OutputTakesUtf8() = 0;

  // The variable's value, or nullopt when it is not set.
  virtual std::optional<std::string> GetVariable(const std::string& name) = 0;

  // One reading of the local clock, or nullopt when it cannot be read or converted.
  virtual std::optional<LocalTime> ReadLocalClock() = 0;

  // Hands the names of a directory to visit one at a time, in the directory's own order and
  // without "." and "..", so that a huge directory costs no memory. kFound when the listing
  // was read to its end (or visit stopped it), kAbsent when there is no such directory,
  // kFailed when it could not be read, even after some names were seen.
  virtual LookupResult ListDirectory(const std::string& path, const NameVisitor& visit) = 0;
  // What an entry is, following symbolic links: kAbsent when there is none (a dangling
  // link included), kFailed when it cannot be looked at. entry is set only on kFound.
  virtual LookupResult Stat(const std::string& path, HostEntry& entry) = 0;
  // What the name itself is, a symbolic link not followed (type kLink, with the link's
  // owner); as Stat for any other name. A system without such links answers as Stat does.
  virtual LookupResult StatLink(const std::string& path, HostEntry& entry) = 0;
  // Opens an existing regular file for reading and writing, never creating or truncating
  // it, and never opening anything else.
  virtual OpenResult OpenReadWrite(const std::string& path) = 0;
  // The system's own words for a failed call's error ("No space left on device").
  virtual std::string DescribeError(std::uint32_t error) = 0;

  // Adds the line to the end of the file, made if missing, in one write, so that the lines
  // of programs appending at once never mix. An empty string when it went in, else the
  // system's own reason.
  virtual std::string AppendLine(const std::string& path, std::string_view line) = 0;
  // The absolute path of a directory, links resolved; the path itself when it has none.
  virtual std::string FullPath(const std::string& path) = 0;
  // This process's number, as the system's logs show it.
  virtual long ProcessId() = 0;
};

}  // namespace kelmar
