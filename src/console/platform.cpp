#include "console/platform.h"

#include <array>

#include "dos/ascii.h"
#include "dos/dos_names.h"
#include "dos/dos_paths.h"

namespace kelmar {

Platform::Platform(Host& host) : host_(host), console_(host) {}

FileMatch Platform::FindNewestMatch(std::string_view pattern) {
  std::size_t cut = pattern.find_last_of("\\/");
  std::string_view namePattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  std::string directory = ".";
  if (cut != std::string_view::npos) {
    std::string_view dosDirectory = pattern.substr(0, cut + 1);
    if (IsRootOnly(dosDirectory)) {
      directory = "/";
    } else {
      ResolvedPath resolved = ResolveDosPath(host_, dosDirectory);
      if (resolved.lookup != Lookup::kFound) return {resolved.lookup, ""};
      directory = std::move(resolved.path);
    }
  } else if (HasDrivePrefix(pattern)) {
    // "C:NODELIST.*": the current directory of that drive, where there are drives.
    if (!host_.HasDrives()) return {};
    directory = std::string(pattern.substr(0, 2)) + ".";
    namePattern.remove_prefix(2);
  }
  // A name without wildcards that is there as written is the answer whatever else the
  // directory holds: every other name it could match differs only in case and gives the
  // same upper-case name. One look at it spares reading the whole directory. A hidden or
  // system file is no answer: the directory search, which passes over them, decides.
  if (namePattern.find_first_of("?*") == std::string_view::npos && IsShortDosName(namePattern)) {
    HostEntry entry;
    std::string exact(namePattern);
    if (host_.Stat(JoinHostPath(directory, exact), entry) == Lookup::kFound &&
        entry.type == EntryType::kRegular && !entry.hidden) {
      return {Lookup::kFound, ToUpperAscii(exact)};
    }
  }
  FileMatch best;
  std::int64_t bestTime = 0;
  Lookup listed = host_.ListDirectory(directory, [&](const std::string& name) {
    if (!IsShortDosName(name) || !MatchesDosPattern(namePattern, name)) return true;
    HostEntry entry;
    Lookup lookup = host_.Stat(JoinHostPath(directory, name), entry);
    if (lookup == Lookup::kFailed) {
      best.lookup = Lookup::kFailed;
      return false;
    }
    if (lookup == Lookup::kAbsent || entry.type != EntryType::kRegular) return true;
    std::string upper = ToUpperAscii(name);
    if (best.lookup == Lookup::kAbsent || entry.modified > bestTime ||
        (entry.modified == bestTime && upper > best.name)) {
      best = {Lookup::kFound, std::move(upper)};
      bestTime = entry.modified;
    }
    return true;
  });
  if (listed != Lookup::kFound) return {listed, ""};
  return best;
}

PathStatus Platform::QueryPathStatus(std::string_view path) {
  if (IsRootOnly(path) || (HasDrivePrefix(path) && IsRootOnly(path.substr(2)))) {
    return PathStatus::kMissing;
  }
  ResolvedPath resolved = ResolveDosPath(host_, path);
  if (resolved.lookup != Lookup::kFound) return PathStatus::kMissing;
  return resolved.entry.type == EntryType::kDirectory ? PathStatus::kDirectory : PathStatus::kOther;
}

std::unique_ptr<TextFile> Platform::OpenForUpdate(std::string_view name) {
  auto usable = [](const HostEntry& entry) {
    return entry.type == EntryType::kRegular && entry.ownerWritable;
  };
  ResolvedPath resolved = ResolveDosPath(host_, name);
  // Asked before opening, so that no device or FIFO is ever opened; asked again of the
  // open file, so that a name swapped in between cannot slip through.
  if (resolved.lookup != Lookup::kFound || !usable(resolved.entry)) return nullptr;
  std::unique_ptr<HostFile> file = host_.OpenReadWrite(resolved.path);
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

void Platform::EndRunCheckingOutput(int code) {
  console_.Finish();
  throw RunEnded{console_.AllWritten() ? code : 1};
}

}  // namespace kelmar
