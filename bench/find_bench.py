"""Benchmark of mirvel-find on a generated catalogue, against rg, grep, iconv and wc.

The catalogue holds entries of all three layouts, written as mirvel writes
them (CR LF, code page 437 umlauts, a closing line after every run, some
disks catalogued twice), and one entry in a thousand holds a rare word in
its subject. Every program writes its answer to a file: GNU grep stops at
its first match when its output is /dev/null.

Then every format (the table, TSV, CSV, JSON Lines) into a file and into a
pipe that cat drains, interleaved with iconv into the same kind of output.

Then the inputs that once cost time or memory out of all proportion, in
find_hostile_bench.py.
"""
import os
import platform
import shutil

from bench_common import least_peak_memory_kib, remove
from find_catalogues import MIB, RARE_WORD, answer, duration, generate, limited, piped
from find_hostile_bench import hostile


def references_for(find, catalogue, smoke):
    """mirvel-find's commands, the references', and which is compared with which."""
    grep = ["env", "LC_ALL=C", "grep"]
    commands = {
        "find subject": [find, "-c", catalogue, "--subject", RARE_WORD],
        "find word": [find, "-c", catalogue, RARE_WORD.lower()],
        "find table": [find, "-c", catalogue],
        "grep subject": grep + ["-F", RARE_WORD, catalogue],
        "grep word": grep + ["-i", "-F", RARE_WORD.lower(), catalogue],
        "iconv": ["iconv", "-f", "CP437", "-t", "UTF-8", catalogue],
        "wc": ["wc", "-l", catalogue],
    }
    rg = shutil.which("rg")
    if rg:
        commands["rg word"] = [rg, "--no-config", "-i", "-F", RARE_WORD.lower(), catalogue]
    elif not smoke:
        raise SystemExit("rg is not installed (Debian package ripgrep): the benchmark compares with it")
    # query, its command, its reference, the mark, the grep that does the same
    rows = [
        ("`--subject %s`" % RARE_WORD, "find subject", "rg word", 1.0, "grep subject"),
        ("`%s`" % RARE_WORD.lower(), "find word", "rg word", 1.0, "grep word"),
        ("whole table", "find table", "iconv", 1.0, None),
    ]
    if not rg:
        print("rg is not installed (Debian package ripgrep): the word queries are compared with grep only\n")
        rows = [(query, mine, grep_name, mark, grep_name) for query, mine, _, mark, grep_name in rows[:2]] + rows[2:]
    return commands, rows


REFERENCE_NAMES = {
    "rg word": "`rg -i -F`",
    "iconv": "`iconv -f CP437 -t UTF-8`",
    "grep subject": "`LC_ALL=C grep -F`",
    "grep word": "`LC_ALL=C grep -i -F`",
}


# The word query by the portable path may take this many times the widest.
PORTABLE_MARK = 2.5


def vector_paths():
    """The vector paths of the byte search this machine can run, the widest last."""
    flags = set()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith(("flags", "Features")):
                    flags.update(line.split(":", 1)[1].split())
    except OSError:
        pass
    paths = ["words"]
    if platform.machine() == "x86_64":
        paths.append("sse2")
        paths += [path for path, flag in (("avx2", "avx2"), ("avx512", "avx512bw")) if flag in flags]
    elif platform.machine() == "aarch64":
        paths.append("neon")
    return paths


def speed(find, catalogue, output, rounds, smoke, against=None):
    commands, rows = references_for(find, catalogue, smoke)
    # The word query by each path, forced as mirvel-find allows it.
    paths = vector_paths()
    for path in paths:
        commands["word by " + path] = ["env", "MIRVEL_FIND_VECTORS=" + path] + commands["find word"]
    # The same queries by another build's mirvel-find, in the same rounds.
    queries = ["find subject", "find word", "find table"]
    if against:
        for name in queries:
            commands["against " + name] = [against] + commands[name][1:]
    # Warm the cache, then interleave: every round runs every program once,
    # so a slow moment of the machine hits all of them alike; the quickest
    # round of each counts, the one least disturbed.
    times = {name: [] for name in commands}
    for command in commands.values():
        duration(command, output)
    for _ in range(rounds):
        for name, command in commands.items():
            times[name].append(duration(command, output)[0])
    best = {name: min(values) * 1e3 for name, values in times.items()}

    size = os.path.getsize(catalogue)
    print("Catalogue: %.1f MB; quickest of %d interleaved rounds, warm cache, output to a file\n" % (
        size / 1e6, rounds))
    print("| query | mirvel-find ms | reference | reference ms | ratio | mark | grep ms | ratio to grep |"
          " times `wc -l` |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---:|")
    failures = []
    for query, mine, reference, mark, grep_name in rows:
        ratio = best[mine] / best[reference]
        to_grep = "%.1f | %.2f" % (best[grep_name], best[mine] / best[grep_name]) if grep_name else "- | -"
        print("| %s | %.1f | %s | %.1f | %.2f | %.1f | %s | %.2f |" % (
            query, best[mine], REFERENCE_NAMES[reference], best[reference], ratio, mark, to_grep,
            best[mine] / best["wc"]))
        if ratio > mark:
            failures.append("%s takes %.2f times %s (mark %.1f)" % (query, ratio, REFERENCE_NAMES[reference], mark))
    print("\n| vector path | word query ms | times the widest (%s) |" % paths[-1])
    print("|---|---:|---:|")
    widest = best["word by " + paths[-1]]
    for path in paths:
        print("| %s | %.1f | %.2f |" % (path, best["word by " + path], best["word by " + path] / widest))
    portable = best["word by words"] / widest
    print("\nThe portable path (64-bit words) takes %.2f times the widest on the word query (mark %.1f)." % (
        portable, PORTABLE_MARK))
    if portable > PORTABLE_MARK:
        failures.append("the portable path takes %.2f times the widest (mark %.1f)" % (portable, PORTABLE_MARK))
    if against:
        print("\n| query | this build ms | %s ms | ratio |" % against)
        print("|---|---:|---:|---:|")
        for name in queries:
            print("| %s | %.1f | %.1f | %.2f |" % (name, best[name], best["against " + name],
                                                  best[name] / best["against " + name]))
    print("\n`wc -l`, about the least any reading of the file can take: %.1f ms." % best["wc"])
    for reference in ("rg word", "grep word", "iconv"):
        if reference in best:
            print("%s: %.2f times `wc -l`." % (REFERENCE_NAMES[reference], best[reference] / best["wc"]))
    return failures


FORMATS = ["table", "tsv", "csv", "jsonl"]
# What each format may take, as a multiple of the table into the same kind
# of output (they write more bytes); None: shown, no mark.
FORMAT_MARKS = {"table": None, "tsv": None, "csv": 1.5, "jsonl": 1.5}




def outputs(find, catalogue, output, rounds):
    """Every format into a file and into a pipe, against iconv into the same."""
    commands = {fmt: [find, "-c", catalogue] + ([] if fmt == "table" else ["--format", fmt]) for fmt in FORMATS}
    commands["iconv"] = ["iconv", "-f", "CP437", "-t", "UTF-8", catalogue]
    # The reader of the pipe writes to /dev/null: the pipe is what is measured.
    kinds = {"file": lambda command: duration(command, output)[0],
             "pipe": lambda command: piped(command, os.devnull)}
    times = {(name, kind): [] for name in commands for kind in kinds}
    for name, command in commands.items():
        for kind, timed in kinds.items():
            timed(command)
    sizes = {}
    for round_number in range(rounds):
        for name, command in commands.items():
            for kind, timed in kinds.items():
                times[(name, kind)].append(timed(command))
                if round_number == 0 and kind == "file":
                    sizes[name] = os.path.getsize(output)
    best = {key: min(values) * 1e3 for key, values in times.items()}

    print("\nEvery format into a file and into a pipe (`| cat > /dev/null`), quickest of %d interleaved rounds:\n"
          % rounds)
    print("| output | MB | file ms | pipe ms | times iconv (file, pipe) | times the table (file, pipe) | mark |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    failures = []
    for name in FORMATS + ["iconv"]:
        file_ms, pipe_ms = best[(name, "file")], best[(name, "pipe")]
        to_iconv = (file_ms / best[("iconv", "file")], pipe_ms / best[("iconv", "pipe")])
        to_table = (file_ms / best[("table", "file")], pipe_ms / best[("table", "pipe")])
        mark = FORMAT_MARKS.get(name)
        if name == "table":
            mark_text = "pipe 1.0 times iconv"
            if to_iconv[1] > 1.0:
                failures.append("the table into a pipe takes %.2f times iconv into the same pipe (mark 1.0)"
                                % to_iconv[1])
        elif mark is not None:
            mark_text = "%.1f times the table" % mark
            for kind, ratio in zip(("file", "pipe"), to_table):
                if ratio > mark:
                    failures.append("%s into a %s takes %.2f times the table (mark %.1f)" % (name, kind, ratio, mark))
        else:
            mark_text = "-"
        label = "`iconv -f CP437 -t UTF-8`" if name == "iconv" else (
            "the table" if name == "table" else "`--format %s`" % name)
        print("| %s | %.1f | %.1f | %.1f | %.2f, %.2f | %s | %s |" % (
            label, sizes[name] / 1e6, file_ms, pipe_ms, to_iconv[0], to_iconv[1],
            "-" if name == "iconv" else "%.2f, %.2f" % to_table, mark_text))
    return failures


def memory(find, catalogues, output, smoke):
    largest = max(catalogues)
    print("\n| query | entries | peak RSS KiB | mark KiB |")
    print("|---|---:|---:|---:|")
    failures = []
    streaming = {}
    queries = [(entries, ["--subject", RARE_WORD]) for entries in sorted(catalogues)]
    queries += [(largest, [RARE_WORD.lower()]), (largest, []), (largest, ["--format", "csv"]),
                (largest, ["--format", "jsonl"]), (largest, ["--latest"]), (largest, ["--disks"]),
                (largest, ["--duplicates"])]
    for entries, arguments in queries:
        kib = least_peak_memory_kib([find, "-c", catalogues[entries]] + arguments, output, answer=output,
                                    readings=1 if smoke else 7)
        # The queries that stream, each entry shown as it comes, have the mark.
        filtering = arguments[:1] in (["--subject"], [RARE_WORD.lower()], [], ["--format"])
        if arguments[:1] == ["--subject"]:
            streaming[entries] = kib
        print("| %s | %d | %d | %s |" % ("`%s`" % " ".join(arguments) if arguments else "whole table", entries, kib,
                                         16 * MIB if filtering else "-"))
        if filtering and kib >= 16 * MIB:
            failures.append("%s peaks at %d KiB at %d entries" % (" ".join(arguments) or "the table", kib, entries))
    if len(streaming) > 1:
        print("\nA filtering query's peak at %d entries is %.2f times its peak at %d." % (
            largest, streaming[largest] / streaming[min(streaming)], min(streaming)))
    return failures


def run(binaries, data_dir, sizes, rounds, smoke, against=None):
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

    failures = speed(find, catalogues[largest], output, rounds, smoke, against)
    failures += outputs(find, catalogues[largest], output, rounds)
    failures += memory(find, catalogues, output, smoke)
    failures += hostile(find, data_dir, catalogues[min(sizes)], output, 1 if smoke else 3, smoke)
    remove(output)
    return failures if not smoke else []
