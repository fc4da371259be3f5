"""mirvel on a full 1.44 MB diskette image, read directly, against the way
a user had before: copying the files out with `mcopy -s` and cataloguing the
copy. Run by bench.py --image; it needs mtools.

The image is made once (outside the timing): a FAT12 diskette formatted by
mformat whose root directory is full (223 generated texts and the label, each padded with
more lines of text so that together they fill the disk). Each way is timed
interleaved with the other, round after round; the quickest round of each
counts. Its mark: read directly, at most half the time of the copy and its
catalogue.
"""
import os
import shutil
import subprocess
import time

from bench_common import least_peak_memory_kib, remove, run

FILES = 223  # a 1.44 MB diskette's root directory holds 224 entries, one the label
MTOOLS = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C.UTF-8")


def full_image(binaries, data_dir):
    image = os.path.join(data_dir, "full-1440.img")
    if os.path.exists(image):
        return image
    # The texts and the image are made under other names, and only the
    # whole image is renamed into place: a step that fails (the generator
    # says why) leaves nothing half-made to be taken for the image.
    texts = os.path.join(data_dir, "image-texts.partial")
    partial = image + ".partial"
    try:
        make_full_image(binaries, texts, partial)
        os.rename(partial, image)
    finally:
        shutil.rmtree(texts, ignore_errors=True)
        remove(partial)
    return image


def make_full_image(binaries, texts, partial):
    shutil.rmtree(texts, ignore_errors=True)
    os.makedirs(texts)
    run([binaries["generate"], texts, str(FILES)])
    # The disk's 2,847 clusters of 512 bytes shared by the files: 13 for
    # the first 171 files, 12 for the rest, each file ending in its last.
    names = sorted(os.listdir(texts))
    line = b"Rundspruch Relais Mailbox Digipeater Antenne Bake QSL 73\r\n"
    for index, name in enumerate(names):
        share = (13 if index < 2847 - 12 * FILES else 12) * 512 - len(line)
        with open(os.path.join(texts, name), "ab") as text:
            text.write(line * ((share - text.tell()) // len(line)))
    remove(partial)
    run(["mformat", "-i", partial, "-C", "-f", "1440", "-v", "FULL", "::"], env=MTOOLS)
    run(["mcopy", "-i", partial] + [os.path.join(texts, name) for name in names] + ["::/"], env=MTOOLS)


def free_bytes(image):
    listing = subprocess.run(["mdir", "-i", image, "::"], env=MTOOLS, stdout=subprocess.PIPE, check=True).stdout
    for line in listing.decode().splitlines():
        if line.strip().endswith("bytes free"):
            return int("".join(ch for ch in line if ch.isdigit()))
    return -1


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, input=b"12\n", stdout=subprocess.DEVNULL, check=True, **kwargs)
    return time.perf_counter() - start


def run_benchmark(binaries, data_dir, rounds, smoke):
    if not all(shutil.which(tool) for tool in ("mformat", "mcopy", "mdir")):
        print("\nThe image benchmark is skipped: mtools is not installed (Debian package mtools)")
        return []
    image = full_image(binaries, data_dir)
    output = os.path.join(data_dir, "image-out.txt")
    copy = os.path.join(data_dir, "image-copy")
    direct = [binaries["mirvel"], "/S" + image, "/D" + output]
    copied = ["sh", "-c", 'rm -rf "$1" && mkdir "$1" && mcopy -s -i "$2" "::*" "$1/" && "$3" "/S$1" "/D$4"', "sh",
              copy, image, binaries["mirvel"], output]
    on_copy = [binaries["mirvel"], "/S" + copy, "/D" + output]

    ways = {"direct": direct, "copied": copied, "copy alone": on_copy}
    times = {name: [] for name in ways}
    for name, command in ways.items():  # warm the cache
        remove(output)
        timed(command, env=MTOOLS)
    for _ in range(1 if smoke else rounds):
        for name, command in ways.items():
            remove(output)
            times[name].append(timed(command, env=MTOOLS))
    remove(output)
    subprocess.run(direct, input=b"12\n", stdout=subprocess.DEVNULL, check=True)
    with open(output, "rb") as catalogue:
        entries = catalogue.read().count(b"\n") - 1
    peak = least_peak_memory_kib(direct, output, stdin=b"12\n")
    quickest = {name: min(values) * 1000 for name, values in times.items()}
    ratio = quickest["direct"] / quickest["copied"]

    print("\n### A full 1.44 MB diskette image\n")
    print("%d files, %d bytes free on the image, %d catalogue entries; quickest of %d interleaved rounds\n" % (
        FILES, free_bytes(image), entries, 1 if smoke else rounds))
    print("| way | ms |")
    print("|---|---:|")
    print("| mirvel on the image | %.2f |" % quickest["direct"])
    print("| `mcopy -s` out, then mirvel on the copy | %.2f |" % quickest["copied"])
    print("| (mirvel on the copy alone) | %.2f |" % quickest["copy alone"])
    print("\nread directly: %.3f times the copy's way (mark: at most 0.5); peak RSS %d KiB" % (ratio, peak))
    shutil.rmtree(copy, ignore_errors=True)
    remove(output)
    failures = []
    if ratio > 0.5:
        failures.append("the image read directly takes %.3f times the copy's way" % ratio)
    return failures if not smoke else []
