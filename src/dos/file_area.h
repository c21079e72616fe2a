#pragma once

// The file area as DOS shows it over the host's file system: the search for a weekly file,
// what a path names, and the listing opened for update. None of it writes a message; the
// caller decides what a result means.
//
// Each directory is read at most once in a run, and its names are kept for the rest of it:
// an area of 200,000 files whose weekly files are in lower case would otherwise be read
// once for each name looked up in it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/path_syntax.h"
#include "host/reason.h"

namespace kelmar {

// kTooLong: longer than the system takes, so that nobody can say what is there.
enum class PathStatus { kMissing, kDirectory, kOther, kTooLong };

// What the open of the listing for update found when it gave no file.
enum class OpenRefusal {
  kNotFound,           // no such file
  kNotRegular,         // a directory, device, FIFO or socket
  kReadOnly,           // its owner may not write it (the owner's write bit)
  kReadOnlyAttribute,  // where files have one, the read-only attribute is set
  kUntrustedLink,      // a symbolic link whose owner is neither root nor the file's owner
  kChanged,            // the name led elsewhere while it was opened
  kNamesAlike,         // more than one file answers to the name in other cases, none exactly
  kLinkLoop,           // its symbolic links lead round in a loop, or are too many in a chain
  // Another program has it open and shares it with none (Windows): at work on it, as one
  // that holds its lock is, and gone once that program lets go.
  kInUse,
  kFailed,  // the system could not look at it or open it
};

// What is said of symbolic links that never reach a file.
inline constexpr std::string_view kLinkLoopWords =
    "symbolic links in a loop, or more than 40 in a chain; not followed";

// What is said of the listing's name when it is a link that leads to no file.
inline constexpr std::string_view kDanglingLinkWords =
    "a symbolic link that leads to no file; not followed";

// How a question about the file area was answered. A directory that cannot be read is not
// an empty one, and a name that cannot be looked at is not a missing one.
enum class Lookup { kFound, kAbsent, kFailed };

// The outcome of a search for a weekly file.
struct FileMatch {
  Lookup lookup = Lookup::kAbsent;
  std::string name;             // upper case, set on kFound
  std::optional<Reason> fault;  // why, on kFailed
  std::string path;             // the host path, set on kFound
  FileId id;                    // which file it is, set on kFound
};

// A file the area gave the run: the listing it opened, or the newest file a search found.
struct GivenFile {
  std::string path;  // the host path
  FileId id;
  bool opened = false;  // the listing, opened for update; otherwise found by a search
};

class FileArea {
 public:
  FileArea(Host& host, PathSyntax syntax) : host_(host), syntax_(syntax) {}
  const PathSyntax& syntax() const { return syntax_; }

  // The upper-case name of the ordinary file whose 8.3 name matches the pattern's last
  // component and that was modified last; among equal times the greatest name, so the
  // answer never depends on the order the directory lists its names in.
  //
  // Only valid 8.3 names are seen; directories, devices, FIFOs, sockets, dangling links and
  // hidden files are passed over. kFailed when the directory could not be read to its end
  // or a matching name could not be looked at: then nobody can say whether the file is
  // there.
  FileMatch FindNewestMatch(std::string_view pattern);
  // A root ("\", "C:\") has no entry and is reported as missing, and so is a drive alone
  // ("C:"), which a backslash and a name after it turn into its root; so is a path that
  // cannot be looked at, as DOS reports a path it cannot reach, unless it is too long to be.
  PathStatus QueryPathStatus(std::string_view path);

  // An existing regular file whose owner may write it, opened for reading and writing; never
  // created or truncated. No file otherwise, and what was found instead, as a kind: the run
  // puts it in words once it is over.
  struct Opened {
    std::unique_ptr<HostFile> file;
    std::string path;  // the host path it was opened by, or that was refused
    OpenRefusal refusal = OpenRefusal::kNotFound;  // when there is no file
    std::optional<Reason> failure;                 // on kFailed: the step and the system's error
    std::vector<std::string> alike;                // on kNamesAlike: the names that answer
  };
  Opened OpenForUpdate(std::string_view name);

  // Every file the area has given the run so far (opened or found by a search), so that the
  // run can keep its log out of them.
  const std::vector<GivenFile>& FilesGiven() const { return given_; }
  // The regular file a DOS name leads to, looked at without opening it; nothing when there
  // is none or it cannot be looked at.
  std::optional<GivenFile> LookUpFile(std::string_view name);

 private:
  // The host path of the entry a DOS path names, and what it is.
  struct Resolved {
    Lookup lookup = Lookup::kAbsent;
    std::string path;                // set on kFound
    HostEntry entry;                 // set on kFound
    std::optional<Reason> fault;     // why, on kFailed
    std::vector<std::string> alike;  // names that all answer to it, none exactly, when refused
  };
  // '\' and '/' both separate components; a leading separator starts at the host's root.
  // Each component is looked up exactly first, then without regard to the case of ASCII
  // letters, taking the first such name in byte order, so names typed in upper case find
  // lower-case files. kAbsent when there is no such entry (a drive prefix names none in a
  // syntax without drives), kFailed when a directory on the way could not be read or an
  // entry could not be looked at. With oneAnswer, a last component that no name holds
  // exactly and more than one holds in another case is refused (kFailed with alike set).
  Resolved Resolve(std::string_view dosPath, bool oneAnswer = false);
  Resolved LookAt(std::string path);
  Resolved FindComponent(const std::string& dir, const std::string& name, bool oneAnswer);

  // The host directory a pattern searches and the name pattern within it.
  struct SearchPlace {
    Lookup lookup = Lookup::kFound;
    std::string directory;
    std::string_view namePattern;
    std::optional<Reason> fault;  // why, on kFailed
  };
  SearchPlace LocatePattern(std::string_view pattern);
  // The name itself when it is an ordinary, visible file as written, with no wildcards.
  std::optional<FileMatch> FindExactName(const std::string& directory,
                                         std::string_view namePattern);
  FileMatch FindNewestListed(const std::string& directory, std::string_view namePattern);

  // A directory's names as read once: each name followed by a NUL, packed in one string so
  // that a huge directory costs little more than its names.
  struct Listing {
    HostStatus status;
    std::string names;
  };
  const Listing& ListOnce(const std::string& directory);
  // Calls visit with each name of the directory until it returns false; the listing's
  // status, or the reason it could not be read.
  template <class Visit>
  std::optional<Reason> VisitNames(const std::string& directory, Lookup& lookup, Visit visit);

  Host& host_;
  PathSyntax syntax_;
  std::map<std::string, Listing> listings_;
  std::vector<GivenFile> given_;
};

}  // namespace kelmar
