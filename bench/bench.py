"""The benchmark behind bench/run. Every figure is a median of paired, interleaved rounds: in
each round every command of a row runs once, in a shuffled order, on the same warm files.

kelmar is timed against floors the benchmark builds itself, statically linked (a run of
kelmar loads libc; a floor loads nothing), each reading through a 128 KiB buffer:
  read floor     open, read() 128 KiB at a time, close: what reading the file costs at all
  durable floor  the read floor, then the two 12-byte pwrite()s of a rewrite and fdatasync:
                 what a durable rewrite of two entries costs at least
  readdir floor  opendir, readdir to the end, closedir: what listing the area costs
the durable floor is built a second time linked as kelmar is (dynamically, the same libc),
and the durable rows run on the disk and on tmpfs: there the sync costs next to nothing and
what is left is a run's fixed cost, compared pair by pair with the dynamic floor's;
and, for the other builds, the read floor built for the same target and run the same way
(Windows under Wine, arm64 under qemu-user), compared per byte: the slope between a 1 MiB
and a 256 MiB listing, so that the emulator's start is left out of both.

Listings are written two ways, which the page cache keeps apart: one line per write(), as a
BBS appends an upload's line (4 KiB folios), and whole, in 1 MiB writes (large folios).

    python3 bench/bench.py KELMAR [--windows KELMAR.EXE] [--arm64 KELMAR] [--docs DIR]
                           [--compare KELMAR]...
KELMAR_BENCH_ROUNDS (1 GiB and cross rows, default 15), KELMAR_BENCH_SMALL_ROUNDS (50 KiB
and 1 MiB rows, default 301), KELMAR_BENCH_PARTS (some of: durable scan cross directory, or
fixed: the durable rows on tmpfs alone against both durable floors, printed and written
nowhere), KELMAR_BENCH_FIXED_ROUNDS (their rounds, default 41), KELMAR_BENCH_DIR (where the
listings go; a fresh directory under /var/tmp by default), KELMAR_BENCH_TMPFS (a tmpfs
directory for the tmpfs rows' listings, /dev/shm by default)."""

import argparse
import datetime
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)


def this_weeks_digits():
    """The last two digits of the day of the year of the latest Friday, today included: the
    digits kelmar writes into the entries and looks for in the week's file names."""
    today = datetime.date.today()
    friday = today - datetime.timedelta(days=(today.weekday() - 4) % 7)
    return b"%02d" % (friday.timetuple().tm_yday % 100)


# The files of the week, and entries that name another week's, so that every kelmar run
# rewrites both.
NEW = this_weeks_digits()
OLD = b"01" if NEW == b"00" else b"00"
WEEKLY_FILES = ["NODEDIFF.A" + NEW.decode(), "NODELIST.A" + NEW.decode()]
ENTRIES = b"NODEDIFF.A%s  Weekly nodediff\r\nNODELIST.A%s  Weekly nodelist\r\n" % (OLD, OLD)

PLAIN_WORDS = ("the of and for weekly update archive files point net zone echo mail BBS "
               "utility DOS OS/2 Windows version release program fix new old text docs "
               "readme install setup source nodelist mailer tosser fidonet").split()

# A node area: the descriptions keep naming the network's own files and words.
NODE_WORDS = ("NODELIST NODEDIFF NODE NODES NINE NET NETS NEW NAME NUMBER NODELIST.ZIP "
              "NODEDIFF.ZIP ZONE REGION HUB HOST POINTLIST for of the weekly daily segment "
              "Nodelist nodediff FidoNet ZONE2 NET2426 NODELIST.TXT NONE NOTE NOTICE").split()

MIXES = {
    # Descriptions in ordinary mixed case: the listing most areas have.
    "mixed": (PLAIN_WORDS, "FILE%04d.ZIP"),
    # The same descriptions in capitals, as old DOS areas often hold them.
    "upper": ([w.upper() for w in PLAIN_WORDS], "FILE%04d.ZIP"),
    # The area the nodelist itself is kept in.
    "node": (NODE_WORDS, "NODEL%03d.ZIP"),
}

KIB, MIB, GIB = 1 << 10, 1 << 20, 1 << 30

# The targets, as ratios of kelmar's figure to the row's floor.
TARGETS = {"durable": 1.25, "fixed": 1.15, "scan": 1.10, "narrow": 1.3, "cross": 2.0, "directory": 1.5}

READ_FLOOR = r"""
#include <fcntl.h>
#include <unistd.h>
/* Reads the file 128 KiB at a time into a page-aligned buffer and does nothing else. */
static char buffer[128 << 10] __attribute__((aligned(4096)));
int main(int argc, char** argv) {
  int fd = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  long n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {}
  return n < 0 || close(fd) != 0;
}
"""

DURABLE_FLOOR = r"""
#include <fcntl.h>
#include <string.h>
#include <unistd.h>
/* What a durable rewrite of the two entries at the listing's end costs at least: the read
   floor on a descriptor open for writing, then two 12-byte pwrite()s of bytes the file
   already holds (so that every run finds the same file) and fdatasync. */
static char buffer[128 << 10] __attribute__((aligned(4096)));
int main(int argc, char** argv) {
  int fd = open(argv[argc - 1], O_RDWR | O_CLOEXEC);
  if (fd < 0) return 2;
  long n, size = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) size += n;
  if (n < 0 || size < 64) return 2;
  char first[12], second[12];
  if (pread(fd, first, 12, size - 64) != 12 || pread(fd, second, 12, size - 32) != 12) return 2;
  if (pwrite(fd, first, 12, size - 64) != 12 || pwrite(fd, second, 12, size - 32) != 12) return 2;
  return fdatasync(fd) != 0 || close(fd) != 0;
}
"""

READDIR_FLOOR = r"""
#include <dirent.h>
/* Lists the directory to its end and does nothing else. */
int main(int argc, char** argv) {
  DIR* dir = opendir(argv[argc - 1]);
  if (!dir) return 2;
  unsigned long n = 0;
  while (readdir(dir)) ++n;
  return closedir(dir) != 0 || n == 0;
}
"""

WINDOWS_READ_FLOOR = r"""
#include <windows.h>
/* The read floor of a Windows program: ReadFile 128 KiB at a time, as the Win32 host reads. */
static char buffer[128 << 10];
int main(int argc, char** argv) {
  HANDLE file = CreateFileA(argv[argc - 1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) {}
  return !CloseHandle(file);
}
"""

SPAWN_TIMER = r"""
#include <spawn.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <sys/wait.h>
/* Runs its arguments once, the output to /dev/null, and prints the nanoseconds from the
   spawn to the reaping and the command's exit code (or 128 and the signal's number). */
extern char** environ;
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  struct timespec start, end;
  pid_t pid;
  int status;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (posix_spawn(&pid, argv[1], &actions, 0, argv + 1, environ) != 0) return 2;
  if (waitpid(pid, &status, 0) != pid) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%lld %d\n", (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
         code);
  return 0;
}
"""

LINE_WRITER = r"""
#include <fcntl.h>
#include <string.h>
#include <unistd.h>
/* Copies a file writing one line per write(), as a BBS appending an upload's line does. */
int main(int argc, char** argv) {
  int in = open(argv[1], O_RDONLY), out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 2;
  static char buffer[1 << 20];
  size_t kept = 0;
  for (;;) {
    ssize_t got = read(in, buffer + kept, sizeof buffer - kept);
    if (got < 0) return 2;
    size_t have = kept + (size_t)got, at = 0;
    for (char* nl; (nl = memchr(buffer + at, '\n', have - at)) != NULL;) {
      size_t line = (size_t)(nl + 1 - (buffer + at));
      if (write(out, buffer + at, line) != (ssize_t)line) return 2;
      at += line;
    }
    if (got == 0) {
      if (have > at && write(out, buffer + at, have - at) != (ssize_t)(have - at)) return 2;
      break;
    }
    memmove(buffer, buffer + at, have - at);
    kept = have - at;
  }
  return close(out) != 0;
}
"""


def filler_block(mix, size=MIB):
    words, name = MIXES[mix]
    rng = random.Random(20240514)
    lines, total, n = [], 0, 0
    while total < size:
        desc = " ".join(rng.choice(words) for _ in range(rng.randint(3, 10)))
        line = ((name % (n % 1000 if "%03d" in name else n % 10000)) + "  " + desc + "\r\n").encode()
        lines.append(line)
        total += len(line)
        n += 1
    return b"".join(lines)


def make_listing(path, mix, size, entries=ENTRIES, line_writer=None):
    """A listing of the mix's descriptions with the entries at its end, written in 1 MiB
    pieces, or copied from that one line per write() when a line writer is given."""
    block = filler_block(mix)
    whole = path + ".whole" if line_writer else path
    with open(whole, "wb") as out:
        left = size - len(entries) - 2
        while left > 0:
            piece = block[:left]
            out.write(piece)
            left -= len(piece)
        out.write(b"\r\n" + entries)  # the filler may end inside a line
    if line_writer:
        subprocess.run([line_writer, whole, path], check=True)
        os.unlink(whole)


def make_single_word(path, size):
    chunk = b"x" * MIB
    with open(path, "wb") as out:
        for _ in range(size // len(chunk)):
            out.write(chunk)


def reset_entries(path):
    """Puts last week's digits back into both entries, touching only those four bytes."""
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        for line_start in (size - len(ENTRIES), size - len(ENTRIES) // 2):
            f.seek(line_start + 10)
            f.write(OLD)


TIMER = None  # the spawn timer's path, once Bench has built it


def spawn_timed(argv, env=None, cwd=None):
    """Seconds from spawning the command to reaping it, and its exit code; the output goes
    to /dev/null. The span is taken by the spawn timer, in C: timed from Python it would
    take in the interpreter's own work of spawning, turning the environment into the child's
    strings above all (36 microseconds a run here, as much as a third of what a run of kelmar
    costs above the floor's), which would make every command look closer to its floor."""
    done = subprocess.run([TIMER, *argv], env=env, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("the spawn timer could not run %s: %s" % (argv[0], done.stderr.strip()))
    nanoseconds, code = done.stdout.split()
    return int(nanoseconds) / 1e9, int(code)


def peak_kib(argv, env=None):
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, env=env)
    return int(done.stderr.strip().splitlines()[-1])


def installed(root, name, binary):
    """A copy of the binary, written from start to end as an installation writes it, which
    the timed runs start from. How a file's pages came into the page cache changes what
    mapping them costs as a program starts: the linker writes its output piece by piece, and
    kelmar as the linker left it ran 2 % slower against the same floor than any copy of it
    (cp, install or cat, 801 paired rounds). Every binary a row times is copied alike."""
    copy = os.path.join(root, "installed", name)
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copyfile(binary, copy)
    os.chmod(copy, 0o755)
    return copy


def build(root, name, source, compiler, flags=("-static",)):
    path = os.path.join(root, name + ".c")
    with open(path, "w") as f:
        f.write(source)
    binary = os.path.join(root, name)
    subprocess.run([compiler, "-O2", *flags, "-o", binary, path], check=True)
    return installed(root, name, binary)


class Command:
    """One command of a row: how it is started, and whether it changes the listing (then
    the entries are put back before each run, and every other command's run does the same,
    so that every run starts alike)."""

    def __init__(self, argv, env=None, expect=0):
        self.argv, self.env, self.expect = argv, env, expect


def time_row(commands, rounds, cwd, listing=None, seed=0, samples=None):
    """Medians (seconds) of each command over paired rounds in shuffled order; samples, when
    given, gets every command's times, round by round."""
    times = {name: [] for name in commands}
    order = list(commands)
    rng = random.Random(seed)
    for _ in range(rounds):
        rng.shuffle(order)  # no command always runs right after another
        for name in order:
            if listing:
                # Every command starts alike: old entries, nothing dirty left to write back.
                reset_entries(listing)
                os.sync()
            c = commands[name]
            seconds, code = spawn_timed(c.argv, c.env, cwd)
            if code != c.expect:
                sys.exit("%s ended with exit code %d in %s" % (" ".join(c.argv), code, cwd))
            times[name].append(seconds)
    if listing:
        reset_entries(listing)
    if samples is not None:
        samples.update(times)
    return {name: statistics.median(t) for name, t in times.items()}


def paired_ratio(samples, name, floor):
    """The median of the ratios of the two commands' times within each round."""
    return statistics.median(a / b for a, b in zip(samples[name], samples[floor]))


def file_system(path):
    """The type of the file system that holds path, as mounted (ext4, tmpfs)."""
    done = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True,
                          text=True)
    lines = done.stdout.split()
    return lines[-1] if lines else "unknown"  # the mount on top, where one hides another


def size_text(size):
    for unit, name in ((GIB, "GiB"), (MIB, "MiB"), (KIB, "KiB")):
        if size >= unit and size % unit == 0:
            return "%d %s" % (size // unit, name)
    return str(size)


def ms(seconds):
    value = 1e3 * seconds
    return "%.3f" % value if value < 10 else "%.1f" % value


class Bench:
    def __init__(self, args):
        self.rounds = int(os.environ.get("KELMAR_BENCH_ROUNDS", "15"))
        self.small_rounds = int(os.environ.get("KELMAR_BENCH_SMALL_ROUNDS", "301"))
        self.fixed_rounds = int(os.environ.get("KELMAR_BENCH_FIXED_ROUNDS", "41"))
        self.root = os.path.abspath(os.environ.get("KELMAR_BENCH_DIR") or
                                    tempfile.mkdtemp(prefix="kelmar-bench-", dir="/var/tmp"))
        os.makedirs(self.root, exist_ok=True)
        self.kelmar = installed(self.root, "kelmar", args.kelmar)
        global TIMER
        TIMER = build(self.root, "spawn-timer", SPAWN_TIMER, "cc", ())
        self.tools = {
            "read": build(self.root, "read-floor", READ_FLOOR, "cc"),
            "durable": build(self.root, "durable-floor", DURABLE_FLOOR, "cc"),
            # Linked as kelmar is, loading the same libc: what a durable rewrite costs any
            # dynamically linked program.
            "durable dynamic": build(self.root, "durable-floor-dynamic", DURABLE_FLOOR, "cc",
                                     ("-pie", "-fPIE", "-Wl,-z,relro,-z,now")),
            "readdir": build(self.root, "readdir-floor", READDIR_FLOOR, "cc"),
            "lines": build(self.root, "write-lines", LINE_WRITER, "cc"),
            "grep": shutil.which("grep"),
        }
        self.args = args
        self.summary = []  # (work, listing, kelmar, floor name, floor, ratio, target, rss)
        self.figures = []  # every median, for docs/performance.md
        self.chart = []

    def area(self, name, weekly=WEEKLY_FILES, root=None):
        area = os.path.join(root or self.root, name)
        shutil.rmtree(area, ignore_errors=True)
        os.makedirs(area)
        for weekly_name in weekly:
            open(os.path.join(area, weekly_name), "w").close()
        return area

    def add(self, work, listing, kelmar, floor_name, floor, target, rss, ratio=None):
        """ratio: the median of paired ratios where the row has one, else the medians'."""
        ratio = ratio if ratio is not None else kelmar / floor
        self.summary.append((work, listing, kelmar, floor_name, floor, ratio, target, rss))
        print("%-34s %-28s kelmar %9s  %-16s %9s  %5.2f (target %.2f)%s" % (
            work, listing, ms(kelmar), floor_name, ms(floor), ratio, target,
            "  peak %d KiB" % rss if rss else ""), flush=True)

    def tmpfs_root(self):
        """A fresh directory on tmpfs for the listings of the tmpfs rows, or None."""
        base = os.environ.get("KELMAR_BENCH_TMPFS", "/dev/shm")
        if not os.path.isdir(base) or file_system(base) != "tmpfs":
            print("no tmpfs at %s: the tmpfs rows are left out" % base)
            return None
        return tempfile.mkdtemp(prefix="kelmar-bench-", dir=base)

    def durable(self, where=("disk", "tmpfs"), fixed=False):
        """Small listings, rewritten and synced: start-up and durability, on the disk and on
        tmpfs, against the durable floor linked both ways. fixed: kelmar and the two durable
        floors alone, the fixed-cost comparison."""
        roots = []
        if "disk" in where:
            roots.append(self.root)
        if "tmpfs" in where:
            tmpfs = self.tmpfs_root()
            if tmpfs:
                roots.append(tmpfs)
        rounds = self.fixed_rounds if fixed else self.small_rounds
        for root in roots:
            fs = file_system(root)
            for size in (50 * KIB, MIB):
                area = self.area("durable", root=root)
                listing = os.path.join(area, "FILES.BBS")
                make_listing(listing, "mixed", size, line_writer=self.tools["lines"])
                os.sync()
                commands = {"kelmar": Command([self.kelmar]),
                            "dynamic durable floor": Command([self.tools["durable dynamic"],
                                                              "FILES.BBS"]),
                            "static durable floor": Command([self.tools["durable"],
                                                             "FILES.BBS"])}
                compared = {"compared build %d" % n: other
                            for n, other in enumerate(self.args.compare if fixed else [], 1)}
                for name, other in compared.items():
                    commands[name] = Command([installed(self.root, name.replace(" ", "-"), other)])
                if not fixed:
                    commands.update({
                        "read floor": Command([self.tools["read"], "FILES.BBS"]),
                        "grep -c -F": Command([self.tools["grep"], "-c", "-F", "NODEDIFF.A",
                                               "FILES.BBS"]),
                        "/bin/true": Command(["/bin/true"])})
                samples = {}
                m = time_row(commands, rounds, area, listing, size, samples)
                rss = peak_kib([self.kelmar], None)
                reset_entries(listing)
                name = "mixed, line by line, %s, %s" % (size_text(size), fs)
                self.figures.append(("durable rewrite", name, rounds, m, rss))
                for floor in ("dynamic durable floor", "static durable floor"):
                    self.add("durable rewrite", "mixed, %s, %s" % (size_text(size), fs),
                             m["kelmar"], floor, m[floor],
                             TARGETS["fixed" if floor.startswith("dynamic") else "durable"],
                             rss if floor.startswith("dynamic") else None,
                             paired_ratio(samples, "kelmar", floor))
                for name, other in compared.items():
                    print("  %s (%s): %s, %.3f of the dynamic floor" % (
                        name, other, ms(m[name]), paired_ratio(samples, name, "dynamic durable floor")))
                if fixed:
                    print("  paired ratios, kelmar/dynamic floor: quartiles %s" % " ".join(
                        "%.3f" % q for q in statistics.quantiles(
                            [a / b for a, b in zip(samples["kelmar"],
                                                   samples["dynamic durable floor"])], n=4)))
            if root != self.root:
                shutil.rmtree(root)

    def scan(self):
        """1 GiB listings of each mix, written both ways: the scan, on both vector widths."""
        narrow_env = dict(os.environ, GLIBC_TUNABLES="glibc.cpu.hwcaps=-AVX2")
        for mix in MIXES:
            for how in ("lines", "whole"):
                area = self.area("scan")
                listing = os.path.join(area, "FILES.BBS")
                make_listing(listing, mix, GIB,
                             line_writer=self.tools["lines"] if how == "lines" else None)
                os.sync()
                commands = {"kelmar": Command([self.kelmar]),
                            "kelmar 16-byte": Command([self.kelmar], narrow_env),
                            "read floor": Command([self.tools["read"], "FILES.BBS"]),
                            "durable floor": Command([self.tools["durable"], "FILES.BBS"]),
                            "grep -c -F": Command([self.tools["grep"], "-c", "-F",
                                                   "NODEDIFF.A", "FILES.BBS"])}
                time_row({"kelmar": commands["kelmar"]}, 1, area, listing)  # warm
                m = time_row(commands, self.rounds, area, listing, hash((mix, how)) & 0xffff)
                rss = max(peak_kib([self.kelmar]), peak_kib([self.kelmar], narrow_env))
                written = "line by line" if how == "lines" else "whole"
                name = "%s, %s, 1 GiB" % (mix, written)
                self.figures.append(("scan", name, self.rounds, m, rss))
                self.add("scan", name, m["kelmar"], "read floor", m["read floor"],
                         TARGETS["scan"], rss)
                self.add("scan, 16-byte vectors", name, m["kelmar 16-byte"], "32-byte kelmar",
                         m["kelmar"], TARGETS["narrow"], None)
                self.chart.append(("%s/%s" % (mix, "lines" if how == "lines" else "whole"), m))
                shutil.rmtree(area)
        # One word as long as the listing: the memory a run needs stays bounded.
        area = self.area("word")
        make_single_word(os.path.join(area, "FILES.BBS"), GIB)
        rss = peak_kib([self.kelmar])
        print("one single word of 1 GiB: peak %d KiB" % rss)
        self.single_word_rss = rss
        shutil.rmtree(area)

    def cross(self):
        """The Windows build under Wine and the arm64 build under qemu-user, each against
        the read floor built for its own system and run the same way, per byte."""
        builds = []
        if self.args.windows:
            prefix = os.path.join(os.path.dirname(os.path.abspath(self.args.windows)),
                                  "wine-prefix")
            runner = [os.path.join(ROOT, "tests/support/run-wine")]
            env = dict(os.environ, KELMAR_WINEPREFIX=prefix, WINEPREFIX=prefix,
                       WINEDEBUG="-all")
            floor = build(self.root, "read-floor.exe", WINDOWS_READ_FLOOR,
                          "x86_64-w64-mingw32-gcc")
            # Wine's server is kept running through the row, as it is for a BBS's runs.
            subprocess.run(runner + ["cmd", "/c", "exit"], env=env, capture_output=True)
            server = subprocess.Popen(["wineserver", "-p", "-f"], env=env)
            builds.append(("Windows (Wine)", runner + [installed(self.root, "kelmar.exe",
                                                                 self.args.windows)],
                           runner + [floor], env, server))
        if self.args.arm64:
            floor = build(self.root, "read-floor-arm64", READ_FLOOR, "aarch64-linux-gnu-gcc")
            qemu = shutil.which("qemu-aarch64")
            builds.append(("arm64 (qemu-user)", [qemu, installed(self.root, "kelmar-arm64",
                                                                 self.args.arm64)],
                           [qemu, floor], None, None))
        for name, kelmar, floor, env, server in builds:
            medians = {}
            for size in (MIB, 256 * MIB):
                area = self.area("cross")
                listing = os.path.join(area, "FILES.BBS")
                make_listing(listing, "mixed", size, line_writer=self.tools["lines"])
                os.sync()
                commands = {"kelmar": Command(kelmar, env),
                            "read floor": Command(floor + ["FILES.BBS"], env)}
                time_row(commands, 1, area, listing)  # warm
                medians[size] = time_row(commands, self.rounds, area, listing, size)
                self.figures.append((name, "mixed, line by line, " + size_text(size),
                                     self.rounds, medians[size], None))
                shutil.rmtree(area)
            if server:
                server.terminate()
                server.wait()
            span = 255 * MIB
            per = {c: (medians[256 * MIB][c] - medians[MIB][c]) / span * GIB for c in
                   ("kelmar", "read floor")}
            self.add("scan per GiB, " + name, "mixed, line by line", per["kelmar"],
                     "same build's floor", per["read floor"], TARGETS["cross"], None)

    def directory(self):
        """An area of 200,000 files: the weekly files in lower case, which are found only by
        listing the directory, and as written, which are looked at by their names."""
        for case, weekly in (("lower-case names", [w.lower() for w in WEEKLY_FILES]),
                             ("names as written", WEEKLY_FILES)):
            area = self.area("directory", weekly)
            for n in range(200000):
                open(os.path.join(area, "file%06d.zip" % n), "w").close()
            listing = os.path.join(area, "FILES.BBS")
            make_listing(listing, "mixed", 50 * KIB)
            os.sync()
            commands = {"kelmar": Command([self.kelmar]),
                        "readdir floor": Command([self.tools["readdir"], "."]),
                        "durable floor": Command([self.tools["durable"], "FILES.BBS"])}
            m = time_row(commands, self.rounds, area, listing, 200000)
            rss = peak_kib([self.kelmar])
            reset_entries(listing)
            self.figures.append(("200,000-file area", case, self.rounds, m, rss))
            floor = m["readdir floor"] + m["durable floor"]
            m["readdir + durable floor"] = floor
            self.add("200,000-file area", case, m["kelmar"], "readdir floor",
                     m["readdir floor"], TARGETS["directory"], rss)
            shutil.rmtree(area)

    def tables(self):
        summary = ["| work | listing | kelmar | floor | floor's time | kelmar/floor | target | "
                   "peak RSS |", "|---|---|---|---|---|---|---|---|"]
        for work, listing, kelmar, floor_name, floor, ratio, target, rss in self.summary:
            summary.append("| %s | %s | %s | %s | %s | **%.2f** | %s %.2f | %s |" % (
                work, listing, ms(kelmar), floor_name, ms(floor), ratio,
                "≤" if ratio <= target else "✗ >", target, "%d KiB" % rss if rss else ""))
        figures = ["| row | listing | rounds | medians (ms) | kelmar peak RSS |",
                   "|---|---|---|---|---|"]
        for work, listing, rounds, m, rss in self.figures:
            figures.append("| %s | %s | %d | %s | %s |" % (
                work, listing, rounds, ", ".join("%s %s" % (k, ms(v)) for k, v in m.items()),
                "%d KiB" % rss if rss else ""))
        return "\n".join(summary), "\n".join(figures)

    def draw(self, chart_path):
        """Bars per 1 GiB listing: kelmar on both widths, grep and the read floor."""
        if not self.chart or not shutil.which("gnuplot"):
            print("no chart drawn (gnuplot missing or no 1 GiB rows)")
            return
        data_path = os.path.join(self.root, "benchmark.dat")
        with open(data_path, "w") as f:
            f.write("# listing kelmar kelmar-16 grep read-floor (seconds, 1 GiB, medians)\n")
            for name, m in self.chart:
                f.write("%s %.4f %.4f %.4f %.4f\n" % (name, m["kelmar"], m["kelmar 16-byte"],
                                                      m["grep -c -F"], m["read floor"]))
        script = """
set terminal svg size 760,380 font "sans,12" background "white"
set output '%s'
set title "1 GiB listings (content/written), entries at the end: median seconds"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:*]
set ylabel "seconds (lower is better)"
set key top left
set grid ytics
plot '%s' using 2:xtic(1) title "kelmar (AVX2)" lc rgb "#1f77b4", \\
     '' using 3 title "kelmar (16-byte)" lc rgb "#aec7e8", \\
     '' using 4 title "grep -c -F" lc rgb "#d62728", \\
     '' using 5 title "read() floor" lc rgb "#7f7f7f"
""" % (chart_path, data_path)
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        # gnuplot indents with tabs and leaves blanks at line ends; the tree keeps neither.
        with open(chart_path) as f:
            lines = [line.replace("\t", "  ").rstrip() for line in f]
        with open(chart_path, "w") as f:
            f.write("\n".join(lines) + "\n")
        print("chart:", chart_path)


def replace_between(path, name, text):
    """Puts text between the lines <!-- NAME begin --> and <!-- NAME end --> of the file."""
    with open(path) as f:
        content = f.read()
    pattern = re.compile(r"(<!-- %s begin -->\n).*?(<!-- %s end -->)" % (name, name), re.S)
    if not pattern.search(content):
        print("%s has no %s markers; left alone" % (path, name))
        return
    content = pattern.sub(lambda m: m.group(1) + text + "\n" + m.group(2), content)
    with open(path, "w") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kelmar")
    parser.add_argument("--windows")
    parser.add_argument("--arm64")
    parser.add_argument("--compare", action="append", default=[], metavar="KELMAR",
                        help="with KELMAR_BENCH_PARTS=fixed: another build, timed in the "
                        "same rounds (may be given more than once)")
    parser.add_argument("--docs", help="the tree whose README.md, docs/performance.md and "
                        "docs/benchmark.svg get the new table and chart")
    args = parser.parse_args()
    parts = os.environ.get("KELMAR_BENCH_PARTS", "durable scan cross directory").split()
    bench = Bench(args)
    started = time.time()
    if "fixed" in parts:
        bench.durable(where=("tmpfs",), fixed=True)
        print("\nmedians of %d paired rounds (ms):" % bench.fixed_rounds)
        for row in bench.figures:
            print(row[1], ", ".join("%s %s" % (k, ms(v)) for k, v in row[3].items()))
        if not os.environ.get("KELMAR_BENCH_DIR"):
            shutil.rmtree(bench.root)
        return
    for part in ("durable", "scan", "cross", "directory"):
        if part in parts:
            getattr(bench, part)()
    summary, figures = bench.tables()
    machine = subprocess.run(["sh", "-c", "lscpu | sed -n 's/^Model name: *//p'"],
                             capture_output=True, text=True).stdout.strip()
    # The day in words: the only ISO dates README may hold are its log lines' examples,
    # which its tests run on the dates they give.
    day = datetime.date.today().strftime("%d %B %Y").lstrip("0")
    note = ("Measured with `bench/run` on %s (%d cores, Linux %s), %s: medians of %d paired "
            "rounds at 1 GiB and for the other builds, %d at 50 KiB and 1 MiB; %d minutes." % (
                machine, os.cpu_count(), os.uname().release, day,
                bench.rounds, bench.small_rounds, round((time.time() - started) / 60)))
    if hasattr(bench, "single_word_rss"):
        note += " One word as long as a 1 GiB listing: peak %d KiB." % bench.single_word_rss
    print()
    print(note)
    print()
    print(summary)
    print()
    print(figures)
    if args.docs:
        replace_between(os.path.join(args.docs, "README.md"), "benchmark",
                        note + "\n\n" + summary)
        replace_between(os.path.join(args.docs, "docs/performance.md"), "benchmark",
                        note + "\n\n" + summary + "\n\nEvery median of the run:\n\n" + figures)
        if "scan" in parts:
            bench.draw(os.path.join(args.docs, "docs/benchmark.svg"))
    if not os.environ.get("KELMAR_BENCH_DIR"):
        shutil.rmtree(bench.root)


if __name__ == "__main__":
    main()
