#!/usr/bin/env python3
"""Benchmarks of mirvel and mirvel-find.

mirvel against the floor of its job and a head pipeline: generates source
directories once (outside the timing), then times mirvel, the floor program
and `find | xargs head` interleaved, round after round, and reports the quickest rounds,
system calls per file, peak memory and heap allocations.

mirvel on a full 1.44 MB diskette image (--image), read directly, against
copying it out with mcopy -s and cataloguing the copy.

mirvel-find --show (--show) on 100 answers over 10 full 1.44 MB images
against an `mtype` call for each of the same files.

mirvel-find (--find) against rg, grep, iconv and wc on a generated catalogue,
each the quickest of interleaved rounds, every format into a file and into
a pipe against iconv into the same, then the hostile inputs (a 100 MB
line from a pipe, a 20 KB word on a 2 MB line, 10,000 stars, an unfinished
run as CSV, --duplicates with every entry twice, /dev/zero) with their marks.

mirvel-find at the floor of reading (--floor): on 10,000, 100,000 and
1,000,000 entries, the word query and --subject as ratios to rg -i -F, the
word query to wc -l, JSON Lines to the table into a file and into a pipe;
each the median of pairwise ratios of interleaved whole processes.

How mirvel-find's cost grows (--scaling): inputs built to cost out of
proportion, each at one size and at four times it (--duplicates on keys of
one hash, many words, long star runs, every entry a run of its own), four
times the input at most six times the time, and memory that does not grow
with the number of runs. --compare PROGRAM measures another mirvel-find the
same way, without marks.

    python3 bench/bench.py                 # mirvel: 1,000, 10,000 and 100,000 files
    python3 bench/bench.py --image         # mirvel: a full 1.44 MB diskette image
    python3 bench/bench.py --show          # mirvel-find --show: 100 texts on 10 images
    python3 bench/bench.py --find          # mirvel-find: 10,000 and 1,000,000 entries
    python3 bench/bench.py --floor         # mirvel-find: its ratios to rg, wc -l and the table
    python3 bench/bench.py --scaling       # mirvel-find: how its cost grows
    python3 bench/bench.py --smoke         # all, small and once: keeps them working

Each exits 1 when a mark is missed (never under --smoke). --built DIR uses
the programs of a build that exists instead of building its own.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

import find_bench
import floor_bench
import image_bench
import scaling_bench
import show_bench
from bench_common import ROOT, least_peak_memory_kib, machine, programs, remove, run


def source_directory(binaries, data_dir, files):
    directory = os.path.join(data_dir, "disk-%d" % files)
    marker = os.path.join(directory, ".complete")
    if not os.path.exists(marker):
        # Made under another name and renamed whole: a generator that fails
        # (it says why, and run raises) leaves no half-made disk to be taken
        # for the real one next time.
        partial = directory + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        try:
            run([binaries["generate"], partial, str(files)])
            open(os.path.join(partial, ".complete"), "w").close()
            shutil.rmtree(directory, ignore_errors=True)
            os.rename(partial, directory)
        finally:
            shutil.rmtree(partial, ignore_errors=True)
    return directory


def commands(binaries, directory, output):
    mirvel = [binaries["mirvel"], "/S" + directory, "/D" + output]
    floor = [binaries["floor"], directory, output]
    head = ["sh", "-c", 'find "$1" -maxdepth 1 -type f -print0 | xargs -0 head -q -n 2 > "$2"', "sh", directory,
            output]
    return {"mirvel": mirvel, "floor": floor, "head": head}


def timed(command, output):
    remove(output)
    start = time.perf_counter()
    subprocess.run(command, input=b"12\n", stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def syscalls(command, output, files):
    remove(output)
    log = output + ".strace"
    subprocess.run(["strace", "-f", "-c", "-o", log] + command, input=b"12\n", stdout=subprocess.DEVNULL,
                   check=True)
    total = 0
    with open(log) as summary:
        for line in summary:
            if line.strip().endswith("total"):
                # "% time, seconds, usecs/call, calls, [errors,] total"
                total = int(line.split()[3])
    os.unlink(log)
    return total / files


def peak_memory_kib(command, output):
    return least_peak_memory_kib(command, output, stdin=b"12\n")


def heap_allocations(command, output):
    remove(output)
    result = subprocess.run(["valgrind", "--tool=memcheck"] + command, input=b"12\n", stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True)
    match = re.search(r"total heap usage: ([\d,]+) allocs", result.stderr.decode())
    return int(match.group(1).replace(",", "")) if match else -1


def disk_benchmark(binaries, options):
    sizes = [100] if options.smoke else [int(size) for size in (options.sizes or "1000,10000,100000").split(",")]
    rounds = 1 if options.smoke else options.rounds
    directories = {files: source_directory(binaries, options.data, files) for files in sizes}
    output = os.path.join(options.data, "out.txt")

    # Warm the cache, then interleave: every round runs every program on
    # every size, so a slow moment of the machine hits all of them alike.
    times = {(files, name): [] for files in sizes for name in ("mirvel", "floor", "head")}
    for files in sizes:
        for name, command in commands(binaries, directories[files], output).items():
            timed(command, output)
    for _ in range(rounds):
        for files in sizes:
            for name, command in commands(binaries, directories[files], output).items():
                times[(files, name)].append(timed(command, output))

    # Load only ever adds time, so each program's quickest round is the one
    # that says most about it.
    print("Rounds: %d, the quickest of each, warm cache\n" % rounds)
    print("| files | mirvel µs/file | floor µs/file | head µs/file | mirvel/floor | head/mirvel |"
          " syscalls/file | peak RSS KiB | heap allocs |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    failures = []
    memory = {}
    for files in sizes:
        quickest = {name: min(times[(files, name)]) * 1e6 / files for name in ("mirvel", "floor", "head")}
        mirvel_command = commands(binaries, directories[files], output)["mirvel"]
        calls = syscalls(mirvel_command, output, files) if shutil.which("strace") else float("nan")
        memory[files] = peak_memory_kib(mirvel_command, output)
        heap = heap_allocations(mirvel_command, output) if files <= 10000 and shutil.which("valgrind") else None
        print("| %d | %.2f | %.2f | %.2f | %.3f | %.2f | %.2f | %d | %s |" % (
            files, quickest["mirvel"], quickest["floor"], quickest["head"], quickest["mirvel"] / quickest["floor"],
            quickest["head"] / quickest["mirvel"], calls, memory[files], "-" if heap is None else heap))
        if files >= 100000:
            if quickest["mirvel"] > 1.25 * quickest["floor"]:
                failures.append("mirvel over 1.25 times the floor at %d files" % files)
            if quickest["mirvel"] >= quickest["head"]:
                failures.append("mirvel not faster than the head pipeline at %d files" % files)
        if calls > 6 and not options.smoke:
            failures.append("%.2f system calls per file at %d files" % (calls, files))
        if memory[files] >= 2048:
            failures.append("peak memory %d KiB at %d files" % (memory[files], files))
    if len(memory) > 1 and not options.smoke:
        low, high = memory[min(memory)], memory[max(memory)]
        if abs(high - low) > 0.05 * low:
            failures.append("peak memory changes with the directory: %d KiB and %d KiB" % (low, high))
    remove(output)
    return failures if not options.smoke else []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--find", action="store_true", help="benchmark mirvel-find instead of mirvel")
    parser.add_argument("--image", action="store_true", help="benchmark mirvel on a diskette image")
    parser.add_argument("--sizes", help="files (mirvel) or entries (mirvel-find), comma-separated")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--data", default=os.path.join(ROOT, "build-bench", "data"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--built", help="a build directory whose programs to measure, as they are")
    parser.add_argument("--show", action="store_true", help="benchmark mirvel-find --show on diskette images")
    parser.add_argument("--floor", action="store_true", help="mirvel-find's ratios to rg, wc -l and the table")
    parser.add_argument("--scaling", action="store_true", help="how mirvel-find's cost grows with its input")
    parser.add_argument("--compare", help="with --scaling: another mirvel-find, measured without marks")
    parser.add_argument("--smoke", action="store_true", help="every benchmark, small, one round, no marks checked")
    parser.add_argument("--against", help="another mirvel-find whose queries to time in the same rounds")
    options = parser.parse_args()

    binaries = programs(options.built or options.build, built=bool(options.built))
    os.makedirs(options.data, exist_ok=True)
    print("Machine: %s" % machine())
    failures = []
    if options.smoke or not (options.find or options.image or options.scaling or options.show or options.floor):
        failures += disk_benchmark(binaries, options)
    if options.smoke or options.image:
        failures += image_bench.run_benchmark(binaries, options.data, options.rounds, options.smoke)
    if options.smoke or options.show:
        failures += show_bench.run_benchmark(binaries, options.data, options.rounds, options.smoke)
    if options.smoke or options.scaling:
        failures += scaling_bench.run(binaries["mirvel-find"], options.data, 1 if options.smoke else 5, options.smoke)
        if options.compare:
            print("\nThe same for %s (no marks):" % options.compare)
            scaling_bench.run(options.compare, options.data, 1 if options.smoke else 3, options.smoke, marks=False)
    if options.smoke or options.find:
        sizes = [5000] if options.smoke else [int(size) for size in (options.sizes or "10000,1000000").split(",")]
        failures += find_bench.run(binaries, options.data, sizes, 1 if options.smoke else options.rounds,
                                   options.smoke, options.against)
    if options.smoke or options.floor:
        sizes = [int(size) for size in options.sizes.split(",")] if options.sizes and not options.smoke else None
        failures += floor_bench.run(binaries["mirvel-find"], options.data, 1 if options.smoke else options.rounds,
                                    options.smoke, sizes)
    for failure in failures:
        print("SHORT: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
