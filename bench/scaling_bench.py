"""How mirvel-find's cost grows on inputs built to make it grow faster than they do.

Each input is measured at one size and at four times that size (catalogue
and query alike), the two runs interleaved round after round and the
quickest of each kept; four times the input may cost at most six times the
time. The inputs: --duplicates on keys that share one hash under the C++
library's fixed-seed hash, queries of many words (one word repeated, each
word different and in every line, each different and the last in no line),
a --name pattern of long star runs and one of a long piece between stars,
and catalogues in which every entry is a run of its own, whose peak memory
must not grow with the number of runs.
"""
import os
import random
import subprocess
import time

from bench_common import least_peak_memory_kib, remove

MIB = 1024
GROWTH = 4
TIME_MARK = 6.0
# Peak memory may wobble by a few hundred KiB whatever the program does.
MEMORY_MARK = 1.10

MASK = (1 << 64) - 1
# The C++ library's hash of a string (libstdc++'s _Hash_bytes, 64 bits):
# each 8-byte word k goes in as MixWord(k), which is a one-to-one function
# of k alone. Two words whose mixed values differ in the top bit only, one
# after the other, give the same state after them whatever the state
# before: 16 bytes in two spellings, and n such pieces spell 2**n texts of
# one hash, whatever the seed.
MUL = 0xc6a4a7935bd1e995
MUL_INVERSE = pow(MUL, -1, 1 << 64)
TOP = 1 << 63
# Bytes a subject may not hold: NUL, the line end, the Ctrl-Z that ends DOS
# text, and a blank, which the field would lose at its ends.
BARRED = {0x00, 0x0A, 0x0D, 0x1A, 0x20}


def shift_mix(value):
    return value ^ (value >> 47)


def mix_word(word):
    return (shift_mix((word * MUL) & MASK) * MUL) & MASK


def unmix_word(mixed):
    # shift_mix undoes itself for a shift of 32 or more.
    return (shift_mix((mixed * MUL_INVERSE) & MASK) * MUL_INVERSE) & MASK


def allowed(word):
    return all(byte not in BARRED for byte in word.to_bytes(8, "little"))


def colliding_pieces(rng, count):
    """count pairs of 16-byte pieces, the two of each pair hashing alike."""
    pieces = []
    while len(pieces) < count:
        first, second = rng.getrandbits(64), rng.getrandbits(64)
        other_first, other_second = unmix_word(mix_word(first) ^ TOP), unmix_word(mix_word(second) ^ TOP)
        if all(allowed(word) for word in (first, second, other_first, other_second)):
            pieces.append((first.to_bytes(8, "little") + second.to_bytes(8, "little"),
                           other_first.to_bytes(8, "little") + other_second.to_bytes(8, "little")))
    return pieces


def libstdcxx_hash(data, seed=0xc70f6907):
    """The C++ library's hash, for the check that the subjects do collide."""
    length = len(data)
    hashed = seed ^ ((length * MUL) & MASK)
    aligned = length & ~7
    for at in range(0, aligned, 8):
        hashed = ((hashed ^ mix_word(int.from_bytes(data[at:at + 8], "little"))) * MUL) & MASK
    if length & 7:
        tail = int.from_bytes(data[aligned:], "little")
        hashed = ((hashed ^ tail) * MUL) & MASK
    hashed = (shift_mix(hashed) * MUL) & MASK
    return shift_mix(hashed)


def mail(disk, number, subject):
    return b"%04d M%07d.TXT QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS" % (disk, number) + subject + b"\r\n"


def closing():
    return b"----- Do 05.08.93 -----\r\n"


def write_once(path, make_lines):
    if os.path.exists(path):
        return
    temporary = path + ".partial"
    try:
        with open(temporary, "wb") as out:
            for line in make_lines():
                out.write(line)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)


def colliding_catalogue(path, entries):
    """entries distinct subjects of one hash, on two disks by turns, in runs of a thousand."""
    def lines():
        rng = random.Random(4373)
        count = max(1, (entries - 1).bit_length())
        pieces = colliding_pieces(rng, count)
        subjects = []
        for number in range(entries):
            subjects.append(b"".join(pieces[i][(number >> i) & 1] for i in range(count)))
        assert len({libstdcxx_hash(subject) for subject in subjects[:64]}) == 1
        for number, subject in enumerate(subjects):
            yield mail(1 + number // 1000 % 2, number, subject)
            if number % 1000 == 999:
                yield closing()
        yield closing()
    write_once(path, lines)


SUBJECT = b"KEPLERDATEN"


def lines_of(path, entries, subject=SUBJECT):
    def lines():
        for number in range(entries):
            yield mail(1, number, subject)
        yield closing()
    write_once(path, lines)


def substrings(text, count):
    """count different pieces of text, 3 to 40 bytes long, drawn in no order:
    four times the count is about four times the bytes."""
    pieces = sorted({text[at:at + length] for length in range(3, 41) for at in range(len(text) - length + 1)})
    random.Random(4375).shuffle(pieces)
    if len(pieces) < count:
        raise ValueError("text too short for %d pieces" % count)
    return pieces[:count]


def letters_in_no_order(count):
    rng = random.Random(4374)
    return bytes(rng.choice(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(count))


LONG_SUBJECT = letters_in_no_order(300)


def runs_of_one_entry(path, megabytes):
    """Every entry a run of its own: two disks by turns."""
    def lines():
        size = 0
        number = 0
        while size < megabytes * 1_000_000:
            line = mail(1 + number % 2, number, b"Keplerdaten AO-13 fuer August")
            size += len(line)
            number += 1
            yield line
    write_once(path, lines)


def one_run(path, megabytes):
    """The same entries in one run, for what --duplicates holds of its entries alone."""
    def lines():
        size = 0
        number = 0
        while size < megabytes * 1_000_000:
            line = mail(1, number, b"Keplerdaten AO-13 fuer August")
            size += len(line)
            number += 1
            yield line
        yield closing()
    write_once(path, lines)


def cases(data_dir, scale):
    """Each case: what it is, and for a size factor its command's arguments after the program."""
    def catalogue(name, make, size):
        path = os.path.join(data_dir, "scaling-%s-%d" % (name, size))
        make(path, size)
        return path

    duplicates = 32_000 // scale
    lines = 50_000 // scale
    words = 5_000 // scale
    pieces = 2_500 // scale
    stars = 10_000 // scale
    return [
        ("`--duplicates`, %d and %d entries of one std::hash" % (duplicates, GROWTH * duplicates),
         lambda k: ["-c", catalogue("colliding", colliding_catalogue, k * duplicates), "--duplicates", "--count"]),
        ("%d and %d times one word, on %d and %d lines" % (words, GROWTH * words, lines, GROWTH * lines),
         lambda k: ["-c", catalogue("lines", lines_of, k * lines), "--count"] + ["kepler"] * (k * words)),
        ("%d and %d different words, all in every line" % (pieces, GROWTH * pieces),
         lambda k: ["-c", catalogue("long-lines", lambda path, n: lines_of(path, n, LONG_SUBJECT), k * lines),
                    "--count"] + [piece.decode() for piece in substrings(LONG_SUBJECT, k * pieces)]),
        ("the same, and last a word in no line",
         lambda k: ["-c", catalogue("long-lines", lambda path, n: lines_of(path, n, LONG_SUBJECT), k * lines),
                    "--count"] + [piece.decode() for piece in substrings(LONG_SUBJECT, k * pieces)] + ["ZEPHYRINE"]),
        ("`--name` of %d and %d stars around a letter" % (2 * stars, 2 * GROWTH * stars),
         lambda k: ["-c", catalogue("lines", lines_of, k * lines), "--count", "--name",
                    "*" * (k * stars) + "M" + "*" * (k * stars)]),
        ("`--name` of a %d- and %d-byte piece between stars" % (2 * stars, 2 * GROWTH * stars),
         lambda k: ["-c", catalogue("lines", lines_of, k * lines), "--count", "--name",
                    "*" + "AB" * (k * stars) + "*"]),
    ]


def seconds_of(command, output, slow):
    """How long one run takes; None, with its status, for a run that failed."""
    start = time.perf_counter()
    with open(output, "wb") as out:
        try:
            result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, timeout=slow)
        except subprocess.TimeoutExpired:
            return None, "over %d s" % slow
    if result.returncode not in (0, 1):
        return None, "status %d: %s" % (result.returncode, result.stderr.decode(errors="replace")[:100])
    return time.perf_counter() - start, ""


def growth(find, data_dir, output, rounds, smoke, slow):
    scale = 20 if smoke else 1
    print("\n| input | time | at 4 times the input | ratio | mark |")
    print("|---|---:|---:|---:|---:|")
    failures = []
    for what, arguments in cases(data_dir, scale):
        commands = [[find] + arguments(1), [find] + arguments(GROWTH)]
        best = [None, None]
        problem = ""
        # Interleaved: a slow moment of the machine hits both alike.
        for _ in range(rounds):
            for i, command in enumerate(commands):
                if problem:
                    break
                seconds, problem = seconds_of(command, output, slow)
                if seconds is not None:
                    best[i] = seconds if best[i] is None else min(best[i], seconds)
            if problem:
                break
        if problem or best[0] is None or best[1] is None:
            shown = ["%.3f s" % b if b is not None else problem or "-" for b in best]
            print("| %s | %s | %s | - | %.0f |" % (what, shown[0], shown[1], TIME_MARK))
            failures.append("%s: %s" % (what, problem))
            continue
        ratio = best[1] / best[0]
        print("| %s | %.3f s | %.3f s | %.2f | %.0f |" % (what, best[0], best[1], ratio, TIME_MARK))
        if ratio > TIME_MARK:
            failures.append("%s: 4 times the input takes %.2f times as long" % (what, ratio))
    remove(output)
    return failures


def memory(find, data_dir, output, smoke):
    small, large = (1, 4) if smoke else (20, 80)
    paths = {}
    for megabytes in (small, large):
        paths[megabytes] = os.path.join(data_dir, "scaling-runs-%d" % megabytes)
        runs_of_one_entry(paths[megabytes], megabytes)
    one = os.path.join(data_dir, "scaling-one-run-%d" % large)
    one_run(one, large)
    print("\n| every entry a run of its own | peak RSS KiB, %d MB | %d MB | ratio | mark |" % (small, large))
    print("|---|---:|---:|---:|---:|")
    failures = []
    readings = 1 if smoke else 5
    for arguments in (["--latest", "--count"], ["--disks"], ["--format", "csv"], ["--latest", "--format", "tsv"]):
        peaks = [least_peak_memory_kib([find, "-c", paths[size]] + arguments, output, answer=output,
                                       readings=readings) for size in (small, large)]
        ratio = peaks[1] / peaks[0]
        print("| `%s` | %d | %d | %.2f | %.2f |" % (" ".join(arguments), peaks[0], peaks[1], ratio, MEMORY_MARK))
        if ratio > MEMORY_MARK:
            failures.append("%s: %.2f times the memory at %d MB" % (" ".join(arguments), ratio, large))
    # --duplicates holds each entry (32 bytes), not each run: as much as for
    # the same entries in one run.
    runs_peak, one_peak = (least_peak_memory_kib([find, "-c", path, "--duplicates", "--count"], output,
                                                 answer=output, readings=readings) for path in (paths[large], one))
    ratio = runs_peak / one_peak
    print("| `--duplicates --count`, %d MB: runs of one entry, against one run (%d KiB) | - | %d | %.2f | %.2f |" % (
        large, one_peak, runs_peak, ratio, MEMORY_MARK))
    if ratio > MEMORY_MARK:
        failures.append("--duplicates: %.2f times the memory of one run" % ratio)
    remove(output)
    return failures


def run(find, data_dir, rounds, smoke, marks=True, slow=60):
    """The failures to meet the marks; none under smoke or without marks.
    A run slower than slow seconds is stopped and not repeated."""
    print("\nHow the cost grows (quickest of %d interleaved rounds):" % rounds)
    output = os.path.join(data_dir, "scaling-out.txt")
    failures = growth(find, data_dir, output, rounds, smoke, slow)
    failures += memory(find, data_dir, output, smoke)
    return failures if marks and not smoke else []
