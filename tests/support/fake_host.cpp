/*
 * Answers host calls from a map of paths to nodes, with each file's bytes in a shared string.
 * Calls that can fail first pass through Attempt or Allow, which log the name, ask fault, and then
 * run meanwhile, so a test can change the tree in the middle of a run. An open FakeFile shares its
 * node's string: Edit is seen through it, while Replace gives the node a new string and leaves the
 * open file its old one. open_ counts the open files by string address, and OpenReadWrite uses it
 * to decide whether to ask kUnshared.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace kelmar::testing {

namespace {

// "FILES.BBS" gives ".", "/srv" gives "/", "area/FILES.BBS" gives "area". Both "." and "/" come
// out as their own parent, which is why ListDirectory passes over them.
std::string ParentOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  if (cut == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root, "C:/"
  return path.substr(0, cut);
}

}  // namespace

class FakeFile : public HostFile {
 public:
  // entry is a snapshot taken at the open. held_ is declared before bytes_, and must stay so,
  // because bytes_ is bound to what held_ points at.
  FakeFile(FakeHost& host, std::shared_ptr<std::string> bytes, HostEntry entry, std::string path)
      : host_(host),
        held_(std::move(bytes)),
        bytes_(*held_),
        entry_(entry),
        path_(std::move(path)) {
    host_.open_.insert(held_.get());
  }
  // Dropping the file without Close logs neither "close" nor "release"; it only stops counting as
  // open.
  ~FakeFile() override { Let(); }

  HostResult<std::size_t> Read(std::uint64_t offset, char* data, std::size_t size) override {
    if (HostStatus status = host_.Attempt(HostCall::kRead); !status.ok()) return status;
    // Must come before the subtraction below, which is unsigned and would wrap past the end. With
    // 10 bytes, a read of 4 at offset 8 gives 2, and one at offset 10 gives 0.
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, data);
    return count;
  }

  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    if (HostStatus status = host_.Attempt(HostCall::kWrite); !status.ok()) return status;
    // Grows the file but never shrinks it, filling a gap with zero bytes: 2 bytes written at
    // offset 5 of a 3-byte file make it 7 long, with bytes 3 and 4 zero.
    if (bytes_.size() < offset + size) bytes_.resize(offset + size);
    std::copy_n(data, size, bytes_.data() + offset);
    return {};
  }

  HostStatus Sync() override { return host_.Attempt(HostCall::kSync); }
  HostStatus Close() override {
    HostStatus closed = host_.Attempt(HostCall::kClose);
    // The file is let go even when the close is made to fail, so it no longer counts as open
    // either way.
    Let();
    if (holding_) host_.operations.push_back("release");
    holding_ = false;
    return closed;
  }
  HostResult<HostEntry> Status() override {
    if (HostStatus status = host_.Attempt(HostCall::kStatus); !status.ok()) return status;
    // Only the size is current; a later SetModified or Hide does not show through a file already
    // open.
    HostEntry now = entry_;
    now.size = bytes_.size();
    return now;
  }
  HostResult<std::uint64_t> Size() override {
    if (HostStatus status = host_.Attempt(HostCall::kSize); !status.ok()) return status;
    return static_cast<std::uint64_t>(bytes_.size());
  }
  // A failed lock call and a lock held elsewhere are separate faults: kLock gives an error, kBusy
  // the answer kBusy. No lock is recorded, so two open files on one name do not block each other.
  HostStatus TryLock() override {
    if (HostStatus status = host_.Attempt(HostCall::kLock); !status.ok()) return status;
    if (!host_.Allow(HostCall::kBusy)) return HostStatus::Answer(HostStatus::Kind::kBusy);
    return {};
  }
  HostStatus StillAtPath() override {
    if (HostStatus status = host_.Attempt(HostCall::kLookUp); !status.ok()) return status;
    auto it = host_.nodes_.find(path_);
    // Compares which string the name holds, not what is in it, so a replacement with identical
    // bytes still counts as moved. Allow stands first so that "path" is logged even when the name
    // is gone.
    if (!host_.Allow(HostCall::kPath) || it == host_.nodes_.end() || it->second.bytes != held_) {
      return HostStatus::Answer(HostStatus::Kind::kMoved);
    }
    return {};
  }
  HostStatus HoldInterruptionsUntilClose() override {
    if (HostStatus status = host_.Attempt(HostCall::kHold); !status.ok()) return status;
    // Repeated calls log "hold" once, to pair with the single "release" in Close.
    if (!holding_) host_.operations.push_back("hold");
    holding_ = true;
    return {};
  }

 private:
  // No longer open in the run.
  void Let() {
    // Close and the destructor both come here; a second erase would be given the end iterator,
    // which is undefined.
    if (!open_) return;
    open_ = false;
    // Erases one entry by iterator: erasing by value would drop every open file on the same bytes.
    host_.open_.erase(host_.open_.find(held_.get()));
  }

  FakeHost& host_;
  bool open_ = true;
  std::shared_ptr<std::string> held_;  // the file itself, which a replaced name leaves open
  std::string& bytes_;
  HostEntry entry_;
  std::string path_;
  bool holding_ = false;
};

FakeHost::FakeHost() {
  // Room for a run's calls: the record then allocates nothing (the names fit in a string's
  // own bytes), so that a test failing the program's allocations one by one never fails
  // one of the fake's own, least of all in a file closed by a destructor.
  operations.reserve(1024);
  // ListDirectory needs a directory node for the path it is given, so these two let top-level
  // names be listed without setup.
  AddDirectory(".");
  AddDirectory("/");
}

void FakeHost::Add(const std::string& path, Node node) {
  // Orders start at 1 and are never reused; they serve as listing order and file identity. Adding
  // an existing path again overwrites its node and counts as a new file.
  node.order = ++added_;
  nodes_[path] = std::move(node);
}

void FakeHost::AddDirectory(const std::string& path) {
  Node node;
  node.type = EntryType::kDirectory;
  Add(path, std::move(node));
}

void FakeHost::AddFile(const std::string& path, const std::string& bytes, bool ownerWritable) {
  Node node;
  node.type = EntryType::kRegular;
  node.bytes = std::make_shared<std::string>(bytes);
  node.ownerWritable = ownerWritable;
  Add(path, std::move(node));
}

void FakeHost::Replace(const std::string& path, const std::string& bytes) {
  // Throws if the name is missing. Type, permission, modification time and hidden flag stay as
  // they were.
  Node& node = nodes_.at(path);
  node.bytes = std::make_shared<std::string>(bytes);
  node.order = ++added_;  // another file: another inode
}

void FakeHost::SetModified(const std::string& path, std::int64_t modified) {
  nodes_.at(path).modified = modified;
}

// A default node has type kOther, so Stat finds it but OpenReadWrite answers kNotRegular.
void FakeHost::AddDevice(const std::string& path) { Add(path, Node{}); }

void FakeHost::Hide(const std::string& path) { nodes_.at(path).hidden = true; }

const std::string& FakeHost::Contents(const std::string& path) const {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) throw std::out_of_range("no fake file " + path);
  return *it->second.bytes;
}

std::string& FakeHost::Edit(const std::string& path) {
  // The cast is allowed because the strings are not created const. The reference belongs to the
  // string the name has now; after Replace it no longer leads to the name's bytes.
  return const_cast<std::string&>(Contents(path));
}

const char* NameOf(HostCall call) {
  switch (call) {
    case HostCall::kOutput:
      return "output";
    case HostCall::kError:
      return "error";
    case HostCall::kTerminal:
      return "terminal";
    case HostCall::kLocale:
      return "locale";
    case HostCall::kVariable:
      return "variable";
    case HostCall::kClock:
      return "clock";
    case HostCall::kList:
      return "list";
    case HostCall::kStat:
      return "stat";
    case HostCall::kOpen:
      return "open";
    case HostCall::kRead:
      return "read";
    case HostCall::kWrite:
      return "write";
    case HostCall::kSync:
      return "sync";
    case HostCall::kClose:
      return "close";
    case HostCall::kStatus:
      return "status";
    case HostCall::kSize:
      return "size";
    case HostCall::kLock:
      return "lock";
    case HostCall::kBusy:
      return "busy";
    case HostCall::kUnshared:
      return "unshared";
    case HostCall::kPath:
      return "path";
    case HostCall::kLookUp:
      return "look up";
    case HostCall::kHold:
      return "hold signals";
    case HostCall::kAppend:
      return "append";
    case HostCall::kFullPath:
      return "full path";
    case HostCall::kEnd:
      break;
  }
  return "?";
}

HostStatus FakeHost::WriteOutput(std::string_view bytes) {
  if (HostStatus status = Attempt(HostCall::kOutput); !status.ok()) return status;
  output += bytes;
  return {};
}

HostStatus FakeHost::WriteError(std::string_view bytes) {
  if (HostStatus status = Attempt(HostCall::kError); !status.ok()) return status;
  errors += bytes;
  return {};
}

HostResult<LocalTime> FakeHost::ReadLocalClock() {
  if (HostStatus status = Attempt(HostCall::kClock); !status.ok()) return status;
  // An empty clock fails with EOVERFLOW whatever faultErrors says; that map applies to a kClock
  // fault.
  if (!clock) return HostStatus::Failed(EOVERFLOW);
  return *clock;
}

HostResult<std::string> FakeHost::GetVariable(const std::string& name) {
  auto it = variables.find(name);
  // A fault here looks like an unset variable, not an error. Allow is asked first, so the call is
  // logged for unset names too.
  if (!Allow(HostCall::kVariable) || it == variables.end()) {
    return HostStatus::Answer(HostStatus::Kind::kAbsent);
  }
  return it->second;
}

HostStatus FakeHost::ListDirectory(const std::string& path, const NameVisitor& visit) {
  if (HostStatus status = Attempt(HostCall::kList); !status.ok()) return status;
  auto dir = nodes_.find(path);
  if (dir == nodes_.end() || dir->second.type != EntryType::kDirectory) {
    return HostStatus::Answer(HostStatus::Kind::kAbsent);
  }
  // The map runs in path order, so each name is paired with its order and sorted into the order of
  // adding. If A and B are added and A is then replaced, the listing gives B, A. Visiting starts
  // after the walk, so a visitor may change the tree.
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& [name, node] : nodes_) {
    if (name != "." && name != "/" && !node.hidden && ParentOf(name) == path) {
      std::size_t cut = name.rfind('/');
      found.emplace_back(node.order, cut == std::string::npos ? name : name.substr(cut + 1));
    }
  }
  std::sort(found.begin(), found.end());
  for (auto& entry : found) {
    // A visitor that stops early still leaves the listing a success.
    if (!visit(entry.second)) break;
  }
  return {};
}

HostResult<HostEntry> FakeHost::Stat(const std::string& path) {
  if (HostStatus status = Attempt(HostCall::kStat); !status.ok()) return status;
  auto it = nodes_.find(path);
  if (it == nodes_.end()) return HostStatus::Answer(HostStatus::Kind::kAbsent);
  return it->second.Entry();
}

// The name is looked at and opened as one step, as the real hosts do: what another
// program does meanwhile comes before or after it.
HostResult<std::unique_ptr<HostFile>> FakeHost::OpenReadWrite(const std::string& path) {
  if (HostStatus status = Attempt(HostCall::kOpen); !status.ok()) return status;
  auto it = nodes_.find(path);
  if (it == nodes_.end()) return HostStatus::Answer(HostStatus::Kind::kAbsent);
  Node& node = it->second;
  if (node.type != EntryType::kRegular) return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  // The order matters: while the run has this file open, kUnshared is neither asked nor logged.
  if (!open_.contains(node.bytes.get()) && !Allow(HostCall::kUnshared)) {
    return HostStatus::Answer(HostStatus::Kind::kBusy);
  }
  opened.insert(path);
  return std::unique_ptr<HostFile>(
      std::make_unique<FakeFile>(*this, node.bytes, node.Entry(), path));
}

std::string FakeHost::DescribeError(std::uint32_t error) {
  static const std::map<std::uint32_t, std::string> kWords = {
      {EIO, "Input/output error"},      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},    {ENOSPC, "No space left on device"},
      {EROFS, "Read-only file system"}, {EFBIG, "File too large"}};
  auto it = kWords.find(error);
  // An error outside the table reads like "error 9999".
  return it == kWords.end() ? "error " + std::to_string(error) : it->second;
}

HostStatus FakeHost::AppendLine(const std::string& path, std::string_view line,
                                std::span<const FileId> excluded) {
  if (!Allow(HostCall::kAppend)) return HostStatus::Failed(EACCES);
  // Made before the exclusion check, which needs a node to take the id from.
  if (!nodes_.count(path)) AddFile(path, "");
  // Matched by file identity, so an excluded file is recognised however its path was spelled in
  // the list.
  if (std::ranges::find(excluded, nodes_.at(path).Entry().id()) != excluded.end()) {
    return HostStatus::Answer(HostStatus::Kind::kExcluded);
  }
  std::string& log = Edit(path);
  // Finishes an unended last line first: "a" with "b\n" appended becomes "a\nb\n". The line itself
  // is added as given, with no newline supplied.
  if (!log.empty() && log.back() != '\n') log += '\n';
  log += line;
  return {};
}

std::uint32_t FakeHost::FaultError(HostCall call) const {
  auto set = faultErrors.find(call);
  // A set error wins over the defaults below.
  if (set != faultErrors.end()) return set->second;
  if (call == HostCall::kWrite) return ENOSPC;
  if (call == HostCall::kOpen || call == HostCall::kList || call == HostCall::kStat ||
      call == HostCall::kAppend) {
    return EACCES;
  }
  return EIO;
}

HostStatus FakeHost::Attempt(HostCall call) {
  if (Allow(call)) return {};
  return HostStatus::Failed(FaultError(call));
}

bool FakeHost::Allow(HostCall call) {
  // Logged before fault is asked, so fault can count the current call in operations.
  operations.push_back(NameOf(call));
  bool allowed = !fault || !fault(call);
  // Runs even when the call is refused, and cannot change the answer already taken. A host call
  // made from meanwhile that goes through Allow enters meanwhile again; Edit and Replace do not.
  if (meanwhile) meanwhile(call);
  return allowed;
}

}  // namespace kelmar::testing
