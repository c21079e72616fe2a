#pragma once

// A DOS text file read as words. Every offset counts every byte of the file, carriage
// returns included; a carriage return is white space like a blank, and the first Ctrl-Z
// (0x1A) ends the text. The file is read one window at a time and a word is held only up
// to kWordHeadLimit bytes, so memory stays bounded whatever the file holds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "text/window_reader.h"

namespace kelmar {

// Entries are at most 12 characters (an 8-character stem, a point, a letter and two digits)
// and a news name has its point within its first nine; 64 bytes hold any real entry whole
// and let a report line show a good stretch of anything longer.
inline constexpr std::size_t kWordHeadLimit = 64;

// The bytes of a line the scan read, where a rewrite goes: from just after the line feed
// before it to its own line feed, each end at most kLineContextLimit bytes from the
// offset asked about, within the text.
inline constexpr std::size_t kLineContextLimit = 256;
struct SeenLine {
  std::uint64_t offset = 0;  // of its first byte
  std::string bytes;
};

struct Word {
  std::uint64_t offset = 0;  // where its first byte lies in the file
  std::string head;          // its first bytes, at most kWordHeadLimit of them
};

class WordScanner {
 public:
  explicit WordScanner(HostFile& file, std::optional<std::size_t> windowSize = std::nullopt)
      : reader_(file, windowSize) {}

  // The next word at or after the position that begins with one of the prefixes (case
  // significant), passing over every other word; nullopt at the end of the text. A word
  // is a longest run of bytes other than blank, tab, line feed, carriage return, vertical
  // tab and form feed. Afterwards the position lies just past the word's held head.
  std::optional<Word> ReadWordStartingWith(std::span<const std::string_view> prefixes);

  // The line that holds offset, as the file gives it now: for a word just found, the bytes
  // the scan met there. Read through the window, so a line that lies in it costs no read;
  // the position is left as it was.
  SeenLine LineAround(std::uint64_t offset);
  // How long the file was as far as the scan saw it.
  std::uint64_t LengthSeen() const { return reader_.lengthSeen(); }

  // Whether a read failed or the file was cut short under the scan; the text then seemed
  // to end there, and nothing found is to be trusted. failure() is the failed read's
  // status, ok when the file was cut short.
  bool ReadFailed() const { return !reader_.failure().ok() || reader_.cutShort(); }
  HostStatus failure() const { return reader_.failure(); }

 private:
  // Ctrl-Z met at offset: the text ends there, and at the first one if several are met.
  void EndTextAt(std::uint64_t offset);
  // Loads the window so that it holds offset; false at or past the end of the text.
  bool Load(std::uint64_t offset);
  std::uint64_t WindowTextEnd() const;
  // The byte at offset, or -1 at or past the end of the text. Read forward from a place
  // inside the text, so that a Ctrl-Z met is the first one, which ends it.
  int ByteAt(std::uint64_t offset);
  std::optional<std::uint64_t> FindWordStart(std::uint64_t from,
                                             std::span<const std::string_view> prefixes);
  Word TakeWord(std::uint64_t offset);

  WindowReader reader_;
  std::optional<std::uint64_t> textEnd_;  // known once a Ctrl-Z is seen
  std::uint64_t position_ = 0;
};

}  // namespace kelmar
