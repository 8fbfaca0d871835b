#!/usr/bin/env python3
"""Counts what kelmar writes to its terminal: the bytes and the write calls
for the title screen (kelmar /H), for ten keystrokes typed at the prompt, and
for the listing of 100 archives up to the prompt; then the bytes that each
editing key sends, one key at a time, side by side for the binaries.
Each binary runs under strace on a 25 x 80 pseudo-terminal that answers the
cursor-position query as a terminal would.

usage: terminal_bytes.py NAME=BINARY ...
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80


def run(binary, args, cwd, keys):
    """Runs binary on a pty under strace; gives the writes to fd 1 as (time, bytes)."""
    log = tempfile.mktemp(prefix="kelmar-strace-")
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm"
        os.execvp("strace", ["strace", "-qq", "-ttt", "-e", "trace=write", "-e", "signal=none",
                             "-s", "0", "-o", log, binary] + args)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    seen = b""
    marks = []

    def pump(timeout):
        nonlocal seen
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        if not data:
            return False
        if b"\x1b[6n" in data:
            os.write(master, b"\x1b[3;1R")
        seen += data
        return True

    if keys == "listing":
        marks.append(0.0)
        deadline = time.time() + 10
        while b"Convert: " not in seen and time.time() < deadline:
            pump(0.05)
        while pump(0.2):
            pass
        marks.append(time.time())
        os.write(master, b"\r")
    elif keys:
        deadline = time.time() + 10
        while b"Convert: " not in seen and time.time() < deadline:
            pump(0.05)
        while pump(0.2):
            pass
        marks.append(time.time())
        for key in keys:
            os.write(master, key)
            while pump(0.1):
                pass
        marks.append(time.time())
        # Esc alone (a key right after it would make it Alt), then Enter on
        # the empty answer.
        os.write(master, b"\x1b")
        while pump(0.2):
            pass
        os.write(master, b"\r")
    while pump(0.5):
        pass
    os.waitpid(pid, 0)
    os.close(master)
    writes = []
    with open(log) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+) write\(1, .*\)\s+=\s+(\d+)", line)
            if m:
                writes.append((float(m.group(1)), int(m.group(2))))
    os.unlink(log)
    if marks:
        writes = [w for w in writes if marks[0] <= w[0] <= marks[1]]
    return writes


# Typed after "helvetica1" at the prompt, one key at a time, each with what it does there.
EDITING_KEYS = [
    ("Left", b"\x1b[D", "over the 1"),
    ("Right", b"\x1b[C", "over the 1"),
    ("a character", b"s", "at the end"),
    ("Backspace", b"\x7f", "at the end"),
    ("Home", b"\x1b[H", "10 columns back"),
    ("End", b"\x1b[F", "10 columns on"),
    ("Ctrl-Left", b"\x1b[1;5D", "to the word's start"),
    ("Ctrl-Right", b"\x1b[1;5C", "to the end"),
    ("Left", b"\x1b[D", "on the 1"),
    ("Left", b"\x1b[D", "on the a"),
    ("Backspace", b"\x7f", "inside: the c goes"),
    ("Del", b"\x1b[3~", "inside: the a goes"),
    ("Ins", b"\x1b[2~", "insert mode on"),
    ("a character", b"x", "inserted inside"),
    ("Ins", b"\x1b[2~", "insert mode off"),
    ("Ctrl-End", b"\x05", "cut at the cursor"),
    ("Tab", b"\t", "at the end"),
    ("Esc", b"\x1b", "erases the answer"),
]


def editing_key_bytes(binary, cwd):
    """The bytes the terminal receives for each of EDITING_KEYS, in order."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm"
        os.execvp(binary, [binary])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    seen = bytearray()

    def pump(timeout):
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        if not data:
            return False
        if b"\x1b[6n" in data:
            os.write(master, b"\x1b[3;1R")
        seen.extend(data)
        return True

    deadline = time.time() + 10
    while b"Convert: " not in seen and time.time() < deadline:
        pump(0.05)
    os.write(master, b"helvetica1")
    while pump(0.2):
        pass
    sent = []
    for _, key, _ in EDITING_KEYS:
        before = len(seen)
        os.write(master, key)
        # Quiet for 0.2 s: the key's frame is whole (a lone Esc waits 50 ms for more).
        while pump(0.2):
            pass
        sent.append(len(seen) - before)
    os.write(master, b"\r")
    while pump(0.5):
        pass
    os.waitpid(pid, 0)
    os.close(master)
    return sent


def title_glyph_bytes(binary_dir):
    """The UTF-8 bytes of the title screen's 23 x 76 glyphs, from the source table."""
    source = open(os.path.join(binary_dir, "src/screens/title_screen.cc"), encoding="utf-8").read()
    rows = re.findall(r'^    "(.*)",$', source, re.M)
    rows = [r.replace("\\\\", "\\") for r in rows]
    assert len(rows) == 23 and all(len(r) == 76 for r in rows), [len(r) for r in rows]
    return sum(len(r.encode("utf-8")) for r in rows)


def main():
    if shutil.which("strace") is None:
        sys.exit("terminal_bytes.py: missing strace (apt-get install --no-install-recommends strace)")
    work = tempfile.mkdtemp(prefix="kelmar-bench-")
    with open(os.path.join(work, "FONTS.SIT"), "wb") as f:
        f.write(bytes(i % 251 for i in range(5000)))
    keys = [bytes([c]) for c in b"helvetica1"]
    hundred = os.path.join(work, "hundred")
    os.mkdir(hundred)
    for i in range(100):
        with open(os.path.join(hundred, "F%03d.SIT" % i), "wb") as f:
            f.write(b"x")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    print("title screen glyphs as UTF-8: %d bytes" % title_glyph_bytes(source))
    print("%-8s %12s %12s %14s %14s %14s %14s" % ("binary", "title bytes", "title writes",
                                                  "10 keys bytes", "10 keys writes",
                                                  "100 list bytes", "100 list writes"))
    per_key = {}
    for named in sys.argv[1:]:
        name, binary = named.split("=", 1)
        title = run(binary, ["/H"], work, None)
        typed = run(binary, [], work, keys)
        listing = run(binary, [], hundred, "listing")
        print("%-8s %12d %12d %14d %14d %14d %14d" % (name, sum(n for _, n in title), len(title),
                                                   sum(n for _, n in typed), len(typed),
                                                   sum(n for _, n in listing), len(listing)))
        print("         bytes of each write while typing: %s" % [n for _, n in typed])
        per_key[name] = editing_key_bytes(binary, work)
    names = [named.split("=", 1)[0] for named in sys.argv[1:]]
    print()
    print("bytes sent for each editing key, typed one at a time after \"helvetica1\":")
    print("%-12s %-22s" % ("key", "") + "".join(" %8s" % name for name in names))
    for i, (label, _, what) in enumerate(EDITING_KEYS):
        print("%-12s %-22s" % (label, what) + "".join(" %8d" % per_key[n][i] for n in names))


if __name__ == "__main__":
    main()
