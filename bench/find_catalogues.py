"""The catalogues the mirvel-find benchmarks generate, and how they time a query.

Shared by find_bench.py and find_hostile_bench.py.
"""
import os
import random
import resource
import subprocess
import time

from bench_common import remove


RARE_WORD = "ZEPHYRINE"
ENTRIES_PER_RUN = 1000
MIB = 1024

# Whatever a program under test does, the machine is shared: no run may
# take more address space than this (a reader that holds an endless line
# stops here instead of taking the machine's memory).
ADDRESS_SPACE_LIMIT = 4 << 30

WORDS = [b"Keplerdaten", b"AO-13", b"Bahndaten", b"fuer", b"Suche", b"Schaltplan", b"2m-Endstufe", b"Transponder",
         b"ab", b"UTC", b"wieder", b"aktiv", b"Treffen", b"OV", b"Relais", b"Antenne", b"Contest", b"Ergebnisse",
         b"Packet", b"Digipeater", b"Linkstrecke", b"gest\x94rt", b"Gr\x81\xe1e", b"Pr\x81fung", b"Lizenz",
         b"Baken", b"Rundspruch", b"DX", b"QSL", b"Karten", b"Satellit", b"RUDAK", b"Fahrplan", b"M\x84rz"]
BBS = [b"QQ0XYZ", b"QQ0BBS", b"QQ9MB", b"QQ3BOX", b"QQ8DB"]


def callsign(rng):
    return b"QQ%d%s" % (rng.randrange(10), bytes(rng.choice(b"ABCDEFGHIJKLMNOPRSTUVWXYZ") for _ in range(
        rng.randrange(2, 4))))


def subject(rng, rare):
    words = [rng.choice(WORDS) for _ in range(rng.randrange(3, 8))]
    if rare:
        # Upper case for the subject query, mixed case for the caseless one.
        words.insert(rng.randrange(len(words) + 1), RARE_WORD.encode() if rng.random() < 0.5 else b"Zephyrine")
    return b" ".join(words)


def entry(rng, disk, number, rare, kept):
    # A disk's files keep their names from run to run, so a run that
    # catalogues a disk again is a re-scan of it, as a re-scanned diskette
    # is, and not one more part of it.
    name = b"M%04d%03d.TXT" % (disk % 10000, number % ENTRIES_PER_RUN)
    # One text in a hundred is kept on another disk as well.
    if kept and not rare and rng.random() < 0.01:
        return b"%04d %s " % (disk, name) + rng.choice(kept)
    line = entry_on(rng, disk, name, rare)
    if len(kept) < 1000 and not rare:
        kept.append(line[18:])
    return line


def entry_on(rng, disk, name, rare):
    day, month, year = rng.randrange(1, 29), rng.randrange(1, 13), rng.choice([93, 94, 95, 99, 0, 5, 26])
    date = b"%02d.%02d.%02d" % (day, month, year)
    head = b"%04d %s " % (disk, name)
    kind = rng.random()
    if kind < 0.6:
        to, route, sender = callsign(rng), rng.choice(BBS), callsign(rng)
        info = b"%-7s" % (b"%d %s" % (rng.randrange(100, 999), rng.choice([b"AMS", b"TEC", b"DX", b"OV"])))[:7]
        return head + b"%-8s %-8s %-7s%s %s%s" % (to, route, sender, date, info, subject(rng, rare))
    if kind < 0.85:
        sender, to = callsign(rng), rng.choice([b"ALL", b"SAT", callsign(rng)])
        return head + b"%-8s %-8s %-7s%s  <JAS> %s" % (sender, to, sender, date, subject(rng, rare))
    # A cluster entry keeps only 41 characters of its text: the rare word
    # comes first so that it stays.
    text = (RARE_WORD.encode() + b" " if rare else b"") + subject(rng, False)
    return head + b"                  Cluster                 " + text[:41]


def closing_line(run):
    weekday = b"SoMoDiMiDoFrSa"[2 * (run % 7):2 * (run % 7) + 2]
    return b"----- %s %02d.%02d.%02d -----" % (weekday, run % 28 + 1, run % 12 + 1, 26)


def write_once(path, lines, end=b"\r\n\x1a"):
    """Writes the lines as a DOS text, once: a file that exists is kept."""
    temporary = path + ".partial"
    try:
        with open(temporary, "wb") as out:
            out.write(b"\r\n".join(lines) + end)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)


def generate(path, entries):
    """Writes the catalogue once; the same seed gives the same bytes."""
    if os.path.exists(path):
        return
    rng = random.Random(437)
    # About one run in ten catalogues a disk again.
    disks = max(1, entries * 10 // (ENTRIES_PER_RUN * 11))
    lines = []
    kept = []
    written = 0
    run = 0
    while written < entries:
        disk = (run % disks) + 1 if run < disks else rng.randrange(1, disks + 1)
        for _ in range(min(ENTRIES_PER_RUN, entries - written)):
            lines.append(entry(rng, disk, written, written % 1000 == 500, kept))
            written += 1
        lines.append(closing_line(run))
        run += 1
    write_once(path, lines)


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


def answer(command, output, check=True):
    with open(output, "wb") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, preexec_fn=limited)
    if check and (result.returncode not in (0, 1) or result.stderr):
        raise RuntimeError("%s: status %d, %s" % (command[:4], result.returncode, result.stderr.decode()[:300]))
    return result


def duration(command, output, check=True):
    # The last answer, which may be large, is removed outside the timing.
    remove(output)
    start = time.perf_counter()
    result = answer(command, output, check)
    return time.perf_counter() - start, result


def quickest(command, output, rounds, slow):
    """The quickest of rounds runs; a run slower than slow seconds is not repeated."""
    best = None
    for _ in range(rounds):
        seconds, result = duration(command, output, check=False)
        if result.returncode not in (0, 1):
            return None, "status %d: %s" % (result.returncode, result.stderr.decode(errors="replace").strip()[:120])
        best = seconds if best is None else min(best, seconds)
        if seconds > slow:
            break
    return best, ""

def piped(command, output):
    """Runs command into a pipe that cat drains into output; both must end."""
    remove(output)
    start = time.perf_counter()
    with open(output, "wb") as out:
        writer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limited)
        reader = subprocess.Popen(["cat"], stdin=writer.stdout, stdout=out)
        writer.stdout.close()
        errors = writer.stderr.read()
        writer.wait()
        reader.wait()
    seconds = time.perf_counter() - start
    if writer.returncode not in (0, 1) or errors or reader.returncode != 0:
        raise RuntimeError("%s | cat: status %d, %s" % (command[:4], writer.returncode, errors.decode()[:300]))
    return seconds
