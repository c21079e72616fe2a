#include "e2e/binary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace kelmar::testing {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program itself: the child's own child when the child is strace.
pid_t ProgramPid(pid_t child, bool traced) {
  if (!traced) return child;
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream children("/proc/" + std::to_string(child) + "/task/" + std::to_string(child) +
                           "/children");
    pid_t pid = 0;
    if (children >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return child;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// libfaketime keeps its state in shared memory named after the process, made exclusively
// at the start and removed at a normal exit: /dev/shm/faketime_shm_PID and its semaphore
// /dev/shm/sem.faketime_sem_PID. A run killed by a signal leaves both behind, and the next
// program under libfaketime that is given the same pid, once the pids have come round,
// fails to start ("libfaketime: In ft_shm_create(), shm_open failed: File exists", exit 1).
// While a process (or its zombie) holds the pid no other can, so names of that pid are
// then leftovers, safe to remove. Only unlink and a fixed buffer: the child of a fork in a
// test that runs threads may call nothing that allocates.
void RemoveFaketimeLeftovers(pid_t pid) {
  char digits[16];
  int count = 0;
  for (auto n = static_cast<unsigned long>(pid); count == 0 || n > 0; n /= 10) {
    digits[count++] = static_cast<char>('0' + n % 10);
  }
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    std::size_t at = 0;
    for (const char* c = prefix; *c; ++c) path[at++] = *c;
    for (int i = count - 1; i >= 0; --i) path[at++] = digits[i];
    path[at] = '\0';
    unlink(path);
  }
}

}  // namespace

System TestedSystem() {
  static const System system = [] {
    std::string name = Variable("KELMAR_E2E_PLATFORM");
    if (name == "windows") return System::kWindows;
    if (name == "qemu") return System::kQemu;
    return System::kNative;
  }();
  return system;
}

std::string Shown(std::string typed) {
  if (TestedSystem() != System::kWindows) return typed;
  for (char& c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return typed;
}

namespace {

using Environment = std::map<std::string, std::string>;

// The environment of the run: a plain locale, UTC, the frozen clock, and the preloaded
// libraries that the invocation asks for, each in the place its loading order needs.
Environment RunEnvironment(const Invocation& invocation) {
  Environment env = {
      {"PATH", "/usr/bin:/bin"},
      {"LC_ALL", "C"},
      {"TZ", "UTC"},
      {"FAKETIME", invocation.date},
      {"LD_PRELOAD", KELMAR_FAKETIME_LIBRARY},
      // The same moment for the tests' own library, which freezes the clock of a binary
      // under qemu (tests/e2e/cross.cmake).
      {"KELMAR_TEST_CLOCK", invocation.date},
      // libfaketime under the sanitizers: these two keep it from refusing or hanging.
      {"ASAN_OPTIONS", "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1"},
  };
  if (invocation.date.empty()) {
    env.erase("FAKETIME");
    env.erase("KELMAR_TEST_CLOCK");
    env.erase("LD_PRELOAD");
  }
  if (!invocation.failedOpen.empty()) env["KELMAR_TEST_OPEN_ERROR"] = invocation.failedOpen;
  if (!invocation.shortWrites.empty() || !invocation.failedOpen.empty()) {
    if (!invocation.shortWrites.empty()) env["KELMAR_TEST_PWRITE"] = invocation.shortWrites;
    // Under qemu the launcher preloads the target's build of the library in any case.
    if (TestedSystem() == System::kNative) {
      // After the sanitizer runtime, whose own pwrite passes the call on to this one.
      std::string preload = KELMAR_ASAN_LIBRARY;
      preload += std::string(preload.empty() ? "" : " ") + KELMAR_TEST_PRELOAD;
      env["LD_PRELOAD"] = preload + " " + env["LD_PRELOAD"];
    }
  }
  if (!invocation.fiu.empty()) {
    // libfiu's wrappers must come after the sanitizer runtime and before the clock.
    std::string preload = KELMAR_ASAN_LIBRARY;
    for (const char* library :
         {"/usr/lib/fiu/fiu_run_preload.so", "/usr/lib/fiu/fiu_posix_preload.so"}) {
      preload += std::string(preload.empty() ? "" : " ") + library;
    }
    env["LD_PRELOAD"] = preload + " " + env["LD_PRELOAD"];
    env["FIU_ENABLE"] = "enable name=" + invocation.fiu;
    env["FIU_CTRL_FIFO"] = "";
    env["ASAN_OPTIONS"] += ":detect_leaks=0";  // libfiu keeps a little memory to the end
  }
  for (const auto& [name, value] : invocation.env) env[name] = value;
  return env;
}

// The build's binary where any user may run it: the checkout may lie where only its owner
// can reach (under /root), and a run as another user would then find no program at all.
// Copied once for the test program's whole run, and removed as it ends.
const std::string& ReachableBinary() {
  struct Copy {
    std::filesystem::path folder;
    std::string binary;
    Copy() {
      folder =
          std::filesystem::temp_directory_path() / ("kelmar-binary-" + std::to_string(getpid()));
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms(0755));
      std::filesystem::path path = folder / "kelmar";
      std::filesystem::copy_file(KELMAR_BINARY, path,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::permissions(path, std::filesystem::perms(0755));
      binary = path.string();
    }
    ~Copy() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  static const Copy copy;
  return copy.binary;
}

// The command that starts the program: GNU time around it when its memory is measured,
// then strace when it is traced, then the binary and its arguments. Under strace the
// preloaded libraries move onto the traced program itself, out of env.
std::vector<std::string> RunCommand(const Invocation& invocation, Environment& env,
                                    const std::string& peakFile) {
  std::vector<std::string> argv;
  if (invocation.measureMemory) argv = {"/usr/bin/time", "-q", "-f", "%M", "-o", peakFile};
  if (!invocation.strace.empty()) {
    argv.insert(argv.end(), {"/usr/bin/strace", "-o", "/dev/null"});
    argv.insert(argv.end(), invocation.strace.begin(), invocation.strace.end());
    for (const char* name : {"LD_PRELOAD", "FAKETIME"}) {
      if (!env.count(name)) continue;
      argv.push_back("-E");
      argv.push_back(std::string(name) + "=" + env[name]);
    }
    env.erase("LD_PRELOAD");
    // LeakSanitizer cannot run under ptrace.
    env["ASAN_OPTIONS"] += ":detect_leaks=0";
  }
  std::string binary = Variable("KELMAR_E2E_BINARY");
  if (binary.empty()) binary = invocation.user ? ReachableBinary() : std::string(KELMAR_BINARY);
  argv.push_back(binary);
  argv.insert(argv.end(), invocation.args.begin(), invocation.args.end());
  return argv;
}

// In the child: its standard streams, limits and folder as the invocation says, then the
// command. Standard error goes to errorFd, or with standard output when stdoutTo is set.
// Never returns.
[[noreturn]] void StartInChild(const Invocation& invocation, int readEnd, int writeEnd, int errorFd,
                               std::vector<char*>& argp, std::vector<char*>& envp) {
  setsid();
  // The signals as a shell gives them to a command it starts: a test run in the background
  // (by a shell without job control, nohup, a CI runner) inherits SIGINT and SIGQUIT ignored
  // and maybe a mask, which would reach the program through exec and keep the signals the
  // tests send from ending it.
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) signal(number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(writeEnd, 1);
  dup2(invocation.stdoutTo.empty() ? errorFd : writeEnd, 2);
  close(errorFd);
  close(readEnd);
  if (invocation.stdoutTo == "-") {
    close(1);
  } else if (!invocation.stdoutTo.empty()) {
    int out = open(invocation.stdoutTo.c_str(), O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
  }
  close(writeEnd);
  if (devnull > 2) close(devnull);
  for (int fd : invocation.closed) close(fd);
  if (invocation.fileSizeLimit) {
    rlimit limit{*invocation.fileSizeLimit, *invocation.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (invocation.umask) umask(static_cast<mode_t>(*invocation.umask));
  if (invocation.user) {
    gid_t group = invocation.user->second;
    if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(invocation.user->first) != 0) {
      _exit(127);
    }
  }
  if (chdir(invocation.directory.c_str()) != 0) _exit(127);
  RemoveFaketimeLeftovers(getpid());
  execve(argp[0], argp.data(), envp.data());
  _exit(127);
}

// waitpid, but a child ended by a signal first has its libfaketime leftovers removed,
// while its zombie still holds the pid.
pid_t Reap(pid_t child, int* status, int options) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT | options) == 0 &&
      info.si_pid == child && (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)) {
    RemoveFaketimeLeftovers(child);
  }
  return waitpid(child, status, options);
}

// Reads what the child writes until the output ends, for at most a minute, and waits for
// it; signals it when the invocation says so.
Result CollectRun(const Invocation& invocation, pid_t child, int readEnd) {
  Result result;
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::seconds(60);
  if (invocation.killAfter) {
    std::this_thread::sleep_until(start + *invocation.killAfter);
    result.killed = kill(child, invocation.killSignal) == 0;
  }
  bool waiting = !invocation.waitFor.empty();
  char buffer[4096];
  int status = 0;
  bool exited = false;
  for (;;) {
    pollfd pfd{readEnd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      result.output += "[timed out]";
      break;
    }
    // The output ends where the pipe does, or once the program has exited and nothing more
    // is waiting: under Wine, the system processes that a run happens to start inherit the
    // pipe and keep it open long after the program itself is gone.
    int ready = poll(&pfd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && exited) break;
    if (ready == 0 && Reap(child, &status, WNOHANG) == child) exited = true;
    if (ready <= 0) continue;
    ssize_t got = read(readEnd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of the pipe, or EIO once the terminal's last writer is gone
    result.output.append(buffer, static_cast<std::size_t>(got));
    if (waiting && result.output.find(invocation.waitFor) != std::string::npos) {
      waiting = false;
      if (invocation.then) invocation.then(ProgramPid(child, !invocation.strace.empty()));
    }
  }
  if (!exited) Reap(child, &status, 0);
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.killed = result.killed && WIFSIGNALED(status);
  return result;
}

// A Windows program's redirected text has CR LF line ends, where the tables hold the POSIX
// hosts' LF: each CR LF is taken as LF, and a line feed that came without its CR is marked,
// so that a row which meets one fails.
std::string PosixLineEnds(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += "[LF without CR]";
    lines += text[i];
  }
  return lines;
}

}  // namespace

Result RunBinary(const Invocation& invocation) {
  Environment env = RunEnvironment(invocation);
  const std::string peakFile = invocation.directory + "/.peak-memory";
  std::vector<std::string> argv = RunCommand(invocation, env, peakFile);
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);

  int readEnd = -1, writeEnd = -1;
  if (invocation.terminal) {
    if (openpty(&readEnd, &writeEnd, nullptr, nullptr, nullptr) != 0) return {};
  } else {
    int fds[2];
    if (pipe(fds) != 0) return {};
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(envStrings);
  // Standard error in a file of its own, outside the folder the program works in.
  char errorPath[] = "/tmp/kelmar-stderr-XXXXXX";
  int errorFd = mkstemp(errorPath);
  if (errorFd < 0) return {};
  pid_t child = fork();
  if (child == 0) StartInChild(invocation, readEnd, writeEnd, errorFd, argp, envp);
  close(writeEnd);
  close(errorFd);
  Result result = CollectRun(invocation, child, readEnd);
  close(readEnd);
  {
    std::ifstream errors(errorPath, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(errors), {});
  }
  unlink(errorPath);
  if (TestedSystem() == System::kWindows) {
    // A terminal is a Wine console, whose own drawing the tables do not compare.
    if (!invocation.terminal) result.output = PosixLineEnds(result.output);
    result.errors = PosixLineEnds(result.errors);
  }
  if (invocation.measureMemory) {
    std::ifstream peak(peakFile);
    peak >> result.maxRssKb;
    unlink(peakFile.c_str());
  }
  return result;
}

}  // namespace kelmar::testing
