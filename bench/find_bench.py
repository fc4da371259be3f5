"""Benchmark of mirvel-find on a generated catalogue, against grep and iconv.

The catalogue holds entries of all three layouts, written as mirvel writes
them (CR LF, code page 437 umlauts, a closing line after every run, some
disks catalogued twice), and one entry in a thousand holds a rare word in
its subject. Every program writes its answer to a file: GNU grep stops at
its first match when its output is /dev/null.
"""
import os
import random
import statistics
import subprocess
import time

from bench_common import least_peak_memory_kib, remove

RARE_WORD = "ZEPHYRINE"
ENTRIES_PER_RUN = 1000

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
    name = b"%-12s" % (b"M%07d.TXT" % number)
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
        weekday = b"SoMoDiMiDoFrSa"[2 * (run % 7):2 * (run % 7) + 2]
        lines.append(b"----- %s %02d.%02d.%02d -----" % (weekday, run % 28 + 1, run % 12 + 1, 26))
        run += 1
    temporary = path + ".partial"
    with open(temporary, "wb") as out:
        out.write(b"\r\n".join(lines) + b"\r\n\x1a")
    os.replace(temporary, path)


def answer(command, output):
    with open(output, "wb") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE)
    if result.returncode not in (0, 1) or result.stderr:
        raise RuntimeError("%s: status %d, %s" % (command, result.returncode, result.stderr.decode()))
    return result


def duration(command, output):
    # The last answer, which may be large, is removed outside the timing.
    remove(output)
    start = time.perf_counter()
    answer(command, output)
    return time.perf_counter() - start


def pairs(find, catalogue):
    """Each comparison: mirvel-find's command, the reference's and the mark."""
    grep = ["env", "LC_ALL=C", "grep"]
    return {
        "subject": ([find, "-c", catalogue, "--subject", RARE_WORD], grep + ["-F", RARE_WORD, catalogue], 1.5),
        "word": ([find, "-c", catalogue, RARE_WORD.lower()], grep + ["-i", "-F", RARE_WORD.lower(), catalogue], 2.0),
        "table": ([find, "-c", catalogue], ["iconv", "-f", "CP437", "-t", "UTF-8", catalogue], 2.0),
    }


def run(binaries, data_dir, sizes, rounds, smoke):
    find = binaries["mirvel-find"]
    catalogues = {}
    for entries in sizes:
        catalogues[entries] = os.path.join(data_dir, "catalogue-%d" % entries)
        generate(catalogues[entries], entries)
    output = os.path.join(data_dir, "find-out.txt")
    largest = max(sizes)

    # The generated catalogue is one mirvel-find reads without complaint,
    # and its answers agree with grep's count of the rare word.
    remove(output)
    answer([find, "-c", catalogues[largest], "--count", RARE_WORD], output)
    with open(output) as counted:
        found = int(counted.read())
    if found != largest // 1000 and largest >= 1000:
        raise RuntimeError("the rare word is in %d entries, not %d" % (found, largest // 1000))

    comparisons = pairs(find, catalogues[largest])
    times = {(name, side): [] for name in comparisons for side in (0, 1)}
    for command_pair in comparisons.values():
        for command in command_pair[:2]:
            duration(command, output)
    for _ in range(rounds):
        for name, command_pair in comparisons.items():
            for side in (0, 1):
                times[(name, side)].append(duration(command_pair[side], output))

    size = os.path.getsize(catalogues[largest])
    print("Catalogue: %d entries, %.1f MB; rounds: %d, medians, warm cache, output to a file\n" % (
        largest, size / 1e6, rounds))
    print("| query | mirvel-find ms | reference | reference ms | ratio | mark |")
    print("|---|---:|---|---:|---:|---:|")
    names = {"subject": "`LC_ALL=C grep -F`", "word": "`LC_ALL=C grep -i -F`", "table": "`iconv -f CP437 -t UTF-8`"}
    queries = {"subject": "`--subject %s`" % RARE_WORD, "word": "`%s`" % RARE_WORD.lower(), "table": "whole table"}
    failures = []
    for name, command_pair in comparisons.items():
        mine, reference = (statistics.median(times[(name, side)]) * 1e3 for side in (0, 1))
        ratio = mine / reference
        print("| %s | %.1f | %s | %.1f | %.2f | %.1f |" % (queries[name], mine, names[name], reference, ratio,
                                                         command_pair[2]))
        if ratio > command_pair[2]:
            failures.append("%s takes %.2f times its reference (mark %.1f)" % (queries[name], ratio,
                                                                               command_pair[2]))

    print("\n| query | entries | peak RSS KiB |")
    print("|---|---:|---:|")
    streaming = {}
    for entries in sizes:
        kib = least_peak_memory_kib([find, "-c", catalogues[entries], "--subject", RARE_WORD], output,
                                    answer=output)
        streaming[entries] = kib
        print("| `--subject %s` | %d | %d |" % (RARE_WORD, entries, kib))
        if kib >= 16 * 1024:
            failures.append("a filtering query peaks at %d KiB at %d entries" % (kib, entries))
    for option in ("--latest", "--disks", "--duplicates"):
        kib = least_peak_memory_kib([find, "-c", catalogues[largest], option], output, answer=output)
        print("| `%s` | %d | %d |" % (option, largest, kib))
    if len(streaming) > 1:
        print("\nA filtering query's peak at %d entries is %.2f times its peak at %d." % (
            largest, streaming[largest] / streaming[min(streaming)], min(streaming)))
    remove(output)
    return failures if not smoke else []
