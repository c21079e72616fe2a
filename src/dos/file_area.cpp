#include "dos/file_area.h"

#include "dos/ascii.h"
#include "dos/dos_names.h"
#include "dos/dos_paths.h"

namespace kelmar {

FileArea::SearchPlace FileArea::LocatePattern(std::string_view pattern) {
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    std::string_view dosDirectory = pattern.substr(0, cut + 1);
    std::string_view namePattern = pattern.substr(cut + 1);
    if (IsRootOnly(dosDirectory)) return {Lookup::kFound, "/", namePattern};
    ResolvedPath resolved = ResolveDosPath(host_, syntax_, dosDirectory);
    return {resolved.lookup, std::move(resolved.path), namePattern};
  }
  if (HasDrivePrefix(pattern)) {
    // "C:NODELIST.*": the current directory of that drive, where there are drives.
    if (!syntax_.drives) return {Lookup::kAbsent, "", ""};
    return {Lookup::kFound, std::string(pattern.substr(0, 2)) + ".", pattern.substr(2)};
  }
  return {Lookup::kFound, ".", pattern};
}

// A name without wildcards that is there as written is the answer whatever else the
// directory holds: every other name it could match differs only in case and gives the same
// upper-case name. One look at it spares reading the whole directory. A hidden file is no
// answer: the directory search, which passes over them, decides.
std::optional<std::string> FileArea::FindExactName(const std::string& directory,
                                                   std::string_view namePattern) {
  if (namePattern.find_first_of("?*") != std::string_view::npos || !IsShortDosName(namePattern)) {
    return std::nullopt;
  }
  HostEntry entry;
  std::string exact(namePattern);
  if (host_.Stat(JoinHostPath(directory, exact), entry) != Lookup::kFound ||
      entry.type != EntryType::kRegular || (syntax_.hiddenEntries && entry.hidden)) {
    return std::nullopt;
  }
  return ToUpperAscii(exact);
}

FileMatch FileArea::FindNewestListed(const std::string& directory, std::string_view namePattern) {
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

FileMatch FileArea::FindNewestMatch(std::string_view pattern) {
  SearchPlace place = LocatePattern(pattern);
  if (place.lookup != Lookup::kFound) return {place.lookup, ""};
  if (std::optional<std::string> exact = FindExactName(place.directory, place.namePattern)) {
    return {Lookup::kFound, std::move(*exact)};
  }
  return FindNewestListed(place.directory, place.namePattern);
}

PathStatus FileArea::QueryPathStatus(std::string_view path) {
  if (IsRootOnly(path) || (HasDrivePrefix(path) && IsRootOnly(path.substr(2)))) {
    return PathStatus::kMissing;
  }
  ResolvedPath resolved = ResolveDosPath(host_, syntax_, path);
  if (resolved.lookup != Lookup::kFound) return PathStatus::kMissing;
  return resolved.entry.type == EntryType::kDirectory ? PathStatus::kDirectory : PathStatus::kOther;
}

FileArea::Opened FileArea::OpenForUpdate(std::string_view name) {
  auto usable = [](const HostEntry& entry) {
    return entry.type == EntryType::kRegular && entry.ownerWritable;
  };
  ResolvedPath resolved = ResolveDosPath(host_, syntax_, name);
  // Asked before opening, so that no device or FIFO is ever opened; asked again of the
  // open file, so that a name swapped in between cannot slip through.
  if (resolved.lookup != Lookup::kFound || !usable(resolved.entry)) return {};
  HostEntry named;
  if (host_.StatLink(resolved.path, named) == Lookup::kFound && named.type == EntryType::kLink &&
      named.owner != 0 && named.owner != resolved.entry.owner) {
    return {nullptr, std::string(name) +
                         ": a symbolic link whose owner is neither root nor the owner of the "
                         "file it leads to; not opened"};
  }
  std::unique_ptr<HostFile> file = host_.OpenReadWrite(resolved.path);
  if (!file) return {};
  HostEntry opened = file->Status();
  // The file opened must be the one looked at: a name (or a link) put in its place in
  // between leads elsewhere.
  if (!usable(opened) || opened.device != resolved.entry.device ||
      opened.inode != resolved.entry.inode) {
    file->Close();
    return {};
  }
  return {std::make_unique<TextFile>(std::move(file)), ""};
}

}  // namespace kelmar
