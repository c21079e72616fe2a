// Another Windows program at work on a file, for the tests of what waits for one: opens
// FILE sharing reading and writing, as a program that edits it in place does, locks the
// whole of it (LockFileEx, exclusive), says "locked" on standard output, and holds the
// lock until the file RELEASE exists (or 10 minutes have passed). With "unshared" it opens
// FILE sharing it with none instead, as an editor saving it or a backup may, and holds that
// open the same way, with no lock: no other program can open the file meanwhile.
//
//   kelmar_test_hold_lock FILE RELEASE [unshared]
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool unshared = argc == 4 && std::strcmp(argv[3], "unshared") == 0;
  if (argc != 3 && !unshared) {
    std::fprintf(stderr, "usage: kelmar_test_hold_lock FILE RELEASE [unshared]\n");
    return 2;
  }
  DWORD sharing = unshared ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "kelmar_test_hold_lock: %s: open: error %lu\n", argv[1], ::GetLastError());
    return 1;
  }
  OVERLAPPED whole{};
  if (!unshared && !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                 MAXDWORD, MAXDWORD, &whole)) {
    std::fprintf(stderr, "kelmar_test_hold_lock: %s: lock: error %lu\n", argv[1], ::GetLastError());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  for (int waited = 0; waited < 6000; ++waited) {
    if (::GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(100);
  }
  if (!unshared) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(file);
  return 0;
}
