#include "dos/text_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "dos/ascii.h"
#include "dos/byte_search.h"

namespace kelmar {

// The kernel copies into a page-aligned buffer several times faster than into one that is
// not aligned to the cache line (measured: 1 GiB in 0.09 s against 0.66 s), and reads at
// page-aligned offsets of the file copy whole pages of the page cache.
constexpr std::size_t kPage = 4096;

TextFile::TextFile(std::unique_ptr<HostFile> file, std::string path,
                   std::optional<std::size_t> windowSize)
    : file_(std::move(file)),
      path_(std::move(path)),
      mapWindow_(windowSize.value_or(kMapWindow)),
      areaSize_(windowSize.value_or(kWindowSize)),
      granule_(areaSize_ % kPage == 0 ? kPage : 1) {}

// Changes still held when the file is dropped without CloseFile belong to a run that did
// not finish: they are never written.
TextFile::~TextFile() {
  if (!closed_) (void)file_->Close();
}

void TextFile::NoteFailure(const char* what, HostStatus status) {
  if (failedCall_) return;
  failedCall_ = what;
  failure_ = status;
}

std::optional<HostFault> TextFile::Fault() const {
  if (!failedCall_) return std::nullopt;
  return HostFault{path_, failedCall_, failure_};
}

void TextFile::NoteReadFailure(const char* what, HostStatus status) {
  readFailed_ = true;
  NoteFailure(what, status);
}

void TextFile::NoteIfCutShort() {
  if (mapping_ && mapping_->CutShort() && !readFailed_) {
    NoteReadFailure("cut short or unreadable while it was read", {});
  }
}

// Scanning the mapped pages in place spares the copy of every byte into a buffer, which
// is most of what reading a large listing costs.
std::optional<bool> TextFile::LoadMapped(std::uint64_t offset) {
  NoteIfCutShort();
  std::uint64_t from = offset > 0 ? offset - 1 : 0;
  mapping_.reset();
  windowLength_ = 0;
  mapping_ = file_->Map(from, mapWindow_);
  if (!mapping_) return std::nullopt;
  data_ = mapping_->data();
  windowStart_ = from;
  windowLength_ = mapping_->size();
  // Short of a whole window: the file ends there.
  if (windowLength_ < mapWindow_) {
    std::uint64_t end = from + windowLength_;
    textEnd_ = std::min(textEnd_.value_or(end), end);
  }
  return WindowTextEnd() > offset;
}

bool TextFile::Load(std::uint64_t offset) {
  if (!readsOnly_) {
    if (std::optional<bool> loaded = LoadMapped(offset)) return *loaded;
    readsOnly_ = true;
  }
  if (!storage_) {
    // Left uninitialised: the reads fill what is used, and the pages never touched (all
    // but a few of them for a small listing) are never faulted in.
    storage_.reset(new char[kCarry + areaSize_ + kPage]);
    void* start = storage_.get() + kCarry;
    std::size_t room = areaSize_ + kPage;
    std::align(kPage, areaSize_, start, room);
    area_ = static_cast<char*>(start);
    data_ = area_;
  }
  std::uint64_t windowEnd = windowStart_ + windowLength_;
  std::uint64_t readAt = offset - offset % granule_;
  std::uint64_t keepFrom = std::max(windowStart_, offset > 0 ? offset - 1 : 0);
  if (windowLength_ > 0 && offset >= windowStart_ && offset <= windowEnd &&
      windowEnd % granule_ == 0 && windowEnd - keepFrom <= kCarry) {
    // The next stretch follows on where this one ends, so the read stays aligned; the few
    // bytes still needed, and the one before them, move to just in front of it.
    std::size_t keep = static_cast<std::size_t>(windowEnd - keepFrom);
    std::memmove(area_ - keep, data_ + (keepFrom - windowStart_), keep);
    data_ = area_ - keep;
    windowStart_ = keepFrom;
    readAt = windowEnd;
  } else {
    data_ = area_;
    windowStart_ = readAt;
  }
  windowLength_ = static_cast<std::size_t>(readAt - windowStart_);
  if (textEnd_ && readAt >= *textEnd_) return WindowTextEnd() > offset;
  // The first stretches of a file are read in a corner of the area: each page of it the
  // reads first touch costs the kernel a fault and a page to clear (about 2 microseconds
  // here), which a listing of ordinary size would otherwise pay for the whole window.
  // Only a file that goes on past them is read in whole windows.
  std::size_t size = readSoFar_ < kSmallReadsUpTo ? std::min(areaSize_, kSmallRead) : areaSize_;
  std::size_t got = 0;
  while (got < size) {
    ReadResult read = file_->Read(readAt + got, area_ + got, size - got);
    if (!read.status.ok()) NoteReadFailure("read", read.status);
    if (read.count == 0) {
      textEnd_ = std::min(textEnd_.value_or(readAt + got), readAt + got);
      break;
    }
    got += read.count;
  }
  readSoFar_ += got;
  windowLength_ += got;
  return WindowTextEnd() > offset;
}

std::uint64_t TextFile::WindowTextEnd() const {
  std::uint64_t end = windowStart_ + windowLength_;
  return textEnd_ ? std::min(end, *textEnd_) : end;
}

int TextFile::ByteAt(std::uint64_t offset) {
  if (offset < windowStart_ || offset >= WindowTextEnd()) {
    if (textEnd_ && offset >= *textEnd_) return -1;
    if (!Load(offset)) return -1;
  }
  char c = data_[offset - windowStart_];
  if (c == kEndOfText) {
    textEnd_ = std::min(textEnd_.value_or(offset), offset);
    return -1;
  }
  return static_cast<unsigned char>(c);
}

namespace {

// One search through a window: the bytes the vector filter tests, and the prefixes that
// pass it.
struct Search {
  std::optional<CandidateFilter> filter;  // none for the empty prefix, which every word has
  std::span<const std::string_view> prefixes;
};

// The first index in [at, limit) of the window where a word begins with one of the
// search's prefixes, or where a 0x1A byte ends the text, whichever comes first; the caller
// tells them apart by the byte there. atBegins tells whether a word may begin right at at;
// past it, a word begins only after white space, which the filter tests. Every byte from at
// up to the index returned has been looked at, so the text does not end before it.
std::optional<std::size_t> FirstInWindow(const char* base, std::size_t at, std::size_t limit,
                                         std::size_t stop, const Search& search, bool atBegins) {
  // The bytes at index are known to be text up to index; a prefix holding a 0x1A would run
  // past the end of the text, so it never matches.
  auto matches = [&](std::size_t index) {
    for (std::string_view p : search.prefixes) {
      if (index + p.size() <= stop && std::memcmp(base + index, p.data(), p.size()) == 0 &&
          p.find(kEndOfText) == std::string_view::npos) {
        return true;
      }
    }
    return false;
  };
  if (at >= limit) return std::nullopt;
  if (base[at] == kEndOfText || (atBegins && matches(at))) return at;
  for (++at; at < limit;) {
    const char* hit = nullptr;
    if (search.filter) {
      hit = FindCandidate(base + at, base + stop, *search.filter);
    } else {
      for (std::size_t i = at; i < limit && !hit; ++i) {
        if (base[i] == kEndOfText || IsListingSpace(static_cast<unsigned char>(base[i - 1]))) {
          hit = base + i;
        }
      }
    }
    if (!hit) return std::nullopt;
    std::size_t index = static_cast<std::size_t>(hit - base);
    if (index >= limit) return std::nullopt;
    if (*hit == kEndOfText || matches(index)) return index;
    at = index + 1;
  }
  return std::nullopt;
}

}  // namespace

// The first offset at or after from where a word begins with one of the prefixes. A word
// begins where a non-space byte follows white space, at offset 0, or, when startsWord,
// right at from. The window always holds the byte before from, so that test needs no read.
// The file is read once, window by window, whatever the prefixes.
std::optional<std::uint64_t> TextFile::FindWordStart(std::uint64_t from, bool startsWord,
                                                     std::span<const std::string_view> prefixes) {
  // Prefixes that share enough bytes at the same places (NODEDIFF.A and NODELIST.A share
  // eight of ten) are looked for as one; otherwise each is looked for on its own in every
  // window.
  std::vector<Search> searches;
  if (std::optional<CandidateFilter> filter = ChooseFilter(prefixes)) {
    searches.push_back({*filter, prefixes});
  } else {
    for (const std::string_view& p : prefixes) {
      searches.push_back({ChooseFilter(std::span(&p, 1)), std::span(&p, 1)});
    }
  }
  std::size_t longest = 0;
  for (std::string_view p : prefixes) longest = std::max(longest, p.size());

  for (;;) {
    if (textEnd_ && from >= *textEnd_) return std::nullopt;
    std::uint64_t wanted = from > 0 ? from - 1 : 0;
    if (windowStart_ > wanted || WindowTextEnd() <= from) {
      if (!Load(wanted) || WindowTextEnd() <= from) return std::nullopt;
    }
    std::uint64_t end = WindowTextEnd();
    bool atTextEnd = textEnd_ && end == *textEnd_;
    // A prefix that may run past the window is looked at again in the next one.
    std::uint64_t limit = atTextEnd ? end : end - std::min<std::uint64_t>(end, longest - 1);
    const char* base = data_;
    std::size_t at = static_cast<std::size_t>(from - windowStart_);
    bool atBegins =
        from == 0 || startsWord || IsListingSpace(static_cast<unsigned char>(base[at - 1]));
    std::optional<std::size_t> first;
    bool endFound = false;
    for (const Search& search : searches) {
      std::optional<std::size_t> hit =
          FirstInWindow(base, at, static_cast<std::size_t>(limit - windowStart_),
                        static_cast<std::size_t>(end - windowStart_), search, atBegins);
      if (hit && base[*hit] == kEndOfText) {
        // Every search stops at the first 0x1A it meets, and they all meet the same one.
        textEnd_ = std::min(textEnd_.value_or(windowStart_ + *hit), windowStart_ + *hit);
        endFound = true;
        break;
      }
      if (hit && (!first || *hit < *first)) first = hit;
    }
    // Searched again up to the end of the text just found, which may let through prefixes
    // held back for running past the window.
    if (endFound) continue;
    if (first) return windowStart_ + *first;
    if (atTextEnd) return std::nullopt;
    from = std::max(limit, from + 1);
    startsWord = false;
    if (!Load(from - 1)) return std::nullopt;  // the next stretch, with the byte before it
  }
}

Word TextFile::TakeWord(std::uint64_t offset) {
  Word word;
  word.offset = offset;
  for (std::uint64_t q = offset;; ++q) {
    int c = ByteAt(q);
    if (c < 0 || IsListingSpace(static_cast<unsigned char>(c))) break;
    if (word.head.size() == kWordHeadLimit) {
      word.whole = false;
      break;
    }
    word.head += static_cast<char>(c);
  }
  position_ = offset + word.head.size();
  positionStartsWord_ = false;
  return word;
}

std::optional<Word> TextFile::ReadWordStartingWith(std::span<const std::string_view> prefixes) {
  FlushWrites();
  if (prefixes.empty()) return std::nullopt;
  std::optional<std::uint64_t> start = FindWordStart(position_, positionStartsWord_, prefixes);
  if (!start) {
    position_ = std::max(position_, textEnd_.value_or(position_));
    positionStartsWord_ = false;
    NoteIfCutShort();
    return std::nullopt;
  }
  Word word = TakeWord(*start);
  NoteIfCutShort();
  return word;
}

void TextFile::SeekFile(std::uint64_t offset) {
  position_ = offset;
  positionStartsWord_ = true;
}

void TextFile::StageChar(char c, std::optional<char> was) {
  // A byte inside or right after a held run joins it; two rewrites of one entry (two kinds
  // with the same name) stay one change, which keeps what was read first.
  for (Change& change : changes_) {
    if (position_ >= change.offset && position_ <= change.offset + change.bytes.size()) {
      std::size_t at = static_cast<std::size_t>(position_ - change.offset);
      if (at == change.bytes.size()) {
        change.bytes += c;
        if (was && change.was.size() == at) change.was += *was;
      } else {
        change.bytes[at] = c;
      }
      ++position_;
      return;
    }
  }
  changes_.push_back({position_, std::string(1, c), was ? std::string(1, *was) : std::string()});
  ++position_;
}

TextFile::SecondLook TextFile::LookAgainAtWhatWasRead() {
  std::array<char, kWordHeadLimit> now{};
  for (const Change& change : changes_) {
    for (std::size_t done = 0; done < change.was.size();) {
      std::size_t size = std::min(now.size(), change.was.size() - done);
      ReadResult read = file_->Read(change.offset + done, now.data(), size);
      if (!read.status.ok()) {
        NoteFailure("read", read.status);
        return SecondLook::kUnreadable;
      }
      if (read.count == 0 || std::memcmp(now.data(), change.was.data() + done, read.count) != 0) {
        return SecondLook::kChanged;
      }
      done += read.count;
    }
  }
  return SecondLook::kAsRead;
}

// Nothing from the length check to the last write allocates or can be stopped by a signal
// the run could catch: the changes go out together or, at a fault, as far as they got.
// Another program may have edited the file since it was read (an editor, a file-echo
// processor), and the lock only keeps out those that take it too: what the changes
// replace is read again under the held signals, so the window left for such an edit is
// the few system calls up to the writes.
void TextFile::FlushWrites() {
  if (changes_.empty()) return;
  std::sort(changes_.begin(), changes_.end(),
            [](const Change& a, const Change& b) { return a.offset < b.offset; });
  if (!writeFailed_ && refused_ == CommitResult::kCommitted) {
    std::optional<std::uint64_t> size = file_->Size();
    if (!size) {
      writeFailed_ = true;
      NoteFailure("cannot tell its length", {});
    }
    for (const Change& change : changes_) {
      if (size && change.offset + change.bytes.size() > *size) refused_ = CommitResult::kChanged;
    }
    sizeWritten_ = size;
  }
  if (!writeFailed_ && refused_ == CommitResult::kCommitted) {
    file_->HoldSignalsUntilClose();
    SecondLook look = LookAgainAtWhatWasRead();
    // A read that failed there is a failure of the disk, not a change by another program.
    if (look == SecondLook::kUnreadable) {
      writeFailed_ = true;
    } else if (look == SecondLook::kChanged) {
      refused_ = CommitResult::kChanged;
    } else if (!file_->StillAtPath()) {
      refused_ = CommitResult::kReplaced;
    }
  }
  // After a failed write nothing more goes out, so the file is left exactly as far as it
  // was written, never with a later change in place and an earlier one missing.
  for (const Change& change : changes_) {
    if (writeFailed_ || refused_ != CommitResult::kCommitted) break;
    HostStatus written = file_->Write(change.offset, change.bytes.data(), change.bytes.size());
    if (!written.ok()) {
      writeFailed_ = true;
      NoteFailure("write", written);
    }
  }
  changes_.clear();
  windowLength_ = 0;  // what the window holds may now be stale
}

CommitResult TextFile::CloseFile() {
  if (closed_) return CommitResult::kFailed;
  // The commit reads what it checks with reads of its own.
  mapping_.reset();
  bool wrote = !changes_.empty();
  FlushWrites();
  HostStatus synced = file_->Sync();
  if (!synced.ok()) NoteFailure("sync", synced);
  // The writes went into the file the name led to, as long as it had: a file cut short,
  // grown or replaced meanwhile may not hold them, and success would be untrue.
  bool unchanged = !wrote || refused_ != CommitResult::kCommitted || writeFailed_ ||
                   (file_->Size() == sizeWritten_ && file_->StillAtPath());
  HostStatus closed = file_->Close();
  if (!closed.ok()) NoteFailure("close", closed);
  closed_ = true;
  if (refused_ != CommitResult::kCommitted) return refused_;
  if (writeFailed_ || !synced.ok() || !closed.ok()) return CommitResult::kFailed;
  return unchanged ? CommitResult::kCommitted : CommitResult::kChangedWhileWritten;
}

}  // namespace kelmar
