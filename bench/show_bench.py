"""mirvel-find --show against mtype: 100 answers spread over 10 full 1.44 MB
diskette images, each answer's text shown by one query, against one
`mtype` call for each of the same files. Run by bench.py --show; it needs
mtools.

The images and their catalogue are made once (outside the timing): each
image holds 10 mailbox messages padded so that together they fill it, and
mirvel catalogues each under its number. Each way is timed interleaved with
the other, round after round; the quickest round of each counts. Its mark:
--show at most the time of the mtype calls.
"""
import os
import shutil
import subprocess
import time

from bench_common import remove, run

IMAGES = 10
FILES = 10  # on each image: 100 answers in all
MTOOLS = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C.UTF-8")
CLUSTERS = 2847  # the data clusters of a 1.44 MB diskette, 512 bytes each


def library(binaries, data_dir):
    """The images disk01.img to disk10.img and their catalogue."""
    directory = os.path.join(data_dir, "show-library")
    catalogue = os.path.join(directory, "afu.txt")
    if os.path.exists(catalogue):
        return directory, catalogue
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    line = b"Rundspruch Relais Mailbox Digipeater Antenne Bake QSL 73\r\n"
    for disk in range(1, IMAGES + 1):
        texts = os.path.join(directory, "texts")
        shutil.rmtree(texts, ignore_errors=True)
        os.makedirs(texts)
        # Mailbox messages, each a header that mirvel catalogues and its
        # subject, padded so that together they fill the disk.
        names = ["MSG%02d%02d.TXT" % (disk, index) for index in range(FILES)]
        for index, name in enumerate(names):
            share = (CLUSTERS // FILES - (1 if index == 0 else 0)) * 512 - len(line)
            with open(os.path.join(texts, name), "wb") as text:
                text.write(b"QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #%04d AMSAT  2345 Bytes\r\n" % index)
                text.write(b"Bahndaten AO-13, Teil %d von Disk %d\r\n" % (index, disk))
                text.write(line * ((share - text.tell()) // len(line)))
        image = os.path.join(directory, "disk%02d.img" % disk)
        run(["mformat", "-i", image, "-C", "-f", "1440", "-v", "DISK%02d" % disk, "::"], env=MTOOLS)
        run(["mcopy", "-i", image] + [os.path.join(texts, name) for name in names] + ["::/"], env=MTOOLS)
        shutil.rmtree(texts)
        subprocess.run([binaries["mirvel"], "/S" + image, "/D" + catalogue + ".partial"], input=b"%d\n" % disk,
                       stdout=subprocess.DEVNULL, check=True)
    os.chmod(catalogue + ".partial", 0o644)
    os.rename(catalogue + ".partial", catalogue)
    return directory, catalogue


def answers(binaries, catalogue):
    """The disk and name of every entry, as the query shows them."""
    listing = subprocess.run([binaries["mirvel-find"], "-c", catalogue, "--disk", "1-%d" % IMAGES, "--format", "tsv"],
                             stdout=subprocess.PIPE, check=True).stdout.decode()
    rows = [row.split("\t") for row in listing.splitlines()[1:]]
    return [(int(row[0]), row[1]) for row in rows]


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True, env=env)
    return time.perf_counter() - start


def run_benchmark(binaries, data_dir, rounds, smoke):
    if not all(shutil.which(tool) for tool in ("mformat", "mcopy", "mtype")):
        print("\nThe --show benchmark is skipped: mtools is not installed (Debian package mtools)")
        return []
    directory, catalogue = library(binaries, data_dir)
    found = answers(binaries, catalogue)
    template = os.path.join(directory, "disk%02d.img")
    show = [binaries["mirvel-find"], "-c", catalogue, "--disk", "1-%d" % IMAGES, "--show", "--disk-path", template]
    mtypes = [["mtype", "-i", template % disk, "::/" + name] for disk, name in found]
    environment = dict(MTOOLS, LC_ALL="C.UTF-8")

    def mtype_all():
        start = time.perf_counter()
        for command in mtypes:
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True, env=MTOOLS)
        return time.perf_counter() - start

    shown = subprocess.run(show, stdout=subprocess.PIPE, check=True, env=environment).stdout
    timed(show, environment)  # warm the cache
    mtype_all()
    times = {"show": [], "mtype": []}
    for _ in range(1 if smoke else rounds):
        times["show"].append(timed(show, environment))
        times["mtype"].append(mtype_all())
    quickest = {name: min(values) * 1000 for name, values in times.items()}
    ratio = quickest["show"] / quickest["mtype"]
    text_bytes = sum(os.path.getsize(os.path.join(directory, "disk%02d.img" % disk)) for disk in range(1, IMAGES + 1))

    print("\n### --show over a library of images\n")
    print("%d answers on %d images of 1.44 MB (%d bytes of images, %d bytes shown); quickest of %d interleaved "
          "rounds\n" % (len(found), IMAGES, text_bytes, len(shown), 1 if smoke else rounds))
    print("| way | ms |")
    print("|---|---:|")
    print("| mirvel-find --show, one query | %.2f |" % quickest["show"])
    print("| `mtype` of each file, %d calls | %.2f |" % (len(mtypes), quickest["mtype"]))
    print("\n--show: %.3f times the mtype calls (mark: at most 1)" % ratio)
    failures = []
    if len(found) != IMAGES * FILES:
        failures.append("the catalogue holds %d answers, not %d" % (len(found), IMAGES * FILES))
    if ratio > 1:
        failures.append("--show takes %.3f times the mtype calls" % ratio)
    return failures if not smoke else []
