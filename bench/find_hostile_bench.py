"""mirvel-find's benchmark of the inputs that once cost time or memory out of
all proportion, each with its mark: a line of 100 MB from a pipe and from a
file, a 20 KB word on a 2 MB line, patterns of 10,000 stars, an unfinished
run of a million entries as CSV, --duplicates where every entry stands
twice, and /dev/zero. Run by find_bench.run; the catalogue writing and the
timing are find_catalogues.py's.
"""
import os
import random
import subprocess

from bench_common import least_peak_memory_kib, remove
from find_catalogues import ENTRIES_PER_RUN, MIB, closing_line, entry_on, limited, quickest, write_once


def generate_unfinished(path, entries):
    """One run of a single disk that never got its closing line."""
    if os.path.exists(path):
        return
    rng = random.Random(4370)
    write_once(path, [entry_on(rng, 1, b"%-12s" % (b"M%07d.TXT" % n), n % 1000 == 500) for n in range(entries)],
               end=b"\r\n")


def generate_twice(path, entries):
    """Every text on two disks: the runs of the first half again, each under another disk number."""
    if os.path.exists(path):
        return
    rng = random.Random(4371)
    half = entries // 2
    texts = [entry_on(rng, 1, b"%-12s" % (b"M%07d.TXT" % n), False)[18:] for n in range(half)]
    runs = (half + ENTRIES_PER_RUN - 1) // ENTRIES_PER_RUN
    lines = []
    for copy in range(2):
        for run in range(runs):
            disk = 1 + run + copy * runs
            for n in range(run * ENTRIES_PER_RUN, min(half, (run + 1) * ENTRIES_PER_RUN)):
                lines.append(b"%04d M%07d.TXT " % (disk, n) + texts[n])
            lines.append(closing_line(run))
    write_once(path, lines)


def generate_long_line(path, length):
    """An entry whose line goes on for length bytes, between two ordinary runs."""
    if os.path.exists(path):
        return
    rng = random.Random(4372)
    before = [entry_on(rng, 1, b"BEFORE.TXT  ", False), closing_line(0)]
    after = [entry_on(rng, 2, b"AFTER.TXT   ", False), closing_line(1)]
    long_line = b"0003 LONG.TXT     " + b"Keplerdaten " * (length // 12)
    write_once(path, before + [long_line] + after)


def hostile_word(length):
    """A word of pairs that a line of the same pairs, each run of them cut short by one letter, never holds."""
    return "ab" * (length // 2)


def generate_word_line(path, length, word_length):
    if os.path.exists(path):
        return
    cut = hostile_word(word_length - 2).encode() + b"ac"
    write_once(path, [b"0001 WORD.TXT     " + cut * (length // len(cut)), closing_line(0)])


def hostile(find, data_dir, small_catalogue, output, rounds, smoke):
    """The inputs that once cost time or memory out of all proportion."""
    scale = 100 if smoke else 1
    long_line = os.path.join(data_dir, "long-line-%d" % (100_000_000 // scale))
    generate_long_line(long_line, 100_000_000 // scale)
    word_line = os.path.join(data_dir, "word-line-%d" % (2_000_000 // scale))
    word_length = 20_000 // scale
    generate_word_line(word_line, 2_000_000 // scale, word_length)
    entries = 1_000_000 // scale
    unfinished = os.path.join(data_dir, "unfinished-%d" % entries)
    generate_unfinished(unfinished, entries)
    twice = os.path.join(data_dir, "twice-%d" % entries)
    generate_twice(twice, entries)
    stars = "*" * (10_000 // scale)
    # Twelve question marks among the stars: each name's character is one.
    star_marks = "*?" * 12 + "*" * (10_000 // scale - 12)
    zero_seconds = 0.5 if smoke else 3

    print("\n| input | measure | value | mark | |")
    print("|---|---|---:|---:|---|")
    failures = []

    def report(what, measure, value, mark, unit, holds):
        text = ("%.3f %s" % (value, unit) if isinstance(value, float) else "%s %s" % (value, unit)).strip()
        print("| %s | %s | %s | %s | %s |" % (what, measure, text, mark, "" if holds else "**short**"))
        if not holds:
            failures.append("%s: %s %s (mark %s)" % (what, measure, text, mark))

    def timed(what, command, mark):
        seconds, problem = quickest(command, output, rounds, slow=10 * mark)
        if seconds is None:
            report(what, "time", problem, "< %.1f s" % mark, "", False)
        else:
            report(what, "time", seconds, "< %.1f s" % mark, "s", seconds < mark)
        return seconds

    # The same long line from a file and from a pipe: reading a pipe must
    # not start a line over at every read.
    size_mb = os.path.getsize(long_line) / 1e6  # the line's length, near enough
    from_file, problem = quickest([find, "-c", long_line], output, rounds, slow=30)
    from_pipe, pipe_problem = quickest(["sh", "-c", 'cat "$1" | "$2" -c -', "sh", long_line, find], output, rounds,
                                       slow=30)
    if from_file is None or from_pipe is None:
        report("a %.0f MB line" % size_mb, "pipe against file", problem or pipe_problem, "< 3 times", "", False)
    else:
        report("a %.0f MB line" % size_mb, "from a file", from_file, "-", "s", True)
        report("a %.0f MB line" % size_mb, "from a pipe, times the file", from_pipe / from_file, "< 3", "",
               from_pipe < 3 * from_file)
    report("a %.0f MB line" % size_mb, "peak RSS KiB (from a file)",
           least_peak_memory_kib([find, "-c", long_line], output, answer=output, readings=1), "-", "", True)

    timed("a %d-byte word on a %d KB line" % (word_length, os.path.getsize(word_line) // 1000),
          [find, "-c", word_line, hostile_word(word_length)], 0.5)
    small = small_catalogue
    timed("`--name` of %d stars" % len(stars), [find, "-c", small, "--name", stars], 0.5)
    timed("`--name` of %d stars and 12 question marks" % star_marks.count("*"),
          [find, "-c", small, "--name", star_marks], 0.5)

    for what, command, mark in (
        ("an unfinished run of %d entries" % entries, [find, "-c", unfinished, "--format", "csv"], 16 * MIB),
        ("every one of %d entries twice" % entries, [find, "-c", twice, "--duplicates"], 48 * MIB)):
        measure = "`%s` peak RSS KiB" % " ".join(command[3:])
        try:
            kib = least_peak_memory_kib(command, output, answer=output, readings=3)
        except RuntimeError as failure:
            report(what, measure, str(failure)[-120:], mark, "", False)
            continue
        report(what, measure, kib, mark, "", kib < mark)

    # How long the groups take to sort out, the lines being read back by
    # offset: no mark, but it shows when reading back goes wrong.
    seconds, problem = quickest([find, "-c", twice, "--duplicates"], output, rounds, slow=30)
    report("every one of %d entries twice" % entries, "`--duplicates` time",
           seconds if seconds is not None else problem, "-", "s" if seconds is not None else "", seconds is not None)

    # /dev/zero never ends: the query must still be reading, in flat
    # memory, when it is stopped.
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "timeout", str(zero_seconds), find, "-c", "/dev/zero"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=limited)
    lines = result.stderr.decode(errors="replace").strip().splitlines()
    kib = int(lines[-1]) if lines and lines[-1].isdigit() else -1
    still_reading = result.returncode == 124
    report("`-c /dev/zero` for %.1f s" % zero_seconds, "peak RSS KiB", kib, 16 * MIB, "", 0 <= kib < 16 * MIB)
    report("`-c /dev/zero` for %.1f s" % zero_seconds, "still reading when stopped",
           "yes" if still_reading else "no: status %d, %s" % (result.returncode, " ".join(lines[:-1])[:100]), "yes",
           "", still_reading)
    remove(output)
    return failures
