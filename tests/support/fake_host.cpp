#include "support/fake_host.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace kelmar::testing {

namespace {

std::string ParentOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  if (cut == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root, "C:/"
  return path.substr(0, cut);
}

}  // namespace

// A copy of the stretch, as the fake's mappings are: what the scan reads through it. Each
// question whether it was cut short is a host call of its own, "cut", which a fault
// answers yes, as a file cut short under the scan would.
class FakeMapping : public HostMapping {
 public:
  FakeMapping(FakeHost& host, std::unique_ptr<std::string> bytes)
      : HostMapping(bytes->data(), bytes->size()), host_(host), bytes_(std::move(bytes)) {}
  bool CutShort() const override { return !host_.Allow("cut") || host_.mappingsCutShort; }

 private:
  FakeHost& host_;
  std::unique_ptr<std::string> bytes_;
};

class FakeFile : public HostFile {
 public:
  FakeFile(FakeHost& host, std::shared_ptr<std::string> bytes, HostEntry entry, std::string path)
      : host_(host),
        held_(std::move(bytes)),
        bytes_(*held_),
        entry_(entry),
        path_(std::move(path)) {}

  ReadResult Read(std::uint64_t offset, char* data, std::size_t size) override {
    if (HostStatus status = host_.Attempt("read"); !status.ok()) return {0, status};
    if (offset >= bytes_.size()) return {0, {}};
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, data);
    return {count, {}};
  }

  std::unique_ptr<HostMapping> Map(std::uint64_t offset, std::size_t most) override {
    if (!host_.mapsFiles || !host_.Allow("map")) return nullptr;
    auto bytes = std::make_unique<std::string>();
    if (offset < bytes_.size()) *bytes = bytes_.substr(offset, most);
    return std::make_unique<FakeMapping>(host_, std::move(bytes));
  }

  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    if (HostStatus status = host_.Attempt("write"); !status.ok()) return status;
    if (bytes_.size() < offset + size) bytes_.resize(offset + size);
    std::copy_n(data, size, bytes_.data() + offset);
    return {};
  }

  HostStatus Sync() override { return host_.Attempt("sync"); }
  HostStatus Close() override {
    HostStatus closed = host_.Attempt("close");
    if (holding_) host_.operations.push_back("release");
    holding_ = false;
    return closed;
  }
  HostEntry Status() override { return host_.Allow("status") ? entry_ : HostEntry{}; }
  std::optional<std::uint64_t> Size() override {
    if (!host_.Allow("size")) return std::nullopt;
    return bytes_.size();
  }
  bool Lock(int) override { return host_.Allow("lock"); }
  bool StillAtPath() override {
    if (!host_.Allow("path")) return false;
    auto it = host_.nodes_.find(path_);
    return it != host_.nodes_.end() && it->second.bytes == held_;
  }
  // Holding signals cannot fail, so it is only logged, never asked of fault.
  void HoldSignalsUntilClose() override {
    if (!holding_) host_.operations.push_back("hold");
    holding_ = true;
  }

 private:
  FakeHost& host_;
  std::shared_ptr<std::string> held_;  // the file itself, which a replaced name leaves open
  std::string& bytes_;
  HostEntry entry_;
  std::string path_;
  bool holding_ = false;
};

FakeHost::FakeHost() {
  AddDirectory(".");
  AddDirectory("/");
}

void FakeHost::Add(const std::string& path, Node node) {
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
  Node& node = nodes_.at(path);
  node.bytes = std::make_shared<std::string>(bytes);
  node.order = ++added_;  // another file: another inode
}

void FakeHost::SetModified(const std::string& path, std::int64_t modified) {
  nodes_.at(path).modified = modified;
}

void FakeHost::AddDevice(const std::string& path) { Add(path, Node{}); }

void FakeHost::Hide(const std::string& path) { nodes_.at(path).hidden = true; }

const std::string& FakeHost::Contents(const std::string& path) const {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) throw std::out_of_range("no fake file " + path);
  return *it->second.bytes;
}

std::string& FakeHost::Edit(const std::string& path) {
  return const_cast<std::string&>(Contents(path));
}

const std::vector<std::string>& FakeHost::AllOperations() {
  static const std::vector<std::string> kAll = {
      "output", "terminal", "locale", "variable", "clock", "list", "stat", "open", "read",
      "write",  "sync",     "close",  "status",   "size",  "lock", "path", "map",  "cut"};
  return kAll;
}

bool FakeHost::WriteOutput(std::string_view bytes) {
  if (!Allow("output")) return false;
  output += bytes;
  return true;
}

bool FakeHost::WriteError(std::string_view bytes) {
  if (!Allow("error")) return false;
  errors += bytes;
  return true;
}

std::optional<LocalTime> FakeHost::ReadLocalClock() {
  if (!Allow("clock")) return std::nullopt;
  return clock;
}

std::optional<std::string> FakeHost::GetVariable(const std::string& name) {
  if (!Allow("variable")) return std::nullopt;
  auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

LookupResult FakeHost::ListDirectory(const std::string& path, const NameVisitor& visit) {
  if (HostStatus status = Attempt("list"); !status.ok()) return {Lookup::kFailed, status};
  auto dir = nodes_.find(path);
  if (dir == nodes_.end() || dir->second.type != EntryType::kDirectory) {
    return {Lookup::kAbsent, {}};
  }
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& [name, node] : nodes_) {
    if (name != "." && name != "/" && !node.hidden && ParentOf(name) == path) {
      std::size_t cut = name.rfind('/');
      found.emplace_back(node.order, cut == std::string::npos ? name : name.substr(cut + 1));
    }
  }
  std::sort(found.begin(), found.end());
  for (auto& entry : found) {
    if (!visit(entry.second)) break;
  }
  return {Lookup::kFound, {}};
}

LookupResult FakeHost::Stat(const std::string& path, HostEntry& entry) {
  if (HostStatus status = Attempt("stat"); !status.ok()) return {Lookup::kFailed, status};
  auto it = nodes_.find(path);
  if (it == nodes_.end()) return {Lookup::kAbsent, {}};
  entry = it->second.Entry();
  return {Lookup::kFound, {}};
}

OpenResult FakeHost::OpenReadWrite(const std::string& path) {
  auto it = nodes_.find(path);
  if (HostStatus status = Attempt("open"); !status.ok()) return {nullptr, status};
  if (it == nodes_.end()) return {nullptr, HostStatus::Failed(ENOENT)};
  Node& node = it->second;
  if (node.type != EntryType::kRegular) return {nullptr, {}};
  return {std::make_unique<FakeFile>(*this, node.bytes, node.Entry(), path), {}};
}

std::string FakeHost::DescribeError(std::uint32_t error) {
  static const std::map<std::uint32_t, std::string> kWords = {
      {EIO, "Input/output error"},      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},    {ENOSPC, "No space left on device"},
      {EROFS, "Read-only file system"}, {EFBIG, "File too large"}};
  auto it = kWords.find(error);
  return it == kWords.end() ? "error " + std::to_string(error) : it->second;
}

std::string FakeHost::AppendLine(const std::string& path, std::string_view line) {
  if (!Allow("append")) return "Permission denied";
  if (!nodes_.count(path)) AddFile(path, "");
  Edit(path) += line;
  return "";
}

std::uint32_t FakeHost::FaultError(const std::string& operation) const {
  auto set = faultErrors.find(operation);
  if (set != faultErrors.end()) return set->second;
  if (operation == "write") return ENOSPC;
  if (operation == "open" || operation == "list" || operation == "stat") return EACCES;
  return EIO;
}

HostStatus FakeHost::Attempt(const std::string& operation) {
  if (Allow(operation)) return {};
  return HostStatus::Failed(FaultError(operation));
}

bool FakeHost::Allow(const std::string& operation) {
  operations.push_back(operation);
  bool allowed = !fault || !fault(operation);
  if (meanwhile) meanwhile(operation);
  return allowed;
}

}  // namespace kelmar::testing
