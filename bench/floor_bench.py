"""mirvel-find at the floor of reading: its queries as ratios to the programs that bound them.

On generated catalogues of 10,000, 100,000 and 1,000,000 entries (warm
cache), each pair of whole processes runs back to back, round after round,
in turns of which goes first, and a ratio is the median of the pairs'
ratios: a slow moment of the shared machine hits both of a pair alike, and
the median passes over the few pairs it does not. The ratios and their
marks:

- the caseless word query and --subject against `rg -i -F` on the same
  word, both into a file: at most 0.9;
- the word query against `wc -l` on the same file, about the least any
  reading of it takes: at most 1.2;
- the whole catalogue as JSON Lines against the table, into a file and into
  a pipe that cat drains into /dev/null: at most 1.4.
"""
import os
import shutil
import statistics
import subprocess
import time

from bench_common import remove
from find_catalogues import RARE_WORD, generate, limited, piped

SIZES = [10000, 100000, 1000000]
MARKS = {"word": 0.9, "subject": 0.9, "wc": 1.2, "jsonl file": 1.4, "jsonl pipe": 1.4}


def into_file(command, output):
    """Seconds for command with its standard output into the file output."""
    remove(output)
    with open(output, "wb") as out:
        start = time.perf_counter()
        result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, preexec_fn=limited)
        seconds = time.perf_counter() - start
    if result.returncode not in (0, 1) or result.stderr:
        raise RuntimeError("%s: status %d, %s" % (command[:4], result.returncode, result.stderr.decode()[:300]))
    return seconds


def into_pipe(command, _output):
    """Seconds for command into a pipe that cat drains into /dev/null; both must end."""
    return piped(command, os.devnull)


def pairs_for(find, rg, catalogue):
    """Each ratio's name, its two commands (measured, reference) and how their output goes."""
    word = [find, "-c", catalogue, RARE_WORD.lower()]
    return [
        ("word", word, [rg, "--no-config", "-i", "-F", RARE_WORD.lower(), catalogue], into_file),
        ("subject", [find, "-c", catalogue, "--subject", RARE_WORD],
         [rg, "--no-config", "-i", "-F", RARE_WORD, catalogue], into_file),
        ("wc", word, ["wc", "-l", catalogue], into_file),
        ("jsonl file", [find, "-c", catalogue, "--format", "jsonl"], [find, "-c", catalogue], into_file),
        ("jsonl pipe", [find, "-c", catalogue, "--format", "jsonl"], [find, "-c", catalogue], into_pipe),
    ]


def median_ratio(measured, reference, timed, output, rounds):
    """The median of rounds pairwise ratios, and the median times, in turns of which runs first."""
    ratios, mine, theirs = [], [], []
    timed(measured, output), timed(reference, output)
    for round_number in range(rounds):
        if round_number % 2 == 0:
            a = timed(measured, output)
            b = timed(reference, output)
        else:
            b = timed(reference, output)
            a = timed(measured, output)
        ratios.append(a / b)
        mine.append(a)
        theirs.append(b)
    return statistics.median(ratios), statistics.median(mine) * 1e3, statistics.median(theirs) * 1e3


LABELS = {
    "word": ("`zephyrine`", "`rg -i -F zephyrine`"),
    "subject": ("`--subject ZEPHYRINE`", "`rg -i -F ZEPHYRINE`"),
    "wc": ("`zephyrine`", "`wc -l`"),
    "jsonl file": ("`--format jsonl` into a file", "the table into a file"),
    "jsonl pipe": ("`--format jsonl` into a pipe", "the table into a pipe"),
}


def run(find, data_dir, rounds, smoke, sizes=None):
    rg = shutil.which("rg")
    if rg is None:
        if smoke:
            print("rg is not installed (Debian package ripgrep): the floor ratios are skipped")
            return []
        raise SystemExit("rg is not installed (Debian package ripgrep): the floor ratios compare with it")
    sizes = sizes or ([5000] if smoke else SIZES)
    output = os.path.join(data_dir, "floor-out.txt")
    print("\nmirvel-find at the floor of reading: the median of %d pairwise ratios of whole processes, "
          "interleaved, warm cache\n" % rounds)
    print("| entries | query | mirvel-find ms | reference | reference ms | ratio | mark |")
    print("|---:|---|---:|---|---:|---:|---:|")
    failures = []
    for entries in sizes:
        catalogue = os.path.join(data_dir, "catalogue-%d" % entries)
        if not os.path.exists(catalogue):
            generate(catalogue, entries)
        for name, measured, reference, timed in pairs_for(find, rg, catalogue):
            ratio, mine, theirs = median_ratio(measured, reference, timed, output, rounds)
            query, against = LABELS[name]
            print("| %d | %s | %.1f | %s | %.1f | %.2f | %.1f |" % (
                entries, query, mine, against, theirs, ratio, MARKS[name]))
            if ratio > MARKS[name]:
                failures.append("at %d entries %s takes %.2f times %s (mark %.1f)" % (
                    entries, query, ratio, against, MARKS[name]))
    remove(output)
    return failures if not smoke else []
