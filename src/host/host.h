#pragma once

// The few primitive services of the machine KELMAR runs on. Everything DOS-like (path
// lookup without regard to case, 8.3 names, wildcards, word reading, colours) is ordinary
// code on top of these calls, so the real hosts and the in-memory test host share it.
//
// Every call that can fail answers in one form: a HostStatus, or a HostResult that holds
// either the value asked for or the status that says why there is none. A failure keeps
// the system's own number for it, so the cause is never lost on the way up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kelmar {

enum class EntryType { kRegular, kDirectory, kOther };

// Which file an entry is: the same for every name that leads to one file (a link, a hard
// link, another case where the file system ignores case), another once it is replaced.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct HostEntry {
  EntryType type = EntryType::kOther;
  bool ownerWritable = false;  // the owner's write bit: the DOS read-only attribute, inverted
  std::int64_t modified = 0;   // last modification, nanoseconds since 1970-01-01 UTC
  // A file the system's own listings hide (Windows' hidden and system attributes). Only a
  // path syntax with hidden entries heeds it; no POSIX host sets it.
  bool hidden = false;
  // Which file it is: equal for two names of one file, different once one is replaced.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;  // its length in bytes, for a regular file
  FileId id() const { return {device, inode}; }
};

// How a host call went. Besides done and failed (with the system's own number for the
// error: errno on POSIX, GetLastError on Windows), a few answers that are no failure of the
// system but that the caller must tell apart from success: the thing is not there, a lock
// is held by another program, a name leads elsewhere now, a file is no regular one, a link
// is not to be followed. A plain value, so that an answer met where nothing may be
// allocated (between the writes to the listing) is carried all the same; Host::DescribeError
// gives the system's words for an error once the run is over.
class [[nodiscard]] HostStatus {
 public:
  enum class Kind : std::uint8_t {
    kOk,
    kFailed,         // the system refused or could not: error() says why
    kAbsent,         // no such entry (a dangling link included)
    kBusy,           // another program holds the lock
    kMoved,          // the name no longer leads to the open file, or changed while opened
    kNotRegular,     // a directory, device, FIFO or socket, which is never opened
    kUntrustedLink,  // a symbolic link whose owner is neither root nor the file's owner
    kExcluded,       // the file opened is one the caller said is not to be written so
    kLinkLoop,       // symbolic links that lead round in a loop, or more than 40 in a chain
  };

  constexpr HostStatus() = default;
  static constexpr HostStatus Failed(std::uint32_t error) { return {Kind::kFailed, error}; }
  static constexpr HostStatus Answer(Kind kind) { return {kind, 0}; }

  constexpr bool ok() const { return kind_ == Kind::kOk; }
  constexpr Kind kind() const { return kind_; }
  // Whether the system failed the call, as against answering it.
  constexpr bool failed() const { return kind_ == Kind::kFailed; }
  constexpr bool absent() const { return kind_ == Kind::kAbsent; }
  constexpr std::uint32_t error() const { return error_; }

 private:
  constexpr HostStatus(Kind kind, std::uint32_t error) : kind_(kind), error_(error) {}
  Kind kind_ = Kind::kOk;
  std::uint32_t error_ = 0;
};

// The value a call gives, or the status that says why it gives none.
template <class T>
class [[nodiscard]] HostResult {
 public:
  HostResult(T value) : value_(std::move(value)) {}   // NOLINT: a value is a result
  HostResult(HostStatus status) : status_(status) {}  // NOLINT: so is a status that is no value
  bool ok() const { return status_.ok(); }
  HostStatus status() const { return status_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  HostStatus status_;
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

// A file opened for reading and writing. Offsets are absolute; nothing here keeps a position.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to size bytes at offset: how many were read, 0 at the end of the file.
  virtual HostResult<std::size_t> Read(std::uint64_t offset, char* data, std::size_t size) = 0;
  // Writes all size bytes at offset; a failure when any of them could not be written.
  virtual HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) = 0;
  // Done once what was written is on the storage device, not only in the system's cache.
  virtual HostStatus Sync() = 0;
  // Closes the file, which also drops its lock; a failure when the system reports one.
  // Called at most once.
  virtual HostStatus Close() = 0;
  // What the open file itself is, asked of the open file rather than the name.
  virtual HostResult<HostEntry> Status() = 0;
  // What the file was as it was opened: a host that looked at it then answers from that
  // look, which costs no call; another asks the open file now. Which file it is stays
  // true for as long as the file is open, whatever is done to its name.
  virtual HostResult<HostEntry> StatusAsOpened() { return Status(); }
  // The open file's length now, which another program may have changed since it was read.
  virtual HostResult<std::uint64_t> Size() = 0;
  // Tries once to take an advisory write lock on the whole file of the kind other programs
  // on the system honour, held until Close: ok when taken, kBusy while another program
  // holds one. A file system that has no such locks (some network ones) gives nothing to
  // wait for: ok at once.
  virtual HostStatus TryLock() = 0;
  // Whether the name the file was opened by still leads to this very file: ok, kMoved when
  // it leads to another or to nothing, a failure when the name cannot be looked at.
  virtual HostStatus StillAtPath() = 0;
  // From here to Close whatever would interrupt the process from outside (POSIX signals
  // such as hangup, interrupt, termination, a broken pipe or a file-size limit; a
  // console's Ctrl+C, Ctrl+Break and close on Windows) waits, and takes effect only once
  // the file is closed: a group of writes is never cut in two by one of them. Nothing but
  // an uncatchable kill or a power cut can come between them.
  virtual HostStatus HoldInterruptionsUntilClose() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Standard output, which is also the console; a failure when not every byte went out.
  virtual HostStatus WriteOutput(std::string_view bytes) = 0;
  virtual bool OutputIsTerminal() = 0;
  // Standard error: one line of why a run failed, for the log. A failure changes nothing
  // else.
  virtual HostStatus WriteError(std::string_view bytes) = 0;
  // Whether text handed to WriteOutput is shown as UTF-8; otherwise the bytes of code page
  // 437 go out as they are.
  virtual bool OutputTakesUtf8() = 0;

  // The variable's value; kAbsent when it is not set.
  virtual HostResult<std::string> GetVariable(const std::string& name) = 0;

  // One reading of the local clock; a failure when it cannot be read or converted.
  virtual HostResult<LocalTime> ReadLocalClock() = 0;
  // Waits that long: the pause between two tries for another program's lock.
  virtual void Pause(int milliseconds) = 0;

  // Hands the names of a directory to visit one at a time, in the directory's own order and
  // without "." and "..", so that a huge directory costs no memory. ok when the listing
  // was read to its end (or visit stopped it), kAbsent when there is no such directory, a
  // failure when it could not be read, even after some names were seen.
  virtual HostStatus ListDirectory(const std::string& path, const NameVisitor& visit) = 0;
  // What an entry is, following symbolic links: kAbsent when there is none (a dangling
  // link included), a failure when it cannot be looked at.
  virtual HostResult<HostEntry> Stat(const std::string& path) = 0;
  // Opens an existing regular file for reading and writing, never creating or truncating
  // it, and never opening anything else (kNotRegular). The name is looked at and opened as
  // one object, so that nothing swapped in between is what gets opened. A symbolic link is
  // followed only when its owner is root or owns the file the links lead to, the rule Linux
  // applies to links in sticky world-writable directories, for every link on the way
  // (kUntrustedLink otherwise): in an area others may write to, nobody can point the
  // listing's name at someone else's file and have a root job rewrite it. kBusy while
  // another program has the file open and shares it with none (a Windows sharing
  // violation), which, like a lock, lasts only as long as that program's work on it.
  virtual HostResult<std::unique_ptr<HostFile>> OpenReadWrite(const std::string& path) = 0;
  // kUntrustedLink when a symbolic link on the way to what the path names breaks the owner
  // rule OpenReadWrite applies; ok otherwise (nothing there, or nothing to follow, is for
  // the open itself to say). A run asks it of the log before anything is done.
  virtual HostStatus CheckLinks(const std::string& path) = 0;
  // The system's own words for a failed call's error ("No space left on device").
  virtual std::string DescribeError(std::uint32_t error) = 0;

  // Adds the line to the end of the file, made if missing, in one write, so that the lines
  // of programs appending at once never mix. Only a regular file is written to, and the
  // open never waits (a FIFO without a reader is refused, kNotRegular). The name's links
  // are followed under OpenReadWrite's owner rule (kUntrustedLink). The file is opened for
  // appending only: one the runner may write but not read takes the line. A line that did
  // not go out whole is ended, so the next line starts a line of its own. Nothing is
  // written when the file opened is one of excluded (kExcluded): the files a run works on
  // stay out of its log whatever the name is made to lead to meanwhile.
  virtual HostStatus AppendLine(const std::string& path, std::string_view line,
                                std::span<const FileId> excluded) = 0;
  // The absolute path of a directory, links resolved.
  virtual HostResult<std::string> FullPath(const std::string& path) = 0;
  // This process's number, as the system's logs show it.
  virtual long ProcessId() = 0;
};

}  // namespace kelmar
