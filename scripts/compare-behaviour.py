#!/usr/bin/env python3
"""The old-against-new comparison of two builds of kelmar, run by scripts/compare-behaviour.

  scripts/compare-behaviour.py [--runs N] [--seed S] [--jobs J] [--show K] [--report FILE]
                               [--only I,J,...] [--keep] OLD [NEW]
  scripts/compare-behaviour.py --old-binary PATH --new-binary PATH [options]

OLD and NEW are git revisions. Each is checked out in a scratch worktree of its own,
build/compare/SHA, and built there with the release preset; both are kept, so a second
comparison of the same revision builds nothing. NEW left out is the working tree as it
stands, uncommitted edits included, built in its own build/release. --old-binary and
--new-binary take binaries already built instead (the self-test gives it wrappers).

A run is made from its number and the seed alone, so run 17 of seed 1 is the same run on any
machine and with any --runs (an absolute path in it holds the scratch folder, whose path
keeps its length under the default /tmp): a command line of 0 to 6 DOS arguments
(switches with / or -, good and bad, stems, directories that exist or not, relative,
absolute and drive-form) with long options anywhere in it, KELMAR unset, valid or not, a
locale, a frozen date (year ends, leap days, a day number under 10), standard output a
pipe, a pseudo-terminal or a full device, and a file area of a few directories: listings
with this week's, last week's, lower-case, missing and news entries, CR LF or LF, Ctrl-Z,
NUL bytes, long words, empty or large; missing, read-only, a directory, a symbolic link or
a FIFO; the week's files present, missing, in lower case or of another week; log files,
directories and links.

Each run is made twice under the same path, once for each binary, with TZ=UTC and the
clock frozen by libfaketime. What is compared: the exit code, standard output's and
standard error's bytes, and every file, directory and link under the run's folder
afterwards (its kind, mode, owner, bytes or target), so the listing, the log and anything
else written; the process id in a log line and the build's git revision in the banner are
masked. Prints the number of runs, the number that differ with what differed, the first
few differing runs with their command line and diffs, and the time taken. Exits 0 when no
run differs, 1 when one does, 2 when the runs could not be made or did not reach the
program (too few kinds of ending, no output, a clock that moved).
"""

import argparse
import datetime
import difflib
import fcntl
import multiprocessing
import os
import pty
import random
import re
import select
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
FAKETIME_CANDIDATES = [
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
    "/usr/lib64/faketime/libfaketime.so.1",
]
RUN_TIMEOUT = 20  # seconds; no generated run waits on anything


# ---------------------------------------------------------------------------------------
# Building the two binaries


class Binary:
    def __init__(self, label, path, tag):
        self.label = label  # what the user named: a revision, "working tree" or a path
        self.path = str(path)
        self.tag = tag  # the git revision the banner shows, masked in the output


def git(*args, cwd=TOP):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout.strip()


def build_tag(build_dir):
    header = Path(build_dir) / "generated" / "kelmar_build.h"
    if not header.exists():
        return None
    found = re.search(r'#define KELMAR_BUILD_TAG "([^"]*)"', header.read_text())
    return found.group(1) if found else None


def build_release(source, log):
    """The release preset's kelmar in SOURCE/build/release; its build log in LOG."""
    with open(log, "w") as out:
        for command in (["cmake", "--preset", "release"],
                        ["cmake", "--build", "--preset", "release", "--target", "kelmar"]):
            if subprocess.run(command, cwd=source, stdout=out, stderr=subprocess.STDOUT).returncode:
                sys.exit(f"compare-behaviour: {' '.join(command)} failed in {source}; see {log}")
    return Path(source) / "build" / "release" / "kelmar"


def build_revision(revision):
    try:
        sha = git("rev-parse", "--verify", f"{revision}^{{commit}}")
    except subprocess.CalledProcessError:
        sys.exit(f"compare-behaviour: {revision}: not a revision of this repository")
    scratch = TOP / "build" / "compare"
    scratch.mkdir(parents=True, exist_ok=True)
    tree = scratch / sha
    if tree.exists():
        try:
            at = git("rev-parse", "HEAD", cwd=tree)
        except subprocess.CalledProcessError:
            at = None
        if at != sha:
            sys.exit(f"compare-behaviour: {tree} is not a checkout of {sha}; remove it and run "
                     "git worktree prune")
    else:
        # --force: a checkout of this revision removed by hand is still registered.
        git("worktree", "add", "--force", "--detach", str(tree), sha)
    binary = build_release(tree, scratch / f"{sha}.log")
    return Binary(f"{revision} ({sha[:12]})", binary, build_tag(binary.parent))


def build_working_tree():
    binary = build_release(TOP, TOP / "build" / "compare" / "working-tree.log")
    return Binary("the working tree", binary, build_tag(binary.parent))


def given_binary(path):
    path = Path(path).resolve()
    if not os.access(path, os.X_OK):
        sys.exit(f"compare-behaviour: {path}: not an executable file")
    return Binary(str(path), path, build_tag(path.parent))


# ---------------------------------------------------------------------------------------
# Generating the runs. Everything here depends on the seed and the run's number only.

# Frozen moments: the tests' Tuesday 14 May 2024, leap days and their next days, the last day of leap
# and common years, Fridays and the days after a Friday of the year before, day numbers
# under 10 and under 100, a common and a leap century, past 2038, the README's Saturday.
DATES = [
    "2024-05-14 12:00:00", "2024-02-29 08:30:00", "2024-03-01 00:00:00",
    "2023-03-01 23:59:59", "2024-12-31 06:00:00", "2020-12-31 12:00:00",
    "2021-01-01 12:00:00", "2021-01-04 12:00:00", "2023-01-02 12:00:00",
    "2024-01-04 12:00:00", "2025-01-02 12:00:00", "2026-12-26 06:00:01",
    "2100-03-01 12:00:00", "2000-02-29 12:00:00", "2038-01-19 03:14:08",
    "1999-12-31 23:59:59", "2022-01-07 18:00:00", "2025-04-05 09:00:00",
    "2027-01-06 12:00:00", "2016-10-21 12:00:00",
]

ARCHIVE_SWITCHES = ["/A", "/D", "/J", "/L", "/P", "/Z", "/a", "/z", "/N", "/n"]
OTHER_SWITCHES = [
    "/O0", "/O1", "/O2", "/O3", "/O4", "/O5", "/O6", "/o2", "/F", "/f", "/Fsnews", "/FSNEWS",
    "/Fab", "/Fabcdefg",
]
BAD_SWITCHES = [
    "/O7", "/O", "/OX", "/O10", "/Fx", "/Fabcdefgh", "/F1abc", "/Fa.b", "/H", "/h", "/?",
    "/Q", "/X", "/B", "/nodes", "/Zap", "/", "//", "/-",
]
DASH_SWITCHES = [
    "-Z", "-z", "-A", "-N", "-n", "-O1", "-O6", "-O9", "-F", "-Fsnews", "-h", "-H", "-?",
    "-v", "-q", "-x", "-", "-Q", "-/", "-nodes",
]
STEMS = [
    "NODEDIFF", "NODELIST", "nd", "nl", "ND", "NL", "fsxnet", "FSXNET", "A", "x", "AB12",
    "ABCDEFGH", "abcdefgh", "ABCDEFGHI", "nodediffx", "nd.x", "N.D", "ND*", "N?",
    "C:\\NODES\\WEEKLY", "C:ND", "a b", os.fsdecode(b"n\xe9"), "CON", "A" * 63, "A" * 64,
    "A" * 200, "", ".", "ND.",
]
DIRECTORIES = [
    "nodes", "NODES", "nodes/", "./nodes", "nodes//", "../area/nodes", "{ROOT}/area/nodes",
    "{ROOT}/area/nodes/", "{ROOT}/area", "{ROOT}/area/", "nodez", "nodez/", "bbs/nodes",
    "bbs/nodez", "/nonexistent/nodes", "/srv/", "/", "C:\\NODES", "C:", "C:\\", "D:\\NODES",
    "c:nodes", "X:", ".", "..", "file.txt", "file.txt/", "-nodes/weekly",
    "{ROOT}/area/" + "d" * 70, os.fsdecode(b"b\x1bx"), os.fsdecode(b"b\x1bx/"),
    "{ROOT}/area/NODES/", "nodes/FILES.BBS",
]
LONG_OPTIONS = [  # (weight, the arguments)
    (6, ["--dry-run"]), (6, ["--quiet"]), (2, ["--help"]), (2, ["--version"]),
    (6, ["--log=RUN.LOG"]), (4, ["--log", "RUN.LOG"]), (3, ["--log=../kelmar.log"]),
    (3, ["--log={ROOT}/abs.log"]), (2, ["--log=FILES.BBS"]), (1, ["--log=nodes/FILES.BBS"]),
    (1, ["--log=files.bbs"]), (2, ["--log={DIFF}"]), (1, ["--log=logdir"]), (1, ["--log=fifo"]),
    (1, ["--log="]), (1, ["--log"]), (1, ["--log=link.log"]), (1, ["--log=/dev/null"]),
    (1, ["--log=nodes"]), (1, ["--bogus"]), (1, ["--dry"]), (1, ["--qu"]), (1, ["--ver"]),
    (1, ["--he"]), (1, ["--help=x"]), (1, ["--quiet=1"]), (1, ["--dry-run=yes"]), (1, ["---"]),
    (1, ["--LOG=RUN.LOG"]),
]
KELMAR_VALUES = [
    (60, None), (4, "FILES.BBS"), (4, "FILES.LST"), (3, "files.lst"), (2, "FILES"), (2, "A.B"),
    (3, "ALLFILES.TXT"), (2, "a/b.bbs"), (2, "TOOLONGNAME.BBS"), (2, ""), (1, "FILES.BBSX"),
    (1, "*.BBS"), (1, "FI LES.BBS"), (1, "C:FILES.BBS"), (1, ".."), (1, "FILES..BBS"),
]
LOCALES = [
    {"LC_ALL": "C"}, {"LC_ALL": "C"}, {"LANG": "C.UTF-8"}, {"LC_CTYPE": "C.UTF-8"}, {},
    {"LC_ALL": "en_US.ISO-8859-1"}, {"LANG": "en_US.utf8", "LC_ALL": ""},
]
WORDS = [b"Nodelist", b"difference", b"FidoNet", b"weekly", b"zone", b"2", b"segment",
         b"\xfe", b"\xb0\xb1\xb2", b"NODEDIFF", b"(c)", b"--", b"FNEWS???.???", b"update"]


def weighted(rng, table):
    """One value of [(weight, value), ...]."""
    total = sum(weight for weight, _ in table)
    pick = rng.uniform(0, total)
    for weight, value in table:
        pick -= weight
        if pick <= 0:
            return value
    return table[-1][1]


def dos_arguments(rng):
    """The DOS arguments as (kind, text) pairs: a well-formed order half the time."""
    switch_pools = [(5, ARCHIVE_SWITCHES), (3, OTHER_SWITCHES), (2, BAD_SWITCHES),
                    (2, DASH_SWITCHES)]

    def one(kind):
        if kind == "switch":
            return rng.choice(weighted(rng, switch_pools))
        return rng.choice(STEMS if kind == "stem" else DIRECTORIES)

    if rng.random() < 0.6:
        kinds = (["switch"] * weighted(rng, [(3, 0), (4, 1), (3, 2)]) +
                 ["stem"] * weighted(rng, [(5, 0), (3, 1), (3, 2)]) +
                 ["directory"] * weighted(rng, [(1, 0), (1, 1)]))
    else:
        count = weighted(rng, [(2, 0), (4, 1), (4, 2), (3, 3), (3, 4), (3, 5), (1, 6)])
        kinds = [weighted(rng, [(4, "switch"), (3, "stem"), (3, "directory")])
                 for _ in range(count)]
    return [(kind, one(kind)) for kind in kinds]


class Week:
    """What the generated command line is likely to ask for, so that the file area is
    made to fit it often enough: the letter, /N, /O, /F and the stems. A guess for making
    good inputs, never compared with anything."""

    def __init__(self, date, dos):
        self.letter, self.unarchived, self.offset, self.news = "A", False, 0, None
        for kind, text in dos:
            if kind != "switch" or len(text) < 2:
                continue
            code = text[1].upper()
            if code in "ADJLPZ":
                self.letter = code
            elif code == "N":
                self.unarchived = True
            elif code == "O" and text[2:3].isdigit():
                self.offset = int(text[2]) % 7
            elif code == "F":
                self.news = text[2:].upper() or "FNEWS"
        stems = [text.upper() for kind, text in dos if kind == "stem"]
        self.diff = stems[0] if stems and len(stems[0]) <= 8 and stems[0] else "NODEDIFF"
        self.list = stems[1] if len(stems) > 1 and 0 < len(stems[1]) <= 8 else "NODELIST"
        today = datetime.date.fromisoformat(date[:10])
        back = (today.weekday() - (4 + self.offset) % 7) % 7  # Friday is weekday 4
        target = today - datetime.timedelta(days=back)
        self.day = target.timetuple().tm_yday
        self.last = (target - datetime.timedelta(days=7)).timetuple().tm_yday
        self.next = (target + datetime.timedelta(days=7)).timetuple().tm_yday

    def name(self, stem, day, letter=None, unarchived=None):
        unarchived = self.unarchived if unarchived is None else unarchived
        if unarchived:
            return f"{stem}.{day:03d}"
        return f"{stem}.{letter or self.letter}{day % 100:02d}"


def listing_name(kelmar):
    """The listing's likely name for a KELMAR value: a guess for making the area."""
    if kelmar and re.fullmatch(r"[A-Za-z0-9_]{1,8}(\.[A-Za-z0-9_]{0,3})?", kelmar):
        return kelmar.upper()
    return "FILES.BBS"


def entry_word(rng, week, stem):
    """A listing word for a weekly file, or None for an entry left out."""
    return weighted(rng, [
        (30, lambda: week.name(stem, week.day)),
        (30, lambda: week.name(stem, week.last)),
        (6, lambda: week.name(stem, rng.randint(1, 366))),
        (5, lambda: week.name(stem, week.day).lower()),
        (5, lambda: week.name(stem, week.last).lower()),
        (5, lambda: week.name(stem, week.last, letter=rng.choice("ADJLPZ"))),
        (4, lambda: week.name(stem, week.last, unarchived=not week.unarchived)),
        (3, lambda: week.name(stem, week.next)),
        (10, lambda: None),
    ])()


def news_words(rng, base):
    number = rng.randint(100, 999)
    return rng.sample([
        f"{base}{number}.ZIP", f"{base}{number}.ARC", f"{base}{rng.randint(100, 999)}.ZIP",
        f"{base}12.ZIP", base, f"{base}12345.ZIP", f"{base}???.???", f"{base}1.Z",
        f"{base}{number}.zip".lower(), f"X{base}1.ZIP",
    ], rng.randint(1, 3))


def listing_bytes(rng, week, news_base):
    if rng.random() < 0.04:
        return b""
    lines = []

    def description():
        return b" ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 6)))

    for _ in range(rng.randint(0, 3)):
        lines.append(description())
    words = [entry_word(rng, week, week.diff), entry_word(rng, week, week.list)]
    if rng.random() < 0.05:  # an entry twice
        words.append(week.name(week.diff, week.day if rng.random() < 0.5 else week.last))
    if week.news or rng.random() < 0.3:
        words += news_words(rng, news_base)
    for _ in range(rng.randint(0, 4)):
        words.append(weighted(rng, [
            (5, lambda: rng.choice(["ZIPFILE.ZIP", "README.TXT", "NODEDIFF", "NODEDIFF.",
                                    "NODELIST.A", "X.Z01", "NODEDIFF.Z1"])),
            (2, lambda: "W" * rng.choice([9, 13, 64, 255, 256, 4096, 70000])),
        ])())
    rng.shuffle(words)
    for word in words:
        if word is None:
            continue
        indent = rng.choice([b"", b"", b"", b" ", b"\t"])
        gap = rng.choice([b" ", b"  ", b" " * 14, b"\t"])
        tail = gap + description() if rng.random() < 0.8 else b""
        lines.append(indent + os.fsencode(word) + tail)
    if rng.random() < 0.01:  # larger than any read window
        filler = [b"FILLER%05d.ZIP  padding %d" % (n, n) for n in range(rng.randint(2000, 5000))]
        lines = filler + lines
    if rng.random() < 0.02:
        at = rng.randrange(len(lines)) if lines else 0
        lines.insert(at, b"a NUL \x00 in a line")
    ending = weighted(rng, [(45, b"\n"), (45, b"\r\n"), (5, None), (5, b"\r")])
    out = b""
    for line in lines:
        out += line + (ending if ending is not None else rng.choice([b"\n", b"\r\n"]))
    if out and rng.random() < 0.15:
        out = out.rstrip(b"\r\n")  # the last entry ends the file
    if rng.random() < 0.1:
        out += b"\x1a"
        if rng.random() < 0.3:
            out += b"after the end " + os.fsencode(week.name(week.diff, week.last)) + b"\r\n"
    elif rng.random() < 0.03 and lines:
        cut = rng.randrange(len(out) + 1)
        out = out[:cut] + b"\x1a" + out[cut:]
    return out


def area_entries(rng, week, where, name, news_base):
    """The entries of one directory of the area: (kind, path, data, mode, other_owner)."""
    entries = []

    def add(kind, leaf, data=None, mode=0o644, other=False):
        entries.append((kind, f"{where}/{leaf}" if where else leaf, data, mode, other))

    shown = weighted(rng, [(85, name), (5, "FILES.BBS"), (10, name.lower())])
    content = listing_bytes(rng, week, news_base)
    form = weighted(rng, [(72, "file"), (7, "missing"), (4, "read-only"), (3, "both cases"),
                          (3, "directory"), (4, "link"), (1, "dangling"), (1, "outside"),
                          (1, "link to directory"), (1, "other's link"), (1, "other's file"),
                          (1, "fifo"), (1, "mode 600")])
    if form == "file":
        add("file", shown, content)
    elif form == "read-only":
        add("file", shown, content, 0o444)
    elif form == "mode 600":
        add("file", shown, content, 0o600)
    elif form == "both cases":
        add("file", shown.upper(), content)
        add("file", shown.lower(), listing_bytes(rng, week, news_base))
    elif form == "directory":
        add("dir", shown, mode=0o755)
    elif form in ("link", "other's link"):
        add("file", "real.bbs", content)
        add("link", shown, "real.bbs", other=form == "other's link")
    elif form == "dangling":
        add("link", shown, "nowhere.bbs")
    elif form == "outside":
        depth = where.count("/") + 1
        add("link", shown, "../" * depth + "outside.bbs")
    elif form == "link to directory":
        add("link", shown, ".")
    elif form == "other's file":
        add("file", shown, content, other=True)
    elif form == "fifo":
        add("fifo", shown)
    for stem in (week.diff, week.list):
        state = weighted(rng, [(60, "current"), (10, "lower"), (10, "last"), (15, "absent"),
                               (2, "directory"), (3, "other letter")])
        if state == "current":
            add("file", week.name(stem, week.day), b"weekly file\r\n")
        elif state == "lower":
            add("file", week.name(stem, week.day).lower(), b"weekly file\r\n")
        elif state == "last":
            add("file", week.name(stem, week.last), b"last week\r\n")
        elif state == "directory":
            add("dir", week.name(stem, week.day), mode=0o755)
        elif state == "other letter":
            add("file", week.name(stem, week.day, letter=rng.choice("ADJLPZ")), b"x")
    if week.news or rng.random() < 0.25:
        for _ in range(weighted(rng, [(2, 0), (6, 1), (2, 2)])):
            leaf = weighted(rng, [(6, f"{news_base}{rng.randint(100, 999)}.ZIP"),
                                  (1, f"{news_base}{rng.randint(100, 999)}.zip".lower()),
                                  (1, f"{news_base}12.ZIP"), (1, f"{news_base}.TXT")])
            if rng.random() < 0.05:
                add("dir", leaf, mode=0o755)
            elif not any(entry[1].endswith("/" + leaf) or entry[1] == leaf for entry in entries):
                add("file", leaf, b"news\r\n")
    return entries


def make_run(seed, index):
    rng = random.Random(f"{seed}/{index}")
    date = rng.choice(DATES)
    dos = dos_arguments(rng)
    week = Week(date, dos)
    args = [text for _, text in dos]
    for _ in range(weighted(rng, [(45, 0), (35, 1), (15, 2), (5, 3)])):
        option = weighted(rng, LONG_OPTIONS)
        at = rng.randint(0, len(args))
        args[at:at] = option
    if rng.random() < 0.15:
        args.insert(rng.randint(0, len(args)), "--")
    args = [arg.replace("{DIFF}", week.name(week.diff, week.day)) for arg in args]
    kelmar = weighted(rng, KELMAR_VALUES)
    env = dict(rng.choice(LOCALES))
    if kelmar is not None:
        env["KELMAR"] = kelmar
    output = weighted(rng, [(80, "pipe"), (17, "terminal"), (3, "full")])
    if output == "terminal":
        term = rng.choice(["xterm", "xterm", "linux", "dumb", None])
        if term:
            env["TERM"] = term
    name = listing_name(kelmar)
    news_base = week.news if week.news and 2 <= len(week.news) <= 7 else "FNEWS"
    entries = [("dir", "area", None, 0o755, False), ("dir", "area/nodes", None, 0o755, False)]
    entries += area_entries(rng, week, "area", name, news_base)
    entries += area_entries(rng, week, "area/nodes", name, news_base)
    for where, chance in (("area/NODES", 0.2), ("area/bbs/nodes", 0.3),
                          ("area/-nodes/weekly", 0.3), (os.fsdecode(b"area/b\x1bx"), 0.2)):
        if rng.random() < chance:
            entries.append(("dir", where, None, 0o755, False))
            entries += area_entries(rng, week, where, name, news_base)
    extras = [
        (0.5, ("file", "area/file.txt", b"not a directory\n", 0o644, False)),
        (0.5, ("dir", "area/logdir", None, 0o755, False)),
        (0.3, ("fifo", "area/fifo", None, 0o644, False)),
        (0.3, ("link", "area/link.log", name, 0o777, False)),
        (0.3, ("file", "area/RUN.LOG",
               rng.choice([b"2020-01-01 00:00:00 kelmar[1] .: 0 updated\n", b"unfinished",
                           b""]), 0o644, False)),
        (0.2, ("file", "kelmar.log", b"earlier line\n", 0o644, False)),
        (0.3, ("file", "outside.bbs", listing_bytes(rng, week, news_base), 0o644, False)),
    ]
    for chance, entry in extras:
        if rng.random() < chance and not any(e[1] == entry[1] for e in entries):
            entries.append(entry)
    return {"index": index, "date": date, "args": args, "env": env, "output": output,
            "entries": entries}


# ---------------------------------------------------------------------------------------
# Making a run and reading what it left


def remove_tree(path):
    def writable(function, name, _):
        os.chmod(os.path.dirname(name), 0o755)
        function(name)
    if os.path.lexists(path):
        if sys.version_info >= (3, 12):
            shutil.rmtree(path, onexc=writable)
        else:
            shutil.rmtree(path, onerror=writable)


def make_area(root, entries):
    remove_tree(root)
    os.mkdir(root)
    for kind, path, data, mode, other in entries:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if os.path.lexists(full):
            continue
        if kind == "dir":
            os.makedirs(full, exist_ok=True)
        elif kind == "file":
            with open(full, "wb") as out:
                out.write(data)
        elif kind == "link":
            os.symlink(data, full)
        elif kind == "fifo":
            os.mkfifo(full)
        if other and os.geteuid() == 0:
            os.lchown(full, 65534, 65534)
    for kind, path, data, mode, other in entries:
        if kind != "link":
            os.chmod(os.path.join(root, path), mode)


PID = re.compile(rb"kelmar\[\d+\]")


def snapshot(root):
    """Every entry under ROOT: its kind, mode, owner and bytes or target."""
    found = {}
    for top, dirs, files in os.walk(root):
        dirs.sort()
        for leaf in sorted(dirs + files):
            full = os.path.join(top, leaf)
            info = os.lstat(full)
            rel = os.path.relpath(full, root)
            owner = (info.st_uid, info.st_gid)
            mode = stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                found[rel] = ("link", owner, os.fsencode(os.readlink(full)))
            elif stat.S_ISDIR(info.st_mode):
                found[rel] = ("dir", mode, owner)
            elif stat.S_ISREG(info.st_mode):
                with open(full, "rb") as data:
                    found[rel] = ("file", mode, owner, PID.sub(b"kelmar[PID]", data.read()))
            else:
                found[rel] = ("other", stat.S_IFMT(info.st_mode), mode, owner)
    return found


def read_until_closed(streams, deadline):
    """Reads the given descriptors until each is at its end, or the deadline passes."""
    chunks = {fd: [] for fd in streams}
    open_fds = set(streams)
    while open_fds:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select(list(open_fds), [], [], min(left, 0.5))
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # a terminal whose other end every process has closed
                data = b""
            if data:
                chunks[fd].append(data)
            else:
                open_fds.discard(fd)
    return {fd: b"".join(parts) for fd, parts in chunks.items()}


def execute(binary, run, root, faketime):
    env = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "FAKETIME": run["date"], "LD_PRELOAD": faketime,
           "ASAN_OPTIONS": "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1"}
    env.update(run["env"])
    args = [arg.replace("{ROOT}", root) for arg in run["args"]]
    cwd = os.path.join(root, "area")
    deadline = time.monotonic() + RUN_TIMEOUT
    err_read, err_write = os.pipe()
    if run["output"] == "terminal":
        out_read, out_write = pty.openpty()
        fcntl.ioctl(out_write, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    elif run["output"] == "full":
        out_read, out_write = None, os.open("/dev/full", os.O_WRONLY)
    else:
        out_read, out_write = os.pipe()
    process = subprocess.Popen([binary.path, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=out_write, stderr=err_write, start_new_session=True)
    os.close(out_write)
    os.close(err_write)
    streams = [fd for fd in (out_read, err_read) if fd is not None]
    read = read_until_closed(streams, deadline)
    code = None
    try:
        code = process.wait(timeout=max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        pass
    if read is None or code is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        code, read = "timed out", read or {fd: b"" for fd in streams}
    for fd in streams:
        os.close(fd)
    out = read.get(out_read, b"") if out_read is not None else b""
    err = read[err_read]
    if binary.tag:
        out = out.replace(binary.tag.encode(), b"<revision>")
        err = err.replace(binary.tag.encode(), b"<revision>")
    return {"code": code, "stdout": out, "stderr": err}


LOG_LINE = re.compile(rb"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) kelmar\[PID\] ", re.M)


def clock_held(run, files):
    """Whether every log line this run wrote carries its frozen moment, and how many."""
    moments = []
    for key, value in files.items():
        if value[0] == "file" and b"kelmar[PID]" in value[3]:
            moments += LOG_LINE.findall(value[3])
    fresh = [m for m in moments if m != b"2020-01-01 00:00:00"]  # the area's own old line
    return all(m == run["date"].encode() for m in fresh), len(fresh)


def channel_of(path, run):
    names = {entry[1].rsplit("/", 1)[-1] for entry in run["entries"]
             if entry[1].rsplit("/", 1)[-1].upper().endswith((".BBS", ".LST"))}
    leaf = path.rsplit("/", 1)[-1]
    if leaf.upper().endswith(".LOG") or "abs.log" in leaf:
        return "log"
    if leaf in names or leaf.upper() in ("FILES.BBS", "FILES.LST", "ALLFILES.TXT"):
        return "listing"
    return "other files"


def shown(data):
    """Bytes as text that shows every byte: printable ASCII as it is, the rest escaped."""
    out = []
    for byte in data:
        if 32 <= byte < 127 and byte != 92:
            out.append(chr(byte))
        elif byte == 92:
            out.append("\\\\")
        else:
            out.append({9: "\\t", 13: "\\r", 27: "\\e"}.get(byte, f"\\x{byte:02x}"))
    return "".join(out)


def diff_lines(old, new, root, limit=30):
    old, new = old.replace(root, b"$ROOT"), new.replace(root, b"$ROOT")
    old_lines = [shown(line) for line in old.split(b"\n")]
    new_lines = [shown(line) for line in new.split(b"\n")]
    lines = list(difflib.unified_diff(old_lines, new_lines, "OLD", "NEW", n=1, lineterm=""))[2:]
    if len(lines) > limit:
        lines = lines[:limit] + [f"... {len(lines) - limit} more lines"]
    return ["    " + line for line in lines]


def describe_file(value):
    if value is None:
        return "absent"
    if value[0] == "file":
        return f"file, mode {value[1]:o}, {len(value[3])} bytes"
    if value[0] == "link":
        return f"link to {shown(value[2])}"
    if value[0] == "dir":
        return f"directory, mode {value[1]:o}"
    return f"special file, mode {value[2]:o}"


def compare(run, old, new, root):
    """The channels that differ, and the lines that show how."""
    channels, lines = [], []
    if old["code"] != new["code"]:
        channels.append("exit code")
        lines.append(f"  exit code: {old['code']} -> {new['code']}")
    for stream in ("stdout", "stderr"):
        if old[stream] != new[stream]:
            channels.append({"stdout": "standard output", "stderr": "standard error"}[stream])
            lines.append(f"  {channels[-1]}:")
            lines += diff_lines(old[stream], new[stream], root)
    for path in sorted(set(old["files"]) | set(new["files"])):
        before, after = old["files"].get(path), new["files"].get(path)
        if before == after:
            continue
        channel = channel_of(path, run)
        if channel not in channels:
            channels.append(channel)
        lines.append(f"  {channel} {shown(os.fsencode(path))}: "
                     f"{describe_file(before)} -> {describe_file(after)}")
        if before and after and before[0] == after[0] == "file" and before[3] != after[3]:
            lines += diff_lines(before[3], after[3], root)
    return channels, lines


def quoted(text):
    """TEXT as a shell word, the run's folder as $ROOT."""
    text = shown(os.fsencode(text))
    if "{ROOT}" in text and re.fullmatch(r"[\w@%+=:,./{}-]*", text):
        return '"' + text.replace("{ROOT}", "$ROOT") + '"'
    return shlex.quote(text)


def command_line(run):
    env = " ".join(f"{name}={quoted(value)}" for name, value in sorted(run["env"].items()))
    args = " ".join(quoted(arg) for arg in run["args"])
    return (f"cd $ROOT/area && {env + ' ' if env else ''}kelmar {args}".rstrip() +
            f"    [{run['date']}, standard output {run['output']}]")


def area_lines(run):
    lines = []
    for kind, path, data, mode, other in run["entries"]:
        text = shown(os.fsencode(path))
        if kind == "file":
            sample = shown(data[:160]) + (" ..." if len(data) > 160 else "")
            lines.append(f"    {text}: file {mode:o}{' (other owner)' if other else ''}, "
                         f"{len(data)} bytes: {sample}")
        elif kind == "link":
            lines.append(f"    {text}: link to {shown(os.fsencode(data))}"
                         f"{' (other owner)' if other else ''}")
        else:
            lines.append(f"    {text}: {kind}")
    return lines


# ---------------------------------------------------------------------------------------
# The workers: each makes its runs in a folder of its own.

WORKER = {}


def start_worker(old, new, seed, scratch, faketime):
    os.umask(0o022)
    # Folders w0000, w0001, ...: the same length of path in every worker, so that a run wraps the
    # same way at a terminal's edge whichever worker makes it.
    for slot in range(10000):
        claimed = os.path.join(scratch, f"w{slot:04d}")
        try:
            os.mkdir(claimed)
            break
        except FileExistsError:
            continue
    root = os.path.join(claimed, "run")
    WORKER.update(old=old, new=new, seed=seed, root=root, faketime=faketime)


def run_pair(index):
    run = make_run(WORKER["seed"], index)
    root = WORKER["root"]
    results = []
    for binary in (WORKER["old"], WORKER["new"]):
        make_area(root, run["entries"])
        result = execute(binary, run, root, WORKER["faketime"])
        result["files"] = snapshot(root)
        results.append(result)
    remove_tree(root)
    old, new = results
    channels, lines = compare(run, old, new, os.fsencode(root))
    held = [clock_held(run, result["files"]) for result in results]
    return {
        "index": index,
        "codes": (old["code"], new["code"]),
        "output": (bool(old["stdout"]), bool(new["stdout"])),
        "clock": all(ok for ok, _ in held),
        "logged": sum(count for _, count in held),
        "channels": channels,
        "text": ([f"--- run {index}: {command_line(run)}"] + lines) if channels else None,
        "line": f"run {index}: {old['code']} {new['code']}: {command_line(run)}",
        "stdout": old["stdout"], "stderr": old["stderr"],
    }


def main():
    parser = argparse.ArgumentParser(
        description="Runs two builds of kelmar over the same generated runs and compares them.")
    parser.add_argument("old", nargs="?", help="the old revision")
    parser.add_argument("new", nargs="?", help="the new revision (the working tree if left out)")
    parser.add_argument("--runs", type=int, default=20000, help="how many runs (20000)")
    parser.add_argument("--seed", default="1", help="the seed the runs are made from (1)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="runs at once (the processors this may use)")
    parser.add_argument("--show", type=int, default=5, help="differing runs shown in full (5)")
    parser.add_argument("--report", help="write every differing run in full to this file")
    parser.add_argument("--only", help="only these runs, by number (17,40), shown with the area")
    parser.add_argument("--old-binary", help="a binary already built, in place of OLD")
    parser.add_argument("--new-binary", help="a binary already built, in place of NEW")
    parser.add_argument("--scratch", help="where the runs' folders are made (a temporary one)")
    parser.add_argument("--keep", action="store_true", help="keep the runs' folders")
    options = parser.parse_args()
    started = time.monotonic()

    faketime = next((path for path in FAKETIME_CANDIDATES if os.path.exists(path)), None)
    if not faketime:
        sys.exit("compare-behaviour: no libfaketime.so.1 (Debian package libfaketime)")
    if options.old_binary:
        old = given_binary(options.old_binary)
    elif options.old:
        old = build_revision(options.old)
    else:
        parser.error("name OLD, a revision, or --old-binary")
    if options.new_binary:
        new = given_binary(options.new_binary)
    elif options.new:
        new = build_revision(options.new)
    else:
        new = build_working_tree()
    built = time.monotonic()
    print(f"OLD: {old.label}: {old.path}")
    print(f"NEW: {new.label}: {new.path}", flush=True)

    indices = ([int(part) for part in options.only.split(",")] if options.only
               else range(options.runs))
    scratch = options.scratch or tempfile.mkdtemp(prefix="kelmar-compare-")
    os.makedirs(scratch, exist_ok=True)
    results = []
    with multiprocessing.Pool(options.jobs, start_worker,
                              (old, new, options.seed, scratch, faketime)) as pool:
        for result in pool.imap_unordered(run_pair, indices, chunksize=8):
            results.append(result)
    if not options.keep:
        remove_tree(scratch)
    results.sort(key=lambda result: result["index"])
    finished = time.monotonic()

    differing = [result for result in results if result["channels"]]
    codes = {}
    for result in results:
        codes[result["codes"][0]] = codes.get(result["codes"][0], 0) + 1
    by_channel = {}
    for result in differing:
        for channel in result["channels"]:
            by_channel[channel] = by_channel.get(channel, 0) + 1
    print(f"runs: {len(results)} (seed {options.seed}), differing: {len(differing)}")
    print("OLD's exit codes: " + ", ".join(f"{code}: {count}" for code, count in
                                            sorted(codes.items(), key=lambda item: str(item[0]))))
    if by_channel:
        print("differing in: " + ", ".join(f"{channel} {count}"
                                           for channel, count in by_channel.items()))
    if options.only:  # every run asked for, alike or not, with its area and OLD's output
        for result in results:
            print(result["line"])
            print("\n".join(result["text"][1:] if result["text"] else ["  alike"]))
            print("  the area:")
            print("\n".join(area_lines(make_run(options.seed, result["index"]))))
            print("  OLD's standard output:")
            print("\n".join("    " + shown(line) for line in result["stdout"].split(b"\n")))
            print("  OLD's standard error:")
            print("\n".join("    " + shown(line) for line in result["stderr"].split(b"\n")))
    show = [] if options.only else differing[:options.show]
    for result in show:
        print("\n".join(result["text"]))
    if len(differing) > len(show):
        print(f"... {len(differing) - len(show)} more differing runs"
              f"{'; --report FILE writes them all' if not options.report else ''}")
    if options.report:
        with open(options.report, "w") as out:
            for result in differing:
                out.write("\n".join(result["text"]) + "\n")
        print(f"every differing run: {options.report}")
    print(f"time: {finished - started:.1f} s ({built - started:.1f} s building, "
          f"{finished - built:.1f} s running on {options.jobs} jobs)")

    # A comparison of nothing must not pass: both binaries failing to start, or the clock
    # left running, would make every run alike.
    problems = []
    if not all(result["clock"] for result in results):
        problems.append("a log line carries another moment than the frozen clock's")
    for side, name in ((0, "OLD"), (1, "NEW")):
        quiet = sum(1 for result in results if not result["output"][side])
        if quiet > len(results) / 2:
            problems.append(f"{name} wrote nothing to standard output in {quiet} of the runs")
    if not options.only and len(results) >= 300:
        if len(codes) < 6:
            problems.append(f"OLD ended the runs in only {len(codes)} ways")
        if not sum(result["logged"] for result in results):
            problems.append("no run wrote a log line")
    if problems:
        print("compare-behaviour: the runs did not reach the program: " + "; ".join(problems))
        return 2
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
