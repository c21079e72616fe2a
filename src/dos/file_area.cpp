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
    if (IsRootOnly(dosDirectory)) return {Lookup::kFound, "/", namePattern, {}};
    ResolvedPath resolved = ResolveDosPath(host_, syntax_, dosDirectory);
    return {resolved.lookup, std::move(resolved.path), namePattern, std::move(resolved.fault)};
  }
  if (HasDrivePrefix(pattern)) {
    // "C:NODELIST.*": the current directory of that drive, where there are drives.
    if (!syntax_.drives) return {Lookup::kAbsent, "", "", {}};
    return {Lookup::kFound, std::string(pattern.substr(0, 2)) + ".", pattern.substr(2), {}};
  }
  return {Lookup::kFound, ".", pattern, {}};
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
  if (host_.Stat(JoinHostPath(directory, exact), entry).lookup != Lookup::kFound ||
      entry.type != EntryType::kRegular || (syntax_.hiddenEntries && entry.hidden)) {
    return std::nullopt;
  }
  return ToUpperAscii(exact);
}

FileMatch FileArea::FindNewestListed(const std::string& directory, std::string_view namePattern) {
  FileMatch best;
  std::int64_t bestTime = 0;
  LookupResult listed = host_.ListDirectory(directory, [&](const std::string& name) {
    if (!IsShortDosName(name) || !MatchesDosPattern(namePattern, name)) return true;
    HostEntry entry;
    std::string path = JoinHostPath(directory, name);
    LookupResult looked = host_.Stat(path, entry);
    if (looked.lookup == Lookup::kFailed) {
      best = {Lookup::kFailed, "", HostFault{path, "cannot access", looked.status}};
      return false;
    }
    if (looked.lookup == Lookup::kAbsent || entry.type != EntryType::kRegular) return true;
    std::string upper = ToUpperAscii(name);
    if (best.lookup == Lookup::kAbsent || entry.modified > bestTime ||
        (entry.modified == bestTime && upper > best.name)) {
      best = {Lookup::kFound, std::move(upper), {}};
      bestTime = entry.modified;
    }
    return true;
  });
  if (listed.lookup == Lookup::kFailed) {
    return {Lookup::kFailed, "", HostFault{directory, "cannot read directory", listed.status}};
  }
  if (listed.lookup != Lookup::kFound) return {listed.lookup, "", {}};
  return best;
}

FileMatch FileArea::FindNewestMatch(std::string_view pattern) {
  SearchPlace place = LocatePattern(pattern);
  if (place.lookup != Lookup::kFound) return {place.lookup, "", std::move(place.fault)};
  if (std::optional<std::string> exact = FindExactName(place.directory, place.namePattern)) {
    return {Lookup::kFound, std::move(*exact), {}};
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

namespace {

// Why an entry that is there cannot be the listing; nothing when it can.
std::optional<std::string_view> Unusable(const HostEntry& entry) {
  if (entry.type != EntryType::kRegular) return "not a regular file";
  if (!entry.ownerWritable) return "read-only: its owner may not write it";
  return std::nullopt;
}

}  // namespace

FileArea::Opened FileArea::OpenForUpdate(std::string_view name) {
  ResolvedPath resolved = ResolveDosPath(host_, syntax_, name);
  // A listing that is not there needs no more words than the run's own "not found".
  if (resolved.lookup != Lookup::kFound) return {nullptr, std::move(resolved.fault)};
  const std::string& path = resolved.path;
  // Asked before opening, so that no device or FIFO is ever opened; asked again of the
  // open file, so that a name swapped in between cannot slip through.
  if (std::optional<std::string_view> why = Unusable(resolved.entry)) {
    return {nullptr, HostFault{path, std::string(*why), {}}};
  }
  HostEntry named;
  if (host_.StatLink(path, named).lookup == Lookup::kFound && named.type == EntryType::kLink &&
      named.owner != 0 && named.owner != resolved.entry.owner) {
    return {nullptr, HostFault{path,
                               "a symbolic link whose owner is neither root nor the owner of the "
                               "file it leads to; not opened",
                               {}}};
  }
  OpenResult open = host_.OpenReadWrite(path);
  if (!open.file) {
    return {nullptr, HostFault{path, open.status.ok() ? "not a regular file" : "open for update",
                               open.status}};
  }
  HostEntry opened = open.file->Status();
  // The file opened must be the one looked at: a name (or a link) put in its place in
  // between leads elsewhere.
  if (Unusable(opened) || opened.device != resolved.entry.device ||
      opened.inode != resolved.entry.inode) {
    (void)open.file->Close();  // nothing was written to it
    return {nullptr, HostFault{path, "changed while it was opened; not opened", {}}};
  }
  return {std::make_unique<TextFile>(std::move(open.file), path), {}};
}

}  // namespace kelmar
