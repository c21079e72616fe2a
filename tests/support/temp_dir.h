#pragma once

// A folder of its own for one test, removed with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace kelmar::testing {

class TempDir {
 public:
  // A name no other folder has: create_directory makes it only where nothing was.
  TempDir() {
    std::random_device seed;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("kelmar-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // The folder written the DOS way, from the root with backslashes.
  std::string Dos(const std::string& rest = "") const {
    std::string dos = path_.string();
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
    return rest.empty() ? dos : dos + "\\" + rest;
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::string bytes(std::filesystem::file_size(path_ / name), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kelmar::testing
