#include "listing/listing_commit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>

namespace kelmar {

namespace {

// Bytes the file is to hold at an offset, and whether it does.
struct Expected {
  std::uint64_t offset;
  std::string_view bytes;
  bool held = true;
};

// Reads once the stretch of the file that covers every expectation (a change and the line
// it lies in) and says of each whether the file holds its bytes: ok with each held set, or
// the read's failure. The stretch is read in pieces of a buffer on the stack, as this runs
// where nothing may be allocated; bytes past the end of the file hold nothing expected.
HostStatus Compare(HostFile& file, std::span<Expected> expected) {
  std::uint64_t from = UINT64_MAX;
  std::uint64_t to = 0;
  for (const Expected& each : expected) {
    from = std::min(from, each.offset);
    to = std::max(to, each.offset + each.bytes.size());
  }
  std::array<char, 1024> piece{};
  for (std::uint64_t at = from; at < to;) {
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), to - at));
    HostResult<std::size_t> read = file.Read(at, piece.data(), size);
    if (!read.ok()) return read.status();
    std::uint64_t end = at + read.value();
    for (Expected& each : expected) {
      std::uint64_t first = std::max(at, each.offset);
      std::uint64_t last = std::min(end, each.offset + each.bytes.size());
      if (read.value() == 0 && each.offset + each.bytes.size() > at) each.held = false;
      if (first < last &&
          std::memcmp(piece.data() + (first - at), each.bytes.data() + (first - each.offset),
                      last - first) != 0) {
        each.held = false;
      }
    }
    if (read.value() == 0) break;
    at = end;
  }
  return {};
}

CommitOutcome Failed(CommitOutcome outcome, std::string_view what, HostStatus status) {
  outcome.result = CommitResult::kFailed;
  outcome.what = what;
  outcome.status = status;
  return outcome;
}

// Each change's line as the scan read it, with every change that falls in it written in:
// what the file must hold there once the commit is done.
std::vector<std::string> LinesWritten(const std::vector<StagedChange>& changes) {
  std::vector<std::string> lines;
  lines.reserve(changes.size());
  for (const StagedChange& change : changes) {
    std::string line = change.line.bytes;
    std::uint64_t from = change.line.offset;
    for (const StagedChange& other : changes) {
      for (std::size_t i = 0; i < other.bytes.size(); ++i) {
        std::uint64_t at = other.offset + i;
        if (at >= from && at < from + line.size()) line[at - from] = other.bytes[i];
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Reads the changes back through a new open of the name, which must lead to the file
// written: a file system that took the writes without keeping them is found out here, and
// so is another program that changed the file meanwhile without the lock (the file shorter
// than the scan saw it, or a line written no longer as the scan read it with the changes).
// The open is made only now: a file system that drops its cached pages at an open (FUSE
// does, unless told to keep them) answers an open made after the writes from what it kept,
// where one made before them could be answered from the very pages the writes filled.
CommitOutcome ReadBack(Host& host, ListingFile& listing, std::span<const std::size_t> order,
                       const std::vector<std::string>& written, CommitOutcome outcome) {
  HostResult<std::unique_ptr<HostFile>> again = host.OpenReadWrite(listing.path());
  if (!again.ok()) {
    if (again.status().failed()) return Failed(std::move(outcome), "read back", again.status());
    outcome.result = CommitResult::kReplacedWhileWritten;
    return outcome;
  }
  HostFile& reopened = *again.value();
  auto fail = [&](HostStatus status) {
    (void)reopened.Close();
    return Failed(std::move(outcome), "read back", status);
  };
  HostResult<HostEntry> now = reopened.StatusAsOpened();
  HostResult<HostEntry> ours = listing.file().StatusAsOpened();
  if (!now.ok() || !ours.ok()) return fail(now.ok() ? ours.status() : now.status());
  if (now->id() != ours->id()) {
    (void)reopened.Close();
    outcome.result = CommitResult::kReplacedWhileWritten;
    return outcome;
  }
  const std::vector<StagedChange>& changes = listing.changes();
  bool allThere = true;
  bool changed = now->size < listing.words().LengthSeen();
  for (std::size_t index : order) {
    const StagedChange& change = changes[index];
    std::array<Expected, 3> line{{{change.offset, change.bytes},
                                  {change.line.offset, written[index]},
                                  {change.line.offset, change.line.bytes}}};
    if (HostStatus read = Compare(reopened, line); !read.ok()) return fail(read);
    bool same = line[0].held;
    bool lineSame = line[1].held;
    bool asScanned = line[2].held;
    // The line as the scan read it, the change not in it, is a write the file system
    // dropped; anything else there is another program's.
    if ((same && !lineSame) || (!same && !lineSame && !asScanned)) changed = true;
    outcome.reached[index] = same;
    allThere = allThere && same;
  }
  // Even a handle that was only read reports a failing disk at its close.
  HostStatus closed = reopened.Close();
  if (changed) {
    outcome.result = CommitResult::kChangedWhileWritten;
    return outcome;
  }
  if (!allThere) {
    outcome.result = CommitResult::kNotReadBack;
    return outcome;
  }
  if (!closed.ok()) return Failed(std::move(outcome), "read back", closed);
  return outcome;
}

// Under the lock, just before the writes: the file's length, the hold on interruptions
// (when writes are to follow), the lines the changes lie in and the name, each asked
// again. False, with the outcome saying why, when the writes must not go out.
bool StillAsScanned(HostFile& file, const ListingFile& listing, bool writesFollow,
                    CommitOutcome& outcome) {
  auto stop = [&](CommitResult result) {
    outcome.result = result;
    return false;
  };
  auto fail = [&](std::string_view what, HostStatus status) {
    outcome = Failed(std::move(outcome), what, status);
    return false;
  };
  const std::vector<StagedChange>& changes = listing.changes();
  HostResult<std::uint64_t> size = file.Size();
  if (!size.ok()) return fail("length", size.status());
  if (size.value() < listing.words().LengthSeen()) return stop(CommitResult::kChanged);
  for (const StagedChange& change : changes) {
    if (change.offset + change.bytes.size() > size.value()) return stop(CommitResult::kChanged);
  }
  if (HostStatus held = writesFollow ? file.HoldInterruptionsUntilClose() : HostStatus{};
      !held.ok()) {
    return fail("hold interruptions", held);
  }
  for (const StagedChange& change : changes) {
    std::array<Expected, 2> line{
        {{change.offset, change.was}, {change.line.offset, change.line.bytes}}};
    // A read that fails here is a failure of the disk, not a change by another program.
    if (HostStatus read = Compare(file, line); !read.ok()) return fail("read", read);
    if (!line[0].held || !line[1].held) return stop(CommitResult::kChanged);
  }
  HostStatus named = file.StillAtPath();
  if (named.kind() == HostStatus::Kind::kMoved) return stop(CommitResult::kReplaced);
  if (!named.ok()) return fail("look up", named);
  return true;
}

// The changes in the order of their offsets, one write each and none after the first that
// fails; written says which went out.
void WriteInOrder(HostFile& file, const std::vector<StagedChange>& changes,
                  std::span<const std::size_t> order, CommitOutcome& outcome,
                  std::vector<bool>& written) {
  for (std::size_t index : order) {
    const StagedChange& change = changes[index];
    HostStatus put = file.Write(change.offset, change.bytes.data(), change.bytes.size());
    if (!put.ok()) {
      // The earlier writes stand; a sync still makes them durable, and their lines say so.
      outcome = Failed(std::move(outcome), "write", put);
      return;
    }
    written[index] = true;
  }
}

// Whether the scan's reads all went well, the reads of the changes' lines included, which
// come after the scan has been judged: false, with the outcome saying why, when they did
// not, and the lines held are no line of the file.
bool ScanStands(const ListingFile& listing, CommitOutcome& outcome) {
  if (!listing.words().ReadFailed()) return true;
  HostStatus failure = listing.words().failure();
  if (failure.ok()) {
    outcome.result = CommitResult::kChanged;  // cut short under the scan
  } else {
    outcome = Failed(std::move(outcome), "read", failure);
  }
  return false;
}

// Takes the lock as the commit does; false, with the outcome saying why, when it is not
// held.
bool TakeLock(Host& host, HostFile& file, const LockWait& wait, CommitOutcome& outcome) {
  HostStatus locked = WaitWhileBusy(host, wait, [&file] { return file.TryLock(); });
  if (locked.kind() == HostStatus::Kind::kBusy) {
    outcome.result = CommitResult::kLocked;
    return false;
  }
  if (!locked.ok()) {
    outcome = Failed(std::move(outcome), "lock", locked);
    return false;
  }
  return true;
}

}  // namespace

CommitOutcome CommitListing(Host& host, ListingFile& listing, const LockWait& wait) {
  const std::vector<StagedChange>& changes = listing.changes();
  CommitOutcome outcome;
  outcome.reached.assign(changes.size(), false);
  HostFile& file = listing.file();
  if (changes.empty()) {
    HostStatus closed = listing.Close();
    return closed.ok() ? outcome : Failed(std::move(outcome), "close", closed);
  }
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return changes[a].offset < changes[b].offset; });
  std::vector<bool> written(changes.size(), false);
  const std::vector<std::string> linesWritten = LinesWritten(changes);
  // Everything the steps below need is allocated by now, the read-back's lines included;
  // from the hold to the sync nothing is, and nothing the process could catch stops it
  // between two writes.
  if (!ScanStands(listing, outcome) || !TakeLock(host, file, wait, outcome) ||
      !StillAsScanned(file, listing, true, outcome)) {
    return outcome;
  }
  WriteInOrder(file, changes, order, outcome, written);
  HostStatus synced = file.Sync();
  if (!synced.ok()) {
    if (outcome.result == CommitResult::kCommitted) {
      outcome = Failed(std::move(outcome), "sync", synced);
    }
    (void)listing.Close();
    return outcome;
  }
  if (outcome.result == CommitResult::kCommitted) {
    // The new open allocates, as it must come after the writes. Memory running out there
    // leaves the writes made and synced but not seen again: a failure of the commit, whose
    // lines then claim nothing.
    try {
      outcome = ReadBack(host, listing, order, linesWritten, std::move(outcome));
    } catch (const std::bad_alloc&) {
      outcome.reached.assign(changes.size(), false);
      outcome.result = CommitResult::kNotReadForMemory;
    }
  } else {
    outcome.reached = written;
  }
  HostStatus closed = listing.Close();
  if (!closed.ok() && outcome.result == CommitResult::kCommitted) {
    return Failed(std::move(outcome), "close", closed);
  }
  return outcome;
}

CommitOutcome CheckListing(Host& host, ListingFile& listing, const LockWait& wait) {
  CommitOutcome outcome;
  outcome.reached.assign(listing.changes().size(), false);
  if (!listing.changes().empty() && ScanStands(listing, outcome) &&
      TakeLock(host, listing.file(), wait, outcome)) {
    (void)StillAsScanned(listing.file(), listing, false, outcome);
  }
  HostStatus closed = listing.Close();
  if (!closed.ok() && outcome.result == CommitResult::kCommitted) {
    return Failed(std::move(outcome), "close", closed);
  }
  return outcome;
}

}  // namespace kelmar
