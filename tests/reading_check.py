"""Random catalogues and queries, answered by mirvel-find and by the plain
reading in reading_reference.py, which must agree.

    python3 reading_check.py MIRVEL_FIND [--seed N] [--cases N] [--keep DIR]

The catalogues and queries are drawn in reading_cases.py; this script runs
each case through mirvel-find and compares its output and status with the
plain reading's.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

# The check runs from the source tree, which it leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reading_reference as ref  # noqa: E402
from reading_cases import RAW, catalogue, query  # noqa: E402


# ------------------------------------------------------- comparing


def argv_of(args):
    """The arguments as typed: code page 437 texts in UTF-8, or after RAW
    as they stand."""
    out = []
    raw = False
    for a in args:
        if a is RAW:
            raw = True
        elif raw:
            out.append(a.encode() if isinstance(a, str) else a)
        else:
            out.append(a.decode("cp437").encode())
    return out


def run_find(find, catalogue_path, args, extra, how="file"):
    """mirvel-find on the catalogue given by name, through a pipe on
    standard input, or as a standard input that is the file."""
    words = argv_of(args)
    if how == "pipe":
        with open(catalogue_path, "rb") as f:
            data = f.read()
        done = subprocess.run(find + ["-c", "-"] + extra + words, input=data, capture_output=True, timeout=60)
    elif how.startswith("stdin-at-"):
        # A standard input that is the file, read from where it stands.
        with open(catalogue_path, "rb") as f:
            f.seek(int(how[len("stdin-at-") :]))
            done = subprocess.run(find + ["-c", "-"] + extra + words, stdin=f, capture_output=True, timeout=60)
    elif how == "stdin-file":
        with open(catalogue_path, "rb") as f:
            done = subprocess.run(find + ["-c", "-"] + extra + words, stdin=f, capture_output=True, timeout=60)
    elif how in ("drive", "default"):
        # mirvel's own default, d:\\afu, through the directory that stands for d:.
        env = dict(os.environ, MIRVEL_DRIVE_D=os.path.dirname(catalogue_path))
        given = ["-c", "d:\\" + os.path.basename(catalogue_path)] if how == "drive" else []
        done = subprocess.run(find + given + extra + words, capture_output=True, timeout=60, env=env)
    else:
        done = subprocess.run(find + ["-c", catalogue_path] + extra + words, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def describe(args):
    return " ".join(repr(a) for a in argv_of(args))


def check_case(find, workdir, seed, keep):
    rng = random.Random(seed)
    data = catalogue(rng)
    args, q = query(rng, data)
    path = os.path.join(workdir, "afu")
    with open(path, "wb") as f:
        f.write(data)
    expected, expected_status = ref.answer(data, q)
    # A moved JAS marker after a hand edit that no writer could have made:
    # its sender, addressee and date are not told by the layout, so such
    # cases are compared without them, and not at all where the query
    # depends on them.
    entries, _, _, _ = ref.read_catalogue(data)
    if any(e.get("unsure") for e in entries) and any(k in q for k in ("from", "to", "since", "until", "duplicates")):
        return None, args
    how = rng.choice(["file", "file", "file", "pipe", "stdin-file", "drive", "default", "stdin-at"])
    if how == "stdin-at":
        starts = [0] + [i + 1 for i, b in enumerate(data) if b == 0x0A]
        offset = rng.choice(starts) if rng.random() < 0.7 else rng.randint(0, len(data))
        how = "stdin-at-%d" % offset
        expected, expected_status = ref.answer(data, q, offset)
    status, out, err = run_find(find, path, args, ["--format", "jsonl"], how)
    problems = []
    if q.get("error"):
        if status != 2 or out or not err.startswith(b"mirvel-find: ") or err.count(b"\n") != 1:
            problems.append("a bad value gives status %d, output %r, message %r" % (status, out[:80], err))
        return problems, args
    if status != expected_status:
        problems.append("status %d, expected %d (%s)" % (status, expected_status, err.decode(errors="replace").strip()))
    try:
        got = [json.loads(line) for line in out.decode("utf-8").splitlines()]
    except (UnicodeDecodeError, json.JSONDecodeError) as failure:
        got = None
        problems.append("output is not JSON Lines: %s" % failure)
    unsure = set()
    for record in expected:
        if isinstance(record, dict) and record.pop("_unsure", False):
            unsure.add(record["line"])
    if got is not None and unsure:
        for record in got + expected:
            if record.get("line") in unsure:
                for key in ("from", "to", "date"):
                    record.pop(key, None)
    if got is not None and not q.get("count") and got != expected:
        problems.append(first_difference(got, expected))
    offset = int(how[len("stdin-at-") :]) if how.startswith("stdin-at-") else 0
    _, _, others, first_other = ref.read_catalogue(data, offset)
    if others:
        said = "%d %s neither an entry nor a closing line (the first is line %d)" % (
            others,
            "line is" if others == 1 else "lines are",
            first_other,
        )
        if said.encode() not in err:
            problems.append("standard error %r does not say %r" % (err, said))
    elif b"neither an entry" in err:
        problems.append("standard error %r names other lines, expected none" % err)
    count_status, count_out, _ = run_find(find, path, args, ["--count"], how)
    count = len(expected)
    if count_out.strip() != str(count).encode() or count_status != expected_status:
        problems.append("--count gives %r (status %d), expected %d (status %d)" % (count_out.strip(), count_status, count, expected_status))
    if problems and keep:
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "case-%d.afu" % seed), "wb") as f:
            f.write(data)
        with open(os.path.join(keep, "case-%d.args" % seed), "w") as f:
            f.write(describe(args) + "\n" + "\n".join(problems) + "\n")
    return problems, args


def first_difference(got, expected):
    for index, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            keys = [k for k in set(a) | set(b) if a.get(k) != b.get(k)]
            return "record %d differs in %s: got %s, expected %s" % (
                index,
                ",".join(sorted(keys)),
                {k: a.get(k) for k in keys},
                {k: b.get(k) for k in keys},
            )
    return "got %d records, expected %d; first extra: %s" % (
        len(got),
        len(expected),
        (got[len(expected)] if len(got) > len(expected) else expected[len(got)]),
    )


def main():
    parser = argparse.ArgumentParser()
    # The program, after the emulator that runs it where the build is for
    # another processor.
    parser.add_argument("find", nargs="+")
    parser.add_argument("--seed", type=int, default=20261224)
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--keep", help="a directory for the catalogues of failing cases")
    parser.add_argument("--show", type=int, default=10, help="how many failing cases to describe")
    options = parser.parse_args()
    failures = 0
    skipped = 0
    with tempfile.TemporaryDirectory(prefix="reading-check-") as workdir:
        for case in range(options.cases):
            seed = options.seed * 100003 + case
            problems, args = check_case(options.find, workdir, seed, options.keep)
            if problems is None:
                skipped += 1
            elif problems:
                failures += 1
                if failures <= options.show:
                    print("case seed %d: mirvel-find %s" % (seed, describe(args)))
                    for problem in problems:
                        print("   ", problem)
    print("%d cases, %d disagreements, %d left out" % (options.cases, failures, skipped))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
