/*
 * Turns the outcome of opening the listing into a ListingFile that owns the open file, or into the
 * stop that ends the run, and gives the scanning stages their read error and their staging step.
 */
#include "listing/listing_open.h"

namespace kelmar {

Result<std::unique_ptr<ListingFile>> OpenListing(Host& host, FileArea& area, const WeekNames& names,
                                                 const LockWait& wait) {
  FileArea::Opened opened;
  (void)WaitWhileBusy(host, wait, [&] {
    // Each try overwrites opened, so after the wait it holds the last answer, which is why the
    // wait's own status can be dropped.
    opened = area.OpenForUpdate(names.directoryPart + names.listingName);
    bool inUse = !opened.file && opened.refusal == OpenRefusal::kInUse;
    return inUse ? HostStatus::Answer(HostStatus::Kind::kBusy) : HostStatus();
  });
  // Tested before the general refusal, which would otherwise report a locked listing as
  // ListingMissing.
  if (!opened.file && opened.refusal == OpenRefusal::kInUse) return HeldByAnother(opened.path);
  if (!opened.file) {
    return ListingMissing{opened.refusal, std::move(opened.path), std::move(opened.failure),
                          std::move(opened.alike)};
  }
  return std::make_unique<ListingFile>(std::move(opened.file), std::move(opened.path));
}

ListingInUse HeldByAnother(const std::string& path) {
  return ListingInUse{ListingInUse::Why::kLocked,
                      Reason{"", path + " is locked by another program; nothing written", {}}};
}

DiskError ReadFailure(const ListingFile& listing) {
  HostStatus failure = listing.words().failure();
  if (failure.ok()) return DiskError{Reason{listing.path(), "cut short while it was read", {}}};
  return DiskError{Reason{listing.path(), "read", failure}};
}

std::size_t StageRewrite(ListingFile& listing, const Word& word, const std::string& changed,
                         std::size_t length) {
  // With length 8, "FNEWS123.TXT" stages "FNEWS123" and leaves ".TXT" untouched.
  return listing.Stage(word, std::string_view(changed).substr(0, length));
}

}  // namespace kelmar
