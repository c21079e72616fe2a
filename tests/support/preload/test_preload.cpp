// The end-to-end tests' own preloaded library: a frozen clock and short writes, for the
// binary under test, wherever it runs (natively, or under qemu-user for an ARM build).
//
//   KELMAR_TEST_CLOCK="2024-05-14 12:00:00"  the wall clock stands at that moment (UTC)
//   KELMAR_TEST_PWRITE=MODE                   the first pwrite writes one byte only; then
//     rest     every later call writes all it is asked to
//     bytes    every later call writes one byte as well
//     zero     every later call writes nothing and returns 0
//     enospc   every later call fails with ENOSPC
//   KELMAR_TEST_PWRITE=drop                   every pwrite says it wrote all it was given
//     and writes nothing, as a file system that loses writes does
//   KELMAR_TEST_OPEN_ERROR=EACCES (or EROFS)  an open for reading and writing, which is how
//     the listing is opened for update (by its name, or by its handle's name under
//     /proc/self/fd where the name leads through a link), fails with that error
//
// Without the variables each call goes through to the C library. The clock is answered
// here rather than by libfaketime because a 32-bit ARM program built with a 64-bit time_t
// asks for it through __clock_gettime64 and friends, which the target's libfaketime does
// not know of. The functions are defined as the system's headers declare them, so that
// with _TIME_BITS=64 and _FILE_OFFSET_BITS=64 on a 32-bit system they take the names the
// program's calls go to (__time64, __clock_gettime64, __gettimeofday64, pwrite64, open64).
//
// Nothing here opens a file or allocates at start: a test may start the program with a
// standard descriptor closed.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The C library's names of the calls this file answers, for the calls it passes on.
constexpr bool kTime64Names = sizeof(time_t) > sizeof(long);
constexpr const char* kTimeName = kTime64Names ? "__time64" : "time";
constexpr const char* kClockGettimeName = kTime64Names ? "__clock_gettime64" : "clock_gettime";
constexpr const char* kGettimeofdayName = kTime64Names ? "__gettimeofday64" : "gettimeofday";
#ifdef __USE_FILE_OFFSET64
constexpr const char* kPwriteName = "pwrite64";
constexpr const char* kOpenName = "open64";
#else
constexpr const char* kPwriteName = "pwrite";
constexpr const char* kOpenName = "open";
#endif

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// The frozen moment, if KELMAR_TEST_CLOCK names one it can read.
bool FrozenTime(time_t& seconds) {
  const char* text = std::getenv("KELMAR_TEST_CLOCK");
  if (!text || !*text) return false;
  struct tm moment {};
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &moment.tm_year, &moment.tm_mon, &moment.tm_mday,
                  &moment.tm_hour, &moment.tm_min, &moment.tm_sec) != 6) {
    return false;
  }
  moment.tm_year -= 1900;
  moment.tm_mon -= 1;
  seconds = ::timegm(&moment);
  return seconds != static_cast<time_t>(-1);
}

bool IsWallClock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

// The error an open for update of the listing is to fail with, or 0.
int OpenError(int flags) {
  const char* name = std::getenv("KELMAR_TEST_OPEN_ERROR");
  if (!name || !*name || (flags & O_ACCMODE) != O_RDWR) return 0;
  if (std::strcmp(name, "EACCES") == 0) return EACCES;
  if (std::strcmp(name, "EROFS") == 0) return EROFS;
  return EIO;
}

int Open(const char* next, const char* path, int flags, va_list rest) {
  mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
  if (int error = OpenError(flags)) {
    errno = error;
    return -1;
  }
  return Next<int(const char*, int, ...)>(next)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  int fd = Open(kOpenName, path, flags, rest);
  va_end(rest);
  return fd;
}

time_t time(time_t* out) noexcept {
  time_t now = 0;
  if (!FrozenTime(now)) return Next<time_t(time_t*)>(kTimeName)(out);
  if (out) *out = now;
  return now;
}

int clock_gettime(clockid_t clock, struct timespec* now) noexcept {
  time_t frozen = 0;
  if (!IsWallClock(clock) || !FrozenTime(frozen)) {
    return Next<int(clockid_t, struct timespec*)>(kClockGettimeName)(clock, now);
  }
  now->tv_sec = frozen;
  now->tv_nsec = 0;
  return 0;
}

int gettimeofday(struct timeval* now, void* zone) noexcept {
  time_t frozen = 0;
  if (!FrozenTime(frozen)) return Next<int(struct timeval*, void*)>(kGettimeofdayName)(now, zone);
  now->tv_sec = frozen;
  now->tv_usec = 0;
  return 0;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  auto* real = Next<ssize_t(int, const void*, size_t, off_t)>(kPwriteName);
  static unsigned calls = 0;
  const char* mode = std::getenv("KELMAR_TEST_PWRITE");
  if (!mode || !*mode || size == 0) return real(fd, data, size, offset);
  if (std::strcmp(mode, "drop") == 0) return static_cast<ssize_t>(size);
  if (calls++ == 0 || std::strcmp(mode, "bytes") == 0) return real(fd, data, 1, offset);
  if (std::strcmp(mode, "zero") == 0) return 0;
  if (std::strcmp(mode, "enospc") == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size, offset);
}

}  // extern "C"
