#pragma once

// A DOS text file opened for update in place: read as words, positioned, and overwritten
// byte by byte. Every offset counts every byte of the file, carriage returns included; a
// carriage return is white space like a blank, and the first 0x1A byte ends the text.
//
// Memory stays bounded whatever the file holds: the file is scanned through one window at a
// time, a stretch of kMapWindow bytes mapped in place where the host maps files, or else
// kWindowSize bytes read into a buffer, and a word is held only up to kWordHeadLimit bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelmar {

// Entries are at most 12 characters (an 8-character stem, a point, a letter and two digits)
// and a news name has its point within its first nine; 64 bytes hold any real entry whole
// and let a report line show a good stretch of anything longer.
inline constexpr std::size_t kWordHeadLimit = 64;

// What became of the changes a file was given when it was committed.
enum class CommitResult {
  kCommitted,  // every change reached the file: the writes, a sync and the close succeeded
  kFailed,     // a write, the sync or the close failed; the file is left as far as it got
  // Another program changed the file during the run: a staged entry's bytes are no longer
  // those read, or the file no longer reaches them. Nothing was written.
  kChanged,
  // The file's name no longer leads to the open file (it was replaced, moved or deleted).
  // Nothing was written.
  kReplaced,
  // The writes went out, but meanwhile the file was cut short, grown or replaced: it may
  // not hold them.
  kChangedWhileWritten,
};

struct Word {
  std::uint64_t offset = 0;  // where its first byte lies in the file
  std::string head;          // its first bytes, at most kWordHeadLimit of them
  bool whole = true;         // false when the word runs on past head
};

class TextFile {
 public:
  // path is the host path it was opened by, which a failure names. windowSize, when given,
  // is the window of either way of reading; it must be well above the longest prefix looked
  // for, and tests make it small to put words across window boundaries.
  TextFile(std::unique_ptr<HostFile> file, std::string path,
           std::optional<std::size_t> windowSize = std::nullopt);
  // Closes the file without writing: changes reach the file only through CloseFile, whose
  // result the caller checks, so a run that ends early (an exception, a check that fails)
  // can never leave a quiet, unchecked write behind.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next word at or after the position that begins with one of the prefixes (case
  // significant), passing over every other word; nullopt at the end of the text. A word
  // is a longest run of bytes other than blank, tab, line feed, carriage return, vertical
  // tab and form feed. Afterwards the position lies just past the word's held head.
  std::optional<Word> ReadWordStartingWith(std::span<const std::string_view> prefixes);

  void SeekFile(std::uint64_t offset);

  // Takes the advisory write lock that other programs honour on the whole file, waiting up
  // to waitMilliseconds for one that holds it; false when it stays held. Kept to the close.
  bool Lock(int waitMilliseconds) { return file_->Lock(waitMilliseconds); }
  // Stages the byte at the position as the file's new byte there and moves past it. The
  // changed bytes are held and go out at the close (or before the next read), one write per run of
  // changed bytes and nothing but those bytes: the file's other bytes, holes included, are never
  // written, so what another program changes between two entries stays as it made it.
  // was, when given, is the byte the run read there: the commit writes nothing at all when
  // any such byte is no longer in the file.
  void StageChar(char c, std::optional<char> was = std::nullopt);
  // Sends the held changes and closes the file. Before the first write it looks at the
  // file's length: a change that no longer lies within the file (another program cut it
  // short) is never written, nor is any other. From the first write to the close signals
  // are held and nothing is allocated, so a run is never stopped between two entries by
  // anything it could have caught. Just before the writes, with the signals held, the
  // bytes the changes replace are read again and the file's name asked whether it still
  // leads to this file: any difference and nothing is written. After the writes and the
  // sync the length and the name are asked again.
  CommitResult CloseFile();

  // Whether a read failed; the text then seemed to end where it failed.
  bool ReadFailed() const { return readFailed_; }
  // The first host call on the file that failed (a read, the length, a write, the sync or
  // the close), naming the file by its path; nothing while none has.
  std::optional<HostFault> Fault() const;

  static constexpr std::size_t kWindowSize = std::size_t{1} << 18;
  // A few MiB: each window costs a mapping and an unmapping, and the pages of the one
  // mapped count in the process's resident memory.
  static constexpr std::size_t kMapWindow = std::size_t{1} << 22;
  // The first kSmallReadsUpTo bytes of a file are read kSmallRead at a time.
  static constexpr std::size_t kSmallRead = std::size_t{1} << 16;
  static constexpr std::uint64_t kSmallReadsUpTo = std::uint64_t{1} << 21;

 private:
  // Loads the window so that it holds offset and, when the window held it before, the
  // byte before it; false when offset lies at or past the end of the text.
  bool Load(std::uint64_t offset);
  // Load by mapping the stretch from the byte before offset; nothing when the file cannot
  // be mapped, and it is read from then on.
  std::optional<bool> LoadMapped(std::uint64_t offset);
  // A read of the text that failed: the text seems to end there, and nothing found is
  // trusted.
  void NoteReadFailure(const char* what, HostStatus status);
  // A mapping whose file was cut short under it has given zeros for bytes: a read failure.
  void NoteIfCutShort();
  // The byte at offset, or -1 at or past the end of the text. Read forward from a place
  // inside the text, so that a 0x1A met is the first one, which ends it.
  int ByteAt(std::uint64_t offset);
  std::uint64_t WindowTextEnd() const;
  std::optional<std::uint64_t> FindWordStart(std::uint64_t from, bool startsWord,
                                             std::span<const std::string_view> prefixes);
  Word TakeWord(std::uint64_t offset);
  void FlushWrites();
  // What the file holds now at every change: the bytes the run read there, others (another
  // program changed the file), or nothing known (a read failed, which is noted).
  enum class SecondLook { kAsRead, kChanged, kUnreadable };
  SecondLook LookAgainAtWhatWasRead();
  // Keeps the first failure met; allocates nothing, as a failure between the writes must
  // be kept too.
  void NoteFailure(const char* what, HostStatus status);

  std::unique_ptr<HostFile> file_;
  std::string path_;
  std::size_t mapWindow_;
  std::unique_ptr<HostMapping> mapping_;  // the window, where the file is mapped
  bool readsOnly_ = false;                // the file could not be mapped: it is read
  const char* failedCall_ = nullptr;      // what NoteFailure kept
  HostStatus failure_;
  // Room for kCarry bytes carried over from one stretch to the next, then the area the
  // reads fill, on a page boundary; made at the first read, which a mapped file never needs.
  static constexpr std::size_t kCarry = 4096;
  std::unique_ptr<char[]> storage_;
  char* area_ = nullptr;
  std::size_t areaSize_ = 0;
  std::uint64_t readSoFar_ = 0;
  std::size_t granule_ = 1;     // every read at a file offset that is a multiple of it
  const char* data_ = nullptr;  // the window's first byte: area_, or bytes carried in front of it
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::optional<std::uint64_t> textEnd_;  // known once the end of the file or a 0x1A is seen
  std::uint64_t position_ = 0;
  bool positionStartsWord_ = true;  // after a seek a word may begin right at the position
  struct Change {
    std::uint64_t offset = 0;
    std::string bytes;  // one run of changed bytes, not yet handed to the host
    std::string was;    // what the run read there, as far as it was told; checked first
  };
  std::vector<Change> changes_;
  std::optional<std::uint64_t> sizeWritten_;  // the length the writes went into
  bool readFailed_ = false;
  bool writeFailed_ = false;
  CommitResult refused_ = CommitResult::kCommitted;  // why nothing was written, if so
  bool closed_ = false;
};

}  // namespace kelmar
