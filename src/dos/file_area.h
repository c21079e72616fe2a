#pragma once

// The file area as DOS shows it over the host's file system: the search for a weekly file,
// what a path names, and the listing opened for update. None of it writes a message; the
// caller decides what a result means.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/text_file.h"
#include "host/host.h"
#include "host/path_syntax.h"

namespace kelmar {

enum class PathStatus { kMissing, kDirectory, kOther };

// The outcome of a search for a weekly file.
struct FileMatch {
  Lookup lookup = Lookup::kAbsent;
  std::string name;                // upper case, set on kFound
  std::optional<HostFault> fault;  // why, on kFailed
};

class FileArea {
 public:
  FileArea(Host& host, PathSyntax syntax) : host_(host), syntax_(syntax) {}

  // The upper-case name of the ordinary file whose 8.3 name matches the pattern's last
  // component and that was modified last; among equal times the greatest name, so the
  // answer never depends on the order the directory lists its names in.
  //
  // Only valid 8.3 names are seen; directories, devices, FIFOs, sockets, dangling links and
  // hidden files are passed over. kFailed when the directory could not be read to its end
  // or a matching name could not be looked at: then nobody can say whether the file is
  // there.
  FileMatch FindNewestMatch(std::string_view pattern);
  // A root ("\", "C:\") has no entry and is reported as missing; so is a path that cannot
  // be looked at, as DOS reports a path it cannot reach.
  PathStatus QueryPathStatus(std::string_view path);
  // An existing regular file whose owner may write it, opened for reading and writing; never
  // created or truncated. No file otherwise, and why not: not found, not a regular file,
  // read-only, or the system's reason the open failed.
  //
  // A name that is a symbolic link is opened only when the link's owner is root or owns
  // the file it leads to, the rule Linux applies to links in sticky world-writable
  // directories: in an area others may write to (an uploads area, a group-writable tree)
  // nobody can point the listing's name at a file of someone else's and have a root cron
  // job rewrite it. A link made by the file's owner, or by root, keeps working.
  struct Opened {
    std::unique_ptr<TextFile> file;
    std::optional<HostFault> refusal;  // set when there is no file
  };
  Opened OpenForUpdate(std::string_view name);

 private:
  // The host directory a pattern searches and the name pattern within it.
  struct SearchPlace {
    Lookup lookup = Lookup::kFound;
    std::string directory;
    std::string_view namePattern;
    std::optional<HostFault> fault;  // why, on kFailed
  };
  SearchPlace LocatePattern(std::string_view pattern);
  // The name itself when it is an ordinary, visible file as written, with no wildcards.
  std::optional<std::string> FindExactName(const std::string& directory,
                                           std::string_view namePattern);
  FileMatch FindNewestListed(const std::string& directory, std::string_view namePattern);

  Host& host_;
  PathSyntax syntax_;
};

}  // namespace kelmar
