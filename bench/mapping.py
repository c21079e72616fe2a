"""Does scanning the listing through a mapping pay? Times the program's mapped scan against its
own read path on the same warm listing, paired and interleaved.

The read path is forced without changing the program: a preloaded library refuses every
read-only mapping of a file (ENODEV), so the host's Map gives nothing and the scan reads the
file instead. The mapped runs preload a library built from the same source without that
refusal, so both load the same number of libraries. The clock is frozen by libfaketime, as in
the end-to-end tests, and every run is a dry run, so nothing is ever written and each run
sees the same listing.

The page cache keeps a file in folios the size of the writes that made it: a listing a BBS
appends to a line at a time sits in 4 KiB folios, one written whole in large ones. Each size
is measured both ways: written one line per write(), and written in 1 MiB writes.

    python3 bench/mapping.py build/release/kelmar          (KELMAR_BENCH_CPU=7 to pin)
Prints a table of medians (ms) and of the ratio mapped/read, and a Markdown copy of it."""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the listing generator and the timer)

# Friday 17 May 2024, day 138 of its year: the weekly files end in A38.
FROZEN = "@2024-05-17 12:00:00"
WEEKLY_FILES = ["NODEDIFF.A38", "NODELIST.A38"]
ENTRIES = b"NODEDIFF.A00  Weekly nodediff\r\nNODELIST.A00  Weekly nodelist\r\n"
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

SHIM_SOURCE = r"""
#define _GNU_SOURCE
#include <errno.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef REFUSE_MAPPING
/* A read-only mapping of a file is refused as a file system without mmap refuses it;
   anonymous memory and writable shared memory (libfaketime's) are made as asked. */
void* mmap(void* at, size_t size, int prot, int flags, int fd, off_t offset) {
  if (fd >= 0 && !(flags & MAP_ANONYMOUS) && prot == PROT_READ) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return (void*)syscall(SYS_mmap, at, size, prot, flags, fd, offset);
}
void* mmap64(void*, size_t, int, int, int, off_t) __attribute__((alias("mmap")));
#else
int kelmar_bench_shim;
#endif
"""

# Copies a file writing one line per write(), as a BBS appending an upload's line does.
LINE_WRITER_SOURCE = r"""
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char** argv) {
  int in = open(argv[1], O_RDONLY), out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 2;
  static char buffer[1 << 20];
  size_t kept = 0;
  for (;;) {
    ssize_t got = read(in, buffer + kept, sizeof buffer - kept);
    if (got < 0) return 2;
    size_t have = kept + (size_t)got, at = 0;
    for (;;) {
      char* nl = memchr(buffer + at, '\n', have - at);
      if (!nl) break;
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

SIZES = [("1M", 1 << 20), ("16M", 16 << 20), ("1G", 1 << 30)]
ROUNDS = {"1M": 301, "16M": 101, "1G": 31}


def build(root, name, source, flags):
    path = os.path.join(root, name + ".c")
    with open(path, "w") as f:
        f.write(source)
    binary = os.path.join(root, name)
    subprocess.run(["cc", "-O2", *flags, "-o", binary, path], check=True)
    return binary


def make_area(root, name, size, writer):
    area = os.path.join(root, name)
    os.makedirs(area, exist_ok=True)
    for weekly in WEEKLY_FILES:
        open(os.path.join(area, weekly), "w").close()
    whole = os.path.join(area, "FILES.BBS")
    block = bench.filler_block("mixed")
    with open(whole, "wb") as out:  # 1 MiB writes
        left = size - len(ENTRIES) - 2
        while left > 0:
            piece = block[:left]
            out.write(piece)
            left -= len(piece)
        out.write(b"\r\n" + ENTRIES)
    if writer:
        lines = whole + ".lines"
        subprocess.run([writer, whole, lines], check=True)
        os.replace(lines, whole)
    return area


def resident(path):
    """The share of the file's pages in the page cache, as fincore counts them."""
    out = subprocess.run(["fincore", "-nb", "-o", "RES,SIZE", path], capture_output=True,
                         text=True).stdout.split()
    return int(out[0]) / max(1, int(out[1])) if len(out) == 2 else float("nan")


def main():
    kelmar = os.path.abspath(sys.argv[1])
    root = os.path.abspath(os.environ.get("KELMAR_BENCH_DIR") or
                           tempfile.mkdtemp(prefix="kelmar-mapping-", dir="/var/tmp"))
    os.makedirs(root, exist_ok=True)
    scale = float(os.environ.get("KELMAR_BENCH_SCALE", "1"))  # fewer rounds for a trial
    refuse = build(root, "refuse.so", SHIM_SOURCE, ["-shared", "-fPIC", "-DREFUSE_MAPPING"])
    keep = build(root, "keep.so", SHIM_SOURCE, ["-shared", "-fPIC"])
    writer = build(root, "write-lines", LINE_WRITER_SOURCE, [])
    env = dict(os.environ, FAKETIME=FROZEN, LC_ALL="C", TZ="UTC")
    env.pop("FAKETIME_NO_CACHE", None)
    variants = {"mapped": keep, "read": refuse}

    cases = []
    for label, size in SIZES:
        for how, line_writer in (("lines", writer), ("whole", None)):
            area = make_area(root, "%s-%s" % (label, how), size, line_writer)
            cases.append((label, how, area, max(5, int(ROUNDS[label] * scale))))
    os.sync()

    def run(area, variant):
        envs = dict(env, LD_PRELOAD=variants[variant] + " " + FAKETIME)
        os.chdir(area)
        actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
        argv = [kelmar, "--dry-run"]
        start = time.perf_counter()
        pid = os.posix_spawn(kelmar, argv, envs, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("kelmar ended with %d in %s (%s)" % (os.waitstatus_to_exitcode(status),
                                                          area, variant))
        return seconds

    times = {(c[0], c[1]): {"mapped": [], "read": []} for c in cases}
    for area in {c[2] for c in cases}:
        for variant in variants:
            run(area, variant)  # warm
    before = {c[2]: resident(os.path.join(c[2], "FILES.BBS")) for c in cases}
    rng = random.Random(28)
    for round_ in range(max(c[3] for c in cases)):
        todo = [c for c in cases if c[3] > round_]
        rng.shuffle(todo)
        for label, how, area, _ in todo:
            order = list(variants)
            rng.shuffle(order)
            for variant in order:
                times[(label, how)][variant].append(run(area, variant))
    after = {c[2]: resident(os.path.join(c[2], "FILES.BBS")) for c in cases}

    print("| size | written | rounds | mapped (ms) | read (ms) | mapped/read | "
          "median of paired ratios | in cache before/after |")
    print("|---|---|---|---|---|---|---|---|")
    for label, how, area, rounds in cases:
        t = times[(label, how)]
        m, r = statistics.median(t["mapped"]), statistics.median(t["read"])
        paired = statistics.median(a / b for a, b in zip(t["mapped"], t["read"]))
        print("| %s | %s | %d | %.3f | %.3f | %.3f | %.3f | %.0f%%/%.0f%% |" % (
            label.replace("M", " MiB").replace("G", " GiB"),
            "line by line" if how == "lines" else "whole (1 MiB writes)", rounds, 1e3 * m,
            1e3 * r, m / r, paired, 100 * before[area], 100 * after[area]), flush=True)
    if not os.environ.get("KELMAR_BENCH_DIR"):
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
