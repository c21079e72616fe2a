#include "support/fake_host.h"

#include <algorithm>
#include <stdexcept>

namespace kelmar::testing {

namespace {

std::string ParentOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

}  // namespace

class FakeFile : public HostFile {
 public:
  FakeFile(FakeHost& host, std::string& bytes, HostEntry entry)
      : host_(host), bytes_(bytes), entry_(entry) {}

  long Read(std::uint64_t offset, char* data, std::size_t size) override {
    if (!host_.Allow("read")) return -1;
    if (offset >= bytes_.size()) return 0;
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, data);
    return static_cast<long>(count);
  }

  bool Write(std::uint64_t offset, const char* data, std::size_t size) override {
    if (!host_.Allow("write")) return false;
    if (bytes_.size() < offset + size) bytes_.resize(offset + size);
    std::copy_n(data, size, bytes_.data() + offset);
    return true;
  }

  bool Sync() override { return host_.Allow("sync"); }
  bool Close() override { return host_.Allow("close"); }
  HostEntry Status() override { return entry_; }

 private:
  FakeHost& host_;
  std::string& bytes_;
  HostEntry entry_;
};

FakeHost::FakeHost() {
  Add(".", Node{EntryType::kDirectory, "", true, 0});
  Add("/", Node{EntryType::kDirectory, "", true, 0});
}

void FakeHost::Add(const std::string& path, Node node) {
  node.order = ++added_;
  nodes_[path] = std::move(node);
}

void FakeHost::AddDirectory(const std::string& path) {
  Add(path, Node{EntryType::kDirectory, "", true, 0});
}

void FakeHost::AddFile(const std::string& path, const std::string& bytes, bool ownerWritable) {
  Add(path, Node{EntryType::kRegular, bytes, ownerWritable, 0});
}

void FakeHost::AddDevice(const std::string& path) {
  Add(path, Node{EntryType::kOther, "", true, 0});
}

const std::string& FakeHost::Contents(const std::string& path) const {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) throw std::out_of_range("no fake file " + path);
  return it->second.bytes;
}

std::optional<std::string> FakeHost::GetVariable(const std::string& name) {
  auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeHost::ListDirectory(const std::string& path) {
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& [name, node] : nodes_) {
    if (name != "." && name != "/" && ParentOf(name) == path) {
      std::size_t cut = name.rfind('/');
      found.emplace_back(node.order, cut == std::string::npos ? name : name.substr(cut + 1));
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(entry.second);
  return names;
}

std::optional<HostEntry> FakeHost::Stat(const std::string& path) {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) return std::nullopt;
  return HostEntry{it->second.type, it->second.ownerWritable};
}

std::unique_ptr<HostFile> FakeHost::OpenReadWrite(const std::string& path) {
  auto it = nodes_.find(path);
  if (!Allow("open") || it == nodes_.end()) return nullptr;
  Node& node = it->second;
  return std::make_unique<FakeFile>(*this, node.bytes, HostEntry{node.type, node.ownerWritable});
}

bool FakeHost::Allow(const std::string& operation) {
  operations.push_back(operation);
  return !fault || !fault(operation);
}

}  // namespace kelmar::testing
