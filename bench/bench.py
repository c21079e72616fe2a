"""The benchmark behind bench/run: medians of several runs, in the same run and on the
same warm file, of kelmar and of the ordinary tools an operator would use instead."""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# "xx" never equals a day suffix, so the entries are always out of date and every kelmar
# run rewrites both.
ENTRIES = b"NODEDIFF.Axx  Weekly nodediff\r\nNODELIST.Axx  Weekly nodelist\r\n"


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1].upper()] if text[-1].upper() in units else int(text)


def filler_block():
    rng = random.Random(20240514)
    words = ("the of and for weekly update archive files point net zone echo mail BBS "
             "utility DOS OS/2 Windows version release program fix new old text docs "
             "readme install setup source nodelist mailer tosser fidonet").split()
    lines, size, n = [], 0, 0
    while size < (1 << 20):
        desc = " ".join(rng.choice(words) for _ in range(rng.randint(3, 10)))
        line = ("FILE%04d.ZIP  %s\r\n" % (n % 10000, desc)).encode()
        lines.append(line)
        size += len(line)
        n += 1
    return b"".join(lines)


def make_listing(path, size):
    block = filler_block()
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
    """Puts "xx" back into both entries, touching only those four bytes."""
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        for line_start in (size - len(ENTRIES), size - len(ENTRIES) // 2):
            f.seek(line_start + 10)
            f.write(b"xx")


def timed(argv, cwd, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, done.returncode


def peak_kib(argv, cwd):
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1]), done.returncode


def bench(kelmar, size, runs, root):
    area = os.path.join(root, "area")
    shutil.rmtree(area, ignore_errors=True)
    os.makedirs(area)
    for name in ("NODEDIFF.A01", "NODELIST.A01"):
        open(os.path.join(area, name), "w").close()
    listing = os.path.join(area, "FILES.BBS")
    make_listing(listing, size)
    subprocess.run(["sync"])
    subprocess.run(["cat", listing], stdout=subprocess.DEVNULL)  # warm it

    commands = {
        "kelmar": [kelmar],
        "grep -c -F": ["grep", "-c", "-F", "NODEDIFF.A", "FILES.BBS"],
        "sed -i": ["sed", "-i", "-e", r"s/NODEDIFF\.Axx/NODEDIFF.A99/",
                   "-e", r"s/NODELIST\.Axx/NODELIST.A99/", "FILES.BBS"],
        "cat": ["cat", "FILES.BBS"],
    }
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            # Every command starts alike: old entries, nothing left to write back.
            reset_entries(listing)
            subprocess.run(["sync"])
            seconds, code = timed(argv, area)
            if name == "kelmar" and code != 0:
                sys.exit("kelmar ended with exit code %d" % code)
            times[name].append(seconds)
    rss, code = peak_kib([kelmar], area)
    reset_entries(listing)
    medians = {name: statistics.median(t) for name, t in times.items()}
    shutil.rmtree(area)
    return medians, rss


def main():
    kelmar = sys.argv[1]
    sizes = sys.argv[2:] or ["1M", "64M", "1G"]
    runs = int(os.environ.get("KELMAR_BENCH_RUNS", "5"))
    root = os.environ.get("KELMAR_BENCH_DIR") or tempfile.mkdtemp(prefix="kelmar-bench-")
    os.makedirs(root, exist_ok=True)
    print("medians of %d runs, seconds; kelmar rewrites both entries, the last words" % runs)
    print("%-6s %9s %9s %9s %9s %12s %11s %12s" % ("size", "kelmar", "grep -cF", "sed -i",
                                                  "cat", "kelmar/grep", "kelmar/sed",
                                                  "kelmar peak"))
    for text in sizes:
        m, rss = bench(kelmar, parse_size(text), runs, root)
        print("%-6s %9.4f %9.4f %9.4f %9.4f %12.2f %11.4f %9d KiB" % (
            text, m["kelmar"], m["grep -c -F"], m["sed -i"], m["cat"],
            m["kelmar"] / m["grep -c -F"], m["kelmar"] / m["sed -i"], rss), flush=True)
    word_dir = os.path.join(root, "word")
    os.makedirs(word_dir, exist_ok=True)
    for name in ("NODEDIFF.A01", "NODELIST.A01"):
        open(os.path.join(word_dir, name), "w").close()
    make_single_word(os.path.join(word_dir, "FILES.BBS"), 1 << 30)
    rss, code = peak_kib([kelmar], word_dir)
    print("one single word of 1 GiB: kelmar exit code %d, peak %d KiB" % (code, rss))
    shutil.rmtree(word_dir)


if __name__ == "__main__":
    main()
