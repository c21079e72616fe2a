"""The benchmark behind bench/run. In the same run and on the same warm files it times
kelmar against grep -c -F, cat, two floors it builds itself and, for start-up, /bin/true:
a plain read() loop (the floor: what reading the file costs at all) and a loop that maps
the file read-only in 4 MiB windows and touches one byte of every 64-byte line (the mmap
floor: what a reader without the copy into a buffer would pay in page faults alone). It
prints medians and ratios, writes them to a data file and draws them with gnuplot."""

import datetime
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time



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

THROUGHPUT_SIZES = ["64M", "1G"]
STARTUP_SIZES = ["50K", "1M"]

FLOOR_SOURCE = r"""
#include <fcntl.h>
#include <unistd.h>
/* Reads the file in 1 MiB chunks into a page-aligned buffer and does nothing else. */
static char buffer[1 << 20] __attribute__((aligned(4096)));
int main(int argc, char** argv) {
  int fd = open(argv[argc - 1], O_RDONLY);
  if (fd < 0) return 2;
  long n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {}
  return n < 0;
}
"""

MMAP_FLOOR_SOURCE = r"""
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
/* Maps the file read-only 4 MiB at a time and loads one byte of every 64-byte cache line,
   so that each page is faulted in and read; each window is unmapped before the next is
   mapped, so the resident set stays at one window whatever the file's size. The sum goes
   to a volatile, so the compiler cannot drop the loads. */
enum { WINDOW = 4 << 20, LINE = 64 };
static volatile unsigned long sink;
int main(int argc, char** argv) {
  int fd = open(argv[argc - 1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 2;
  unsigned long sum = 0;
  for (off_t at = 0; at < st.st_size; at += WINDOW) {
    size_t length = st.st_size - at < WINDOW ? (size_t)(st.st_size - at) : WINDOW;
    const unsigned char* window = mmap(NULL, length, PROT_READ, MAP_PRIVATE, fd, at);
    if (window == MAP_FAILED) return 2;
    for (size_t i = 0; i < length; i += LINE) sum += window[i];
    munmap((void*)window, length);
  }
  sink = sum;
  return 0;
}
"""


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1].upper()] if text[-1].upper() in units else int(text)


def filler_block(mix, size=1 << 20):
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


def make_listing(path, mix, size):
    block = filler_block(mix)
    with open(path, "wb") as out:
        left = size - len(ENTRIES) - 2
        while left > 0:
            piece = block[:left]
            out.write(piece)
            left -= len(piece)
        out.write(b"\r\n" + ENTRIES)  # the filler may end inside a line


def make_single_word(path, size):
    chunk = b"x" * (1 << 20)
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


def spawn_timed(argv):
    """Seconds from spawning the command to reaping it, and its exit code; the output goes
    to /dev/null. posix_spawn keeps the benchmark's own cost per run small and constant."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status)


def peak_kib(argv):
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1]), done.returncode


def build_floor(root, name, text):
    source = os.path.join(root, name + ".c")
    binary = os.path.join(root, name)
    with open(source, "w") as f:
        f.write(text)
    subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


def bench(tools, mix, size, runs, root, startup):
    area = os.path.join(root, "area")
    shutil.rmtree(area, ignore_errors=True)
    os.makedirs(area)
    for name in WEEKLY_FILES:
        open(os.path.join(area, name), "w").close()
    listing = os.path.join(area, "FILES.BBS")
    make_listing(listing, mix, size)
    os.chdir(area)
    os.sync()
    subprocess.run(["cat", listing], stdout=subprocess.DEVNULL)  # warm it

    commands = {
        "kelmar": [tools["kelmar"]],
        "grep": [tools["grep"], "-c", "-F", "NODEDIFF.A", "FILES.BBS"],
        "cat": [tools["cat"], "FILES.BBS"],
        "floor": [tools["floor"], "FILES.BBS"],
        "mmap": [tools["mmap"], "FILES.BBS"],
    }
    if startup:
        commands["true"] = ["/bin/true"]
    times = {name: [] for name in commands}
    order = list(commands)
    rng = random.Random(size)
    for _ in range(runs):
        rng.shuffle(order)  # no command always runs right after another
        for name in order:
            # Every command starts alike: old entries, nothing dirty left to write back.
            reset_entries(listing)
            os.sync()
            seconds, code = spawn_timed(commands[name])
            if name == "kelmar" and code != 0:
                sys.exit("kelmar ended with exit code %d" % code)
            times[name].append(seconds)
    rss, _ = peak_kib([tools["kelmar"]])
    reset_entries(listing)
    os.chdir(root)
    shutil.rmtree(area)
    return {name: statistics.median(t) for name, t in times.items()}, rss


def draw(data_path, chart_path, rows):
    """Bars per content mix at 1 GiB: kelmar, grep, the read floor and the mmap floor."""
    if not shutil.which("gnuplot"):
        print("gnuplot is missing; no chart drawn")
        return
    big = [r for r in rows if r[1] == "1G"]
    with open(data_path, "w") as f:
        f.write("# content kelmar grep floor mmap-floor (seconds, 1 GiB, medians)\n")
        for mix, _, m, _ in big:
            f.write("%s %.4f %.4f %.4f %.4f\n" % (mix, m["kelmar"], m["grep"], m["floor"],
                                                  m["mmap"]))
    script = """
set terminal svg size 640,360 font "sans,12" background "white"
set output '%s'
set title "1 GiB listing, entries at the end: median seconds (lower is better)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:*]
set ylabel "seconds"
set key top left
set grid ytics
plot '%s' using 2:xtic(1) title "kelmar" lc rgb "#1f77b4", \\
     '' using 3 title "grep -c -F" lc rgb "#d62728", \\
     '' using 4 title "read() floor" lc rgb "#7f7f7f", \\
     '' using 5 title "mmap floor" lc rgb "#bcbd22"
""" % (chart_path, data_path)
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    # gnuplot indents with tabs and leaves blanks at line ends; the tree keeps neither.
    with open(chart_path) as f:
        lines = [line.replace("\t", "  ").rstrip() for line in f]
    with open(chart_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("chart:", chart_path)


def main():
    kelmar = os.path.abspath(sys.argv[1])
    chart = os.path.abspath(sys.argv[2])
    runs = int(os.environ.get("KELMAR_BENCH_RUNS", "5"))
    rounds = int(os.environ.get("KELMAR_BENCH_ROUNDS", "301"))
    root = os.path.abspath(os.environ.get("KELMAR_BENCH_DIR") or
                           tempfile.mkdtemp(prefix="kelmar-bench-"))
    os.makedirs(root, exist_ok=True)
    tools = {"kelmar": kelmar, "grep": shutil.which("grep"), "cat": shutil.which("cat"),
             "floor": build_floor(root, "read-floor", FLOOR_SOURCE),
             "mmap": build_floor(root, "mmap-floor", MMAP_FLOOR_SOURCE)}

    print("medians in ms: %d runs at 64 MiB and 1 GiB, %d rounds for start-up; "
          "kelmar rewrites both entries, the last words" % (runs, rounds))
    header = "%-6s %5s %9s %9s %9s %9s %10s %7s %11s %12s %11s %10s" % (
        "mix", "size", "kelmar", "grep -cF", "cat", "floor", "mmap floor", "true",
        "kelmar/grep", "kelmar/floor", "kelmar/mmap", "peak KiB")
    print(header)
    rows = []
    plan = [("mixed", s, True) for s in STARTUP_SIZES]
    plan += [(mix, s, False) for mix in MIXES for s in THROUGHPUT_SIZES]
    for mix, text, startup in plan:
        m, rss = bench(tools, mix, parse_size(text), rounds if startup else runs, root, startup)
        rows.append((mix, text, m, rss))
        print("%-6s %5s %9.3f %9.3f %9.3f %9.3f %10.3f %7s %11.2f %12.2f %11.2f %10d" % (
            mix, text, 1e3 * m["kelmar"], 1e3 * m["grep"], 1e3 * m["cat"], 1e3 * m["floor"],
            1e3 * m["mmap"], "%.3f" % (1e3 * m["true"]) if "true" in m else "-",
            m["kelmar"] / m["grep"], m["kelmar"] / m["floor"], m["kelmar"] / m["mmap"], rss),
            flush=True)
    for mix in MIXES:
        small = next(r[2]["kelmar"] for r in rows if r[0] == mix and r[1] == "64M")
        big = next(r[2]["kelmar"] for r in rows if r[0] == mix and r[1] == "1G")
        print("%s: kelmar at 1 GiB takes %.1f times its time at 64 MiB (16 if linear)" %
              (mix, big / small))

    word_dir = os.path.join(root, "word")
    os.makedirs(word_dir, exist_ok=True)
    for name in WEEKLY_FILES:
        open(os.path.join(word_dir, name), "w").close()
    make_single_word(os.path.join(word_dir, "FILES.BBS"), 1 << 30)
    os.chdir(word_dir)
    rss, code = peak_kib([kelmar])
    os.chdir(root)
    print("one single word of 1 GiB: kelmar exit code %d, peak %d KiB" % (code, rss))
    shutil.rmtree(word_dir)

    draw(os.path.join(os.path.dirname(chart), "benchmark.dat"), chart, rows)


if __name__ == "__main__":
    main()
