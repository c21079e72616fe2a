#include "console/platform.h"

#include <array>

#include "dos/ascii.h"
#include "dos/dos_names.h"
#include "dos/dos_paths.h"

namespace kelmar {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

Platform::Platform(Host& host) : host_(host), console_(host) {}

std::optional<std::string> Platform::FindFirstMatch(std::string_view pattern) {
  std::size_t cut = pattern.find_last_of("\\/");
  std::string_view namePattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  std::string directory = ".";
  if (cut != std::string_view::npos) {
    std::string_view dosDirectory = pattern.substr(0, cut + 1);
    if (IsRootOnly(dosDirectory)) {
      directory = "/";
    } else {
      while (!dosDirectory.empty() && IsSeparator(dosDirectory.back())) {
        dosDirectory.remove_suffix(1);
      }
      std::optional<std::string> resolved = ResolveDosPath(host_, dosDirectory);
      if (!resolved) return std::nullopt;
      directory = *resolved;
    }
  } else if (HasDrivePrefix(pattern)) {
    return std::nullopt;
  }
  for (const std::string& name : host_.ListDirectory(directory)) {
    if (!IsShortDosName(name) || !MatchesDosPattern(namePattern, name)) continue;
    std::optional<HostEntry> entry = host_.Stat(JoinHostPath(directory, name));
    if (entry && entry->type == EntryType::kRegular) return ToUpperAscii(name);
  }
  return std::nullopt;
}

PathStatus Platform::QueryPathStatus(std::string_view path) {
  if (IsRootOnly(path) || (HasDrivePrefix(path) && IsRootOnly(path.substr(2)))) {
    return PathStatus::kMissing;
  }
  std::optional<std::string> resolved = ResolveDosPath(host_, path);
  if (!resolved) return PathStatus::kMissing;
  std::optional<HostEntry> entry = host_.Stat(*resolved);
  if (!entry) return PathStatus::kMissing;
  return entry->type == EntryType::kDirectory ? PathStatus::kDirectory : PathStatus::kOther;
}

std::unique_ptr<TextFile> Platform::OpenForUpdate(std::string_view name) {
  auto usable = [](const std::optional<HostEntry>& entry) {
    return entry && entry->type == EntryType::kRegular && entry->ownerWritable;
  };
  std::optional<std::string> resolved = ResolveDosPath(host_, name);
  // Asked before opening, so that no device or FIFO is ever opened; asked again of the
  // open file, so that a name swapped in between cannot slip through.
  if (!resolved || !usable(host_.Stat(*resolved))) return nullptr;
  std::unique_ptr<HostFile> file = host_.OpenReadWrite(*resolved);
  if (!file) return nullptr;
  if (!usable(file->Status())) {
    file->Close();
    return nullptr;
  }
  return std::make_unique<TextFile>(std::move(file));
}

const std::optional<LocalTime>& Platform::Clock() {
  if (!clockRead_) {
    clock_ = host_.ReadLocalClock();
    clockRead_ = true;
  }
  return clock_;
}

SystemDate Platform::ReadSystemDate() {
  const std::optional<LocalTime>& now = Clock();
  if (!now) return SystemDate{};
  return SystemDate{now->year, now->month, now->day};
}

std::string Platform::ReadWeekdayName() {
  static constexpr std::array<const char*, 7> kNames = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
  const std::optional<LocalTime>& now = Clock();
  if (!now || now->weekday < 0 || now->weekday > 6) return "";
  return kNames[static_cast<std::size_t>(now->weekday)];
}

std::optional<std::string> Platform::LookUpVariable(std::string_view name) {
  std::optional<std::string> value = host_.GetVariable(std::string(name));
  if (value && value->empty()) return std::nullopt;
  return value;
}

void Platform::EndRun(int code) {
  console_.Finish();
  throw RunEnded{code};
}

}  // namespace kelmar
