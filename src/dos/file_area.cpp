#include "dos/file_area.h"

#include <algorithm>
#include <cstring>

#include "dos/dos_names.h"
#include "dos/dos_paths.h"
#include "text/ascii.h"

namespace kelmar {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

const FileArea::Listing& FileArea::ListOnce(const std::string& directory) {
  auto known = listings_.find(directory);
  if (known != listings_.end()) return known->second;
  Listing listing;
  listing.status = host_.ListDirectory(directory, [&](const std::string& name) {
    listing.names.append(name).push_back('\0');
    return true;
  });
  return listings_.emplace(directory, std::move(listing)).first->second;
}

template <class Visit>
std::optional<Reason> FileArea::VisitNames(const std::string& directory, Lookup& lookup,
                                           Visit visit) {
  const Listing& listing = ListOnce(directory);
  if (listing.status.failed()) {
    lookup = Lookup::kFailed;
    return Reason{directory, "cannot read directory", listing.status};
  }
  if (!listing.status.ok()) {
    lookup = Lookup::kAbsent;
    return std::nullopt;
  }
  lookup = Lookup::kFound;
  const std::string& names = listing.names;
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = names.find('\0', at);
    if (!visit(std::string_view(names).substr(at, end - at))) break;
    at = end + 1;
  }
  return std::nullopt;
}

FileArea::Resolved FileArea::LookAt(std::string path) {
  Resolved resolved;
  HostResult<HostEntry> looked = host_.Stat(path);
  if (looked.ok()) {
    resolved.lookup = Lookup::kFound;
    resolved.entry = looked.value();
  } else if (looked.status().failed()) {
    resolved.lookup = Lookup::kFailed;
    resolved.fault = Reason{path, "cannot access", looked.status()};
  } else if (looked.status().kind() == HostStatus::Kind::kLinkLoop) {
    // Links that never reach a file are no missing file: the name is there.
    resolved.lookup = Lookup::kFailed;
    resolved.fault = Reason{path, std::string(kLinkLoopWords), looked.status()};
  }
  resolved.path = std::move(path);
  return resolved;
}

FileArea::Resolved FileArea::FindComponent(const std::string& dir, const std::string& name,
                                           bool oneAnswer) {
  Resolved exact = LookAt(JoinHostPath(dir, name));
  if (exact.lookup != Lookup::kAbsent) return exact;
  std::vector<std::string> alike;
  Lookup listed = Lookup::kAbsent;
  std::optional<Reason> fault = VisitNames(dir, listed, [&](std::string_view seen) {
    if (EqualIgnoringAsciiCase(seen, name)) alike.emplace_back(seen);
    return true;
  });
  if (listed == Lookup::kFailed) return {Lookup::kFailed, "", {}, std::move(fault), {}};
  if (listed != Lookup::kFound || alike.empty()) return {};
  std::sort(alike.begin(), alike.end());
  // The name itself is listed, yet nothing answers to it: a link that leads to no file.
  // The listing is that link, whatever other names in other cases answer besides.
  if (oneAnswer && std::binary_search(alike.begin(), alike.end(), name)) {
    std::string path = JoinHostPath(dir, name);
    return {Lookup::kFailed, path, {}, Reason{path, std::string(kDanglingLinkWords), {}}, {}};
  }
  // The sysop's files.bbs and an upload named FILES.bbs both answer to FILES.BBS: taking
  // the first by sort order would update whichever that is and leave the other old.
  if (oneAnswer && alike.size() > 1) {
    // Named by the host path asked for, as every other reason names the listing.
    Resolved refused{Lookup::kFailed, JoinHostPath(dir, name), {}, std::nullopt, std::move(alike)};
    return refused;
  }
  return LookAt(JoinHostPath(dir, alike.front()));
}

FileArea::Resolved FileArea::Resolve(std::string_view dosPath, bool oneAnswer) {
  if (dosPath.empty()) return {};
  // A drive starts at that drive's root ("C:/") or its current directory ("C:.").
  std::string_view drive;
  if (HasDrivePrefix(dosPath)) {
    if (!syntax_.drives) return {};
    drive = dosPath.substr(0, 2);
    dosPath.remove_prefix(2);
  }
  bool fromRoot = !dosPath.empty() && IsSeparator(dosPath.front());
  Resolved current{Lookup::kFound, std::string(drive) + (fromRoot ? "/" : "."), {}, {}, {}};
  bool looked = false;  // whether current.entry has been asked of the host
  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    if (end > start) {
      bool last = dosPath.find_first_not_of("\\/", end) == std::string_view::npos;
      current = FindComponent(current.path, std::string(dosPath.substr(start, end - start)),
                              oneAnswer && last);
      if (current.lookup != Lookup::kFound) return current;
      looked = true;
    }
    start = end + 1;
  }
  if (!looked) current = LookAt(current.path);
  return current;
}

FileArea::SearchPlace FileArea::LocatePattern(std::string_view pattern) {
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    std::string_view dosDirectory = pattern.substr(0, cut + 1);
    std::string_view namePattern = pattern.substr(cut + 1);
    if (IsRootOnly(dosDirectory)) return {Lookup::kFound, "/", namePattern, {}};
    Resolved resolved = Resolve(dosDirectory);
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
std::optional<FileMatch> FileArea::FindExactName(const std::string& directory,
                                                 std::string_view namePattern) {
  if (namePattern.find_first_of("?*") != std::string_view::npos || !IsShortDosName(namePattern)) {
    return std::nullopt;
  }
  std::string exact(namePattern);
  std::string path = JoinHostPath(directory, exact);
  HostResult<HostEntry> entry = host_.Stat(path);
  if (!entry.ok() || entry->type != EntryType::kRegular ||
      (syntax_.hiddenEntries && entry->hidden)) {
    return std::nullopt;
  }
  return FileMatch{Lookup::kFound, ToUpperAscii(exact), {}, std::move(path), entry->id()};
}

FileMatch FileArea::FindNewestListed(const std::string& directory, std::string_view namePattern) {
  FileMatch best;
  std::int64_t bestTime = 0;
  Lookup listed = Lookup::kAbsent;
  std::optional<Reason> fault = VisitNames(directory, listed, [&](std::string_view name) {
    if (!IsShortDosName(name) || !MatchesDosPattern(namePattern, name)) return true;
    std::string path = JoinHostPath(directory, std::string(name));
    HostResult<HostEntry> entry = host_.Stat(path);
    if (entry.status().failed()) {
      best = {Lookup::kFailed, "", Reason{path, "cannot access", entry.status()}, {}, {}};
      return false;
    }
    // Hidden entries are left out of the listing by a host that has them.
    if (!entry.ok() || entry->type != EntryType::kRegular ||
        (syntax_.hiddenEntries && entry->hidden)) {
      return true;
    }
    std::string upper = ToUpperAscii(name);
    if (best.lookup == Lookup::kAbsent || entry->modified > bestTime ||
        (entry->modified == bestTime && upper > best.name)) {
      best = {Lookup::kFound, std::move(upper), {}, std::move(path), entry->id()};
      bestTime = entry->modified;
    }
    return true;
  });
  if (listed != Lookup::kFound) return {listed, "", std::move(fault), {}, {}};
  return best;
}

FileMatch FileArea::FindNewestMatch(std::string_view pattern) {
  SearchPlace place = LocatePattern(pattern);
  if (place.lookup != Lookup::kFound) return {place.lookup, "", std::move(place.fault), {}, {}};
  std::optional<FileMatch> exact = FindExactName(place.directory, place.namePattern);
  FileMatch match =
      exact ? std::move(*exact) : FindNewestListed(place.directory, place.namePattern);
  if (match.lookup == Lookup::kFound) given_.push_back({match.path, match.id, false});
  return match;
}

std::optional<GivenFile> FileArea::LookUpFile(std::string_view name) {
  Resolved resolved = Resolve(name);
  if (resolved.lookup != Lookup::kFound || resolved.entry.type != EntryType::kRegular) {
    return std::nullopt;
  }
  return GivenFile{resolved.path, resolved.entry.id(), false};
}

PathStatus FileArea::QueryPathStatus(std::string_view path) {
  // A drive alone ("C:") is its current directory, yet the listing's name and the weekly
  // files' patterns follow a directory after a backslash, and "C:" + "\" is the drive's
  // root: it is no more a subdirectory than "C:\" is.
  if (IsRootOnly(path) ||
      (HasDrivePrefix(path) && (path.size() == 2 || IsRootOnly(path.substr(2))))) {
    return PathStatus::kMissing;
  }
  Resolved resolved = Resolve(path);
  if (resolved.lookup == Lookup::kFailed && resolved.fault && resolved.fault->status.failed() &&
      resolved.fault->status.error() == syntax_.tooLongError) {
    return PathStatus::kTooLong;
  }
  if (resolved.lookup != Lookup::kFound) return PathStatus::kMissing;
  return resolved.entry.type == EntryType::kDirectory ? PathStatus::kDirectory : PathStatus::kOther;
}

namespace {

// What an open the host did not give found instead.
OpenRefusal RefusalOf(HostStatus status) {
  switch (status.kind()) {
    case HostStatus::Kind::kAbsent:
      return OpenRefusal::kNotFound;
    case HostStatus::Kind::kNotRegular:
      return OpenRefusal::kNotRegular;
    case HostStatus::Kind::kUntrustedLink:
      return OpenRefusal::kUntrustedLink;
    case HostStatus::Kind::kMoved:
      return OpenRefusal::kChanged;
    case HostStatus::Kind::kLinkLoop:
      return OpenRefusal::kLinkLoop;
    case HostStatus::Kind::kBusy:
      return OpenRefusal::kInUse;
    default:
      return OpenRefusal::kFailed;
  }
}

}  // namespace

FileArea::Opened FileArea::OpenForUpdate(std::string_view name) {
  auto refused = [](std::string path, OpenRefusal refusal) {
    return Opened{nullptr, std::move(path), refusal, std::nullopt, {}};
  };
  Resolved resolved = Resolve(name, /*oneAnswer=*/true);
  if (!resolved.alike.empty()) {
    Opened opened = refused(resolved.path, OpenRefusal::kNamesAlike);
    opened.alike = std::move(resolved.alike);
    return opened;
  }
  if (resolved.lookup == Lookup::kFailed) {
    Opened opened = refused(resolved.path, OpenRefusal::kFailed);
    opened.failure = std::move(resolved.fault);
    return opened;
  }
  if (resolved.lookup != Lookup::kFound) return refused(resolved.path, OpenRefusal::kNotFound);
  const std::string& path = resolved.path;
  // Asked before opening too, so that the common refusals need no open.
  if (resolved.entry.type != EntryType::kRegular) return refused(path, OpenRefusal::kNotRegular);
  HostResult<std::unique_ptr<HostFile>> open = host_.OpenReadWrite(path);
  if (!open.ok()) {
    Opened opened = refused(path, RefusalOf(open.status()));
    if (opened.refusal == OpenRefusal::kFailed) {
      opened.failure = Reason{path, "open for update", open.status()};
    }
    return opened;
  }
  // The DOS read-only attribute, asked of the file opened, which is the one written.
  HostResult<HostEntry> opened = open.value()->StatusAsOpened();
  if (!opened.ok() || opened->type != EntryType::kRegular || !opened->ownerWritable) {
    (void)open.value()->Close();  // nothing was written to it
    if (!opened.ok()) {
      Opened failed = refused(path, OpenRefusal::kFailed);
      failed.failure = Reason{path, "status", opened.status()};
      return failed;
    }
    return refused(
        path, syntax_.readOnlyAttribute ? OpenRefusal::kReadOnlyAttribute : OpenRefusal::kReadOnly);
  }
  given_.push_back({path, opened->id(), true});
  return {std::move(open.value()), path, OpenRefusal::kNotFound, std::nullopt, {}};
}

}  // namespace kelmar
