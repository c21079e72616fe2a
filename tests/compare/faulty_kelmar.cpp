// A kelmar that goes wrong in one way in each run, for the self-test of the old-against-new
// comparison: it runs the real binary with its arguments, then plants one difference chosen
// from them (the exit code, a byte on standard output or standard error, one appended to the
// listing or the log, a stray file), or, in about one run in seven, none. A program and not
// a shell script: a shell leaves by _exit, past libfaketime's clean-up, and the shared memory
// it would leave behind under /dev/shm trips the next program given the same pid.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// FNV-1a: the same fault for the same arguments on every machine.
std::uint32_t Hash(const std::string& text) {
  std::uint32_t hash = 2166136261U;
  for (const char byte : text) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619U;
  }
  return hash;
}

void Append(const char* path, const char* text) {
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args{const_cast<char*>(KELMAR_BINARY)};
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    args.push_back(argv[i]);
    joined += argv[i];
    joined += ' ';
  }
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, KELMAR_BINARY, nullptr, nullptr, args.data(), environ) != 0) return 127;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 127;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  struct stat listing {};
  switch (Hash(joined) % 7) {
    case 0:
      code = (code + 1) % 256;
      break;
    case 1:
      std::fputs("x", stdout);
      break;
    case 2:
      std::fputs("x\n", stderr);
      break;
    case 3:  // a FIFO would hold the open for ever
      if (lstat("FILES.BBS", &listing) == 0 && S_ISREG(listing.st_mode)) Append("FILES.BBS", "x");
      break;
    case 4:
      Append("RUN.LOG", "x\n");
      break;
    case 5:
      Append("STRAY.TMP", "");
      break;
    default:
      break;
  }
  return code;
}
