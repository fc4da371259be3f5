"""What both benchmarks share: the programs, the machine, memory readings."""
import os
import platform
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = ["mirvel", "mirvel-find", "generate_disk", "bench_floor"]


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def programs(build_dir, built):
    """The programs measured; built by this script unless a build is given."""
    if not built:
        run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
            stdout=subprocess.DEVNULL)
        run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2), "--target"] + TARGETS,
            stdout=subprocess.DEVNULL)
    found = {
        "mirvel": os.path.join(build_dir, "mirvel"),
        "mirvel-find": os.path.join(build_dir, "mirvel-find"),
        "generate": os.path.join(build_dir, "bench", "generate_disk"),
        "floor": os.path.join(build_dir, "bench", "bench_floor"),
    }
    for path in found.values():
        if not os.access(path, os.X_OK):
            raise SystemExit("%s is not built" % path)
    return found


def remove(path):
    # A read-only file needs no permission to be removed, and a chmod here
    # would follow a link to whatever it names. Only a file or a link is
    # removed: an output that is a device (/dev/null) stays where it is.
    if os.path.islink(path) or os.path.isfile(path):
        os.unlink(path)


def least_peak_memory_kib(command, output, stdin=b"", answer=None, readings=7):
    """The peak of a run that writes output (removed first); answer takes its standard output."""
    # The least of several runs (seven unless told): the kernel's count
    # wobbles by up to a few hundred KiB from run to run (where the loader
    # places things), whatever the program does, and that noise only ever adds.
    peaks = []
    for _ in range(readings):
        remove(output)
        with open(answer or os.devnull, "wb") as out:
            result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, input=stdin, stdout=out,
                                    stderr=subprocess.PIPE)
        if result.returncode not in (0, 1):
            raise RuntimeError("%s: status %d, %s" % (command, result.returncode, result.stderr.decode()))
        peaks.append(int(result.stderr.decode().strip().splitlines()[-1]))
    return min(peaks)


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
    return "Linux %s, %s, %d cores, %s" % (platform.release(), model, os.cpu_count() or 0, platform.machine())
