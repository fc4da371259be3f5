#!/usr/bin/env python3
"""Benchmark of a mirvel run against the floor of the job and a head pipeline.

Generates source directories once (outside the timing), then times mirvel,
the floor program and `find | xargs head` interleaved, round after round, and
reports medians, system calls per file, peak memory and heap allocations.

    python3 bench/bench.py                 # 1,000, 10,000 and 100,000 files
    python3 bench/bench.py --smoke         # 100 files, one round: keeps it working
"""
import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(build_dir):
    run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2), "--target", "mirvel", "generate_disk",
         "bench_floor"], stdout=subprocess.DEVNULL)
    return {
        "mirvel": os.path.join(build_dir, "mirvel"),
        "generate": os.path.join(build_dir, "bench", "generate_disk"),
        "floor": os.path.join(build_dir, "bench", "bench_floor"),
    }


def source_directory(binaries, data_dir, files):
    directory = os.path.join(data_dir, "disk-%d" % files)
    marker = os.path.join(directory, ".complete")
    if not os.path.exists(marker):
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        run([binaries["generate"], directory, str(files)])
        open(marker, "w").close()
    return directory


def remove(path):
    # A read-only file needs no permission to be removed, and a chmod here
    # would follow a link to whatever it names.
    if os.path.lexists(path):
        os.unlink(path)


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
    # The least of seven runs: the kernel's count wobbles by up to a few
    # hundred KiB from run to run (where the loader places things), whatever
    # the program does, and that noise only ever adds.
    readings = []
    for _ in range(7):
        remove(output)
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, input=b"12\n", stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=True)
        readings.append(int(result.stderr.decode().strip().splitlines()[-1]))
    return min(readings)


def heap_allocations(command, output):
    remove(output)
    result = subprocess.run(["valgrind", "--tool=memcheck"] + command, input=b"12\n", stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True)
    match = re.search(r"total heap usage: ([\d,]+) allocs", result.stderr.decode())
    return int(match.group(1).replace(",", "")) if match else -1


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %s, %d cores, %s" % (platform.node() and "Linux " + platform.release(), model, os.cpu_count() or 0,
                                     platform.machine())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--data", default=os.path.join(ROOT, "build-bench", "data"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--smoke", action="store_true", help="100 files, one round, no claims checked")
    options = parser.parse_args()
    sizes = [100] if options.smoke else [int(size) for size in options.sizes.split(",")]
    rounds = 1 if options.smoke else options.rounds

    binaries = build(options.build)
    os.makedirs(options.data, exist_ok=True)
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

    print("Machine: %s" % machine())
    print("Rounds: %d, medians, warm cache\n" % rounds)
    print("| files | mirvel µs/file | floor µs/file | head µs/file | mirvel/floor | head/mirvel |"
          " syscalls/file | peak RSS KiB | heap allocs |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    failures = []
    memory = {}
    for files in sizes:
        median = {name: statistics.median(times[(files, name)]) * 1e6 / files for name in ("mirvel", "floor", "head")}
        mirvel_command = commands(binaries, directories[files], output)["mirvel"]
        calls = syscalls(mirvel_command, output, files) if shutil.which("strace") else float("nan")
        memory[files] = peak_memory_kib(mirvel_command, output)
        heap = heap_allocations(mirvel_command, output) if files <= 10000 and shutil.which("valgrind") else None
        print("| %d | %.2f | %.2f | %.2f | %.3f | %.2f | %.2f | %d | %s |" % (
            files, median["mirvel"], median["floor"], median["head"], median["mirvel"] / median["floor"],
            median["head"] / median["mirvel"], calls, memory[files], "-" if heap is None else heap))
        if files >= 100000:
            if median["mirvel"] > 1.35 * median["floor"]:
                failures.append("mirvel over 1.35 times the floor at %d files" % files)
            if median["mirvel"] >= median["head"]:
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
    for failure in failures:
        print("SHORT: " + failure)
    return 1 if failures and not options.smoke else 0


if __name__ == "__main__":
    sys.exit(main())
