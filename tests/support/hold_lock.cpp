// Another Windows program at work on a file, for the tests of what waits for one: opens
// FILE sharing reading and writing, as a program that edits it in place does, locks the
// whole of it (LockFileEx, exclusive), says "locked" on standard output, and holds the
// lock until the file RELEASE exists (or 10 minutes have passed).
//
//   kelmar_test_hold_lock FILE RELEASE
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelmar_test_hold_lock FILE RELEASE\n");
    return 2;
  }
  HANDLE file =
      ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "kelmar_test_hold_lock: %s: open: error %lu\n", argv[1], ::GetLastError());
    return 1;
  }
  OVERLAPPED whole{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
    std::fprintf(stderr, "kelmar_test_hold_lock: %s: lock: error %lu\n", argv[1], ::GetLastError());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  for (int waited = 0; waited < 6000; ++waited) {
    if (::GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(100);
  }
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(file);
  return 0;
}
