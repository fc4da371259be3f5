"""The random cases of reading_check.py: catalogues built the way mirvel
writes its entries (from random mailbox headers, JAS listing rows and
DX-cluster lines, cut short at random), then edited as people and failures
edit them: trailing blanks stripped, columns disturbed, stopped runs and
re-scans, impossible dates, five-digit disks, CR CR LF and bare LF line
ends, a Ctrl-Z with bytes after it, lines of other programs; and queries
drawn from what each catalogue holds.
"""

import datetime

import reading_reference as ref

WEEKDAYS = [b"Mo", b"Di", b"Mi", b"Do", b"Fr", b"Sa", b"So"]
CALL_CHARS = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
TEXT_CHARS = (
    b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789      .,-:/*?#@<>"
    + bytes([0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 0x82, 0x90, 0x86, 0x8F, 0x87, 0x80, 0xA4, 0xA5])
)
ODD_BYTES = bytes([0x00, 0x01, 0x09, 0x0D, 0x1A, 0x7F, 0xFF, 0x22, 0x5C])


def text(rng, low, high, odd=0.02):
    n = rng.randint(low, high)
    out = bytearray()
    for _ in range(n):
        if rng.random() < odd:
            out.append(rng.choice(ODD_BYTES))
        else:
            out.append(rng.choice(TEXT_CHARS))
    return bytes(out)


def call(rng, low=3, high=6):
    return bytes(rng.choice(CALL_CHARS) for _ in range(rng.randint(low, high)))


def sub(line, start, count):
    """SubText: count bytes from the 1-based position start, as far as the
    line reaches."""
    return line[start - 1 : start - 1 + count]


def short_date(rng, impossible=0.1):
    if rng.random() < impossible:
        day, month = rng.choice([(29, 2), (30, 2), (31, 4), (31, 6), (0, 5), (32, 1), (12, 13), (31, 11)])
    else:
        day, month = rng.randint(1, 28), rng.randint(1, 12)
    if rng.random() < 0.05:
        day, month = 29, 2  # exists in leap years only
    year = rng.choice([80, 84, 93, 96, 99, 0, 4, 20, 26, 79])
    return b"%02d.%02d.%02d" % (day, month, year), year


def cut(rng, line, chance):
    if rng.random() < chance:
        return line[: rng.randint(0, len(line))]
    return line


# ------------------------------------------------------- source texts


def mail_source(rng):
    k = rng.randint(1, 8)
    l1 = bytearray(b" " * 80)
    l1[0:k] = call(rng, k, k)
    l1[k + 1] = ord("@")
    route = call(rng, 3, 7)
    l1[k + 2 : k + 2 + len(route)] = route[: 17 - (k + 2)]
    del l1[17:]
    l1 += b"de:" + call(rng, 3, 7).ljust(7) + short_date(rng)[0] + b" "
    l1 += b"12:34z  #4" + text(rng, 7, 7) + text(rng, 0, 20)
    l2 = text(rng, 0, 60)
    if rng.random() < 0.1:
        at = rng.randint(0, len(l2))
        l2 = l2[:at] + b" <JAS> " + l2[at:]
    return ("mail", cut(rng, bytes(l1), 0.25), l2)


def jas_source(rng):
    month, day = rng.randint(1, 12), rng.randint(1, 31)
    if rng.random() < 0.1:
        month, day = 2, 29
    row = b"%04d %02d/%02d 1432z  " % (rng.randint(0, 9999), month, day)
    row += call(rng, 3, 7).ljust(8) + rng.choice([b"ALL", call(rng)]).ljust(8) + text(rng, 0, 50)
    return ("jas", b"", cut(rng, row, 0.3))


def cluster_source(rng):
    l1 = call(rng).ljust(7) + b"Msg #1234  de " + call(rng) + b" 05-Aug-1993 2130Z"
    l1 = l1.ljust(50) + text(rng, 0, 50)
    return ("cluster", cut(rng, l1, 0.2), b"")


def write_entry(disk, name, source, year):
    """One entry as mirvel writes it."""
    kind, l1, l2 = source
    prefix = b"%04d " % disk + name.ljust(12) + b" "
    if kind == "mail":
        p = l1.find(b"@") + 1
        to_field = sub(l1, 1, p - 2).ljust(8)
        at_field = sub(l1, p + 1, 6).ljust(8)
        return prefix + to_field + b" " + at_field + b" " + sub(l1, 21, 7) + sub(l1, 28, 9) + sub(l1, 47, 7) + l2
    if kind == "jas":
        return (
            prefix
            + sub(l2, 19, 8)
            + b" "
            + sub(l2, 27, 8)
            + b" "
            + sub(l2, 19, 7)
            + sub(l2, 9, 2)
            + b"."
            + sub(l2, 6, 2)
            + b"."
            + b"%02d" % year
            + b" "
            + b" <JAS> "
            + sub(l2, 35, 40)
        )
    return prefix + b" " * 18 + b"Cluster" + b" " * 16 + sub(l1, 51, 40)


def file_name(rng):
    stem = bytes(rng.choice(CALL_CHARS) for _ in range(rng.randint(1, 8)))
    if rng.random() < 0.1:
        stem = stem[:1] + rng.choice([b"*", b"?", b"**", b"\x84"]) + stem[1:]
        stem = stem[:8]
    return stem + b"." + rng.choice([b"TXT", b"MSG", b"", b"A"])


# ------------------------------------------------------- hand edits


def edit(rng, line):
    roll = rng.random()
    if roll < 0.08:
        return line.rstrip(b" ")
    if roll < 0.10 and len(line) > 30:
        at = rng.randint(18, min(len(line), 52))
        return line[:at] + line[at + rng.randint(1, 12) :]  # a short header moves things left
    if roll < 0.12 and len(line) > 36:
        at = rng.choice([26, 35, 36, 42, 52, 53, 58])
        if at < len(line):
            return line[:at] + bytes([rng.choice(b"x <")]) + line[at + 1 :]
    if roll < 0.13:
        return line + b" <JAS>"
    if roll < 0.14:
        return line[:43] + rng.choice([b" <JAS> ", b"<JAS> ", b" <JAS>x", b" <jas> "]) + line[43:]
    return line


def other_line(rng):
    choices = [
        b"",
        b"Notizen",
        b"0012 short",
        b"0012" + b" " * 20,
        b"01234 LEADING0.TXT QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> x",
        b"70000 TOOBIG.TXT   QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> x",
        b"----- Xx 05.08.93 -----",
        b"----- Do 05.08.93 ------",
        b"----- Do 5.08.93 -----",
        b"----- do 05.08.93 -----",
        b"----- Do ab.08.93 -----",
        b"=====",
        text(rng, 0, 80),
        b"\x1a",
    ]
    return rng.choice(choices)


def closing(rng, valid=0.9):
    stamp, year = short_date(rng, 0.15)
    weekday = rng.choice(WEEKDAYS)
    return b"----- " + weekday + b" " + stamp + b" -----", year


def catalogue(rng):
    """A random catalogue as bytes."""
    if rng.random() < 0.02:
        return rng.choice([b"", b"\x1a", b"\r\n", b"\n\n\r", b"\x00" * 300, b"0012 A" + b"\x00" * 40 + b"\r\n"])
    disks = [rng.choice([0, 1, 7, 12, 13, 99, 1234, 9999, 10000, 12345, 65535]) for _ in range(rng.randint(1, 4))]
    shared = [(file_name(rng), rng.choice([mail_source, jas_source, cluster_source])(rng)) for _ in range(rng.randint(0, 4))]
    sources = {}
    for disk in disks:
        own = [(file_name(rng), rng.choice([mail_source, jas_source, cluster_source])(rng)) for _ in range(rng.randint(0, 6))]
        mixed = own + rng.sample(shared, rng.randint(0, len(shared)))
        rng.shuffle(mixed)
        sources[disk] = mixed
    # Now and then a catalogue of many runs, some hundred kilobytes: lines
    # then cross the blocks a pipe or a reader delivers.
    big = rng.random() < 0.03
    if big:
        for disk in disks:
            sources[disk] = sources[disk] + [
                (file_name(rng), rng.choice([mail_source, jas_source, cluster_source])(rng))
                for _ in range(rng.randint(20, 60))
            ]
    lines = []
    for _ in range(rng.randint(40, 150) if big else rng.randint(1, 7)):
        disk = rng.choice(disks)
        stamp_line, year = closing(rng)
        files = sources[disk]
        stopped = rng.random() < 0.25
        if stopped:
            files = files[: rng.randint(0, len(files))]
        for name, source in files:
            lines.append(edit(rng, write_entry(disk, name, source, year)))
            if rng.random() < 0.05:
                lines.append(other_line(rng))
        if not stopped:
            lines.append(stamp_line)
        if rng.random() < 0.1:
            lines.append(other_line(rng))
    if rng.random() < 0.02:
        lines.insert(rng.randint(0, len(lines)), b"0012 HUGE.TXT     " + b"x" * (64 * 1024 + rng.randint(-20, 20)))
    ends = rng.choice([[b"\r\n"], [b"\r\n"], [b"\n"], [b"\r\r\n"], [b"\r\n", b"\n", b"\r\r\n", b"\r\r\r\n"]])
    data = b"".join(line + rng.choice(ends) for line in lines)
    roll = rng.random()
    if roll < 0.1:
        data = data.rstrip(b"\r\n")  # a last line without a line end
    elif roll < 0.15:
        data = data.rstrip(b"\n")  # CRs at the very end
    elif roll < 0.3:
        data += b"\x1a" + rng.choice([b"", b"junk\r\n", text(rng, 0, 140)])
    elif roll < 0.35 and len(data) > 10:
        at = rng.randint(0, len(data))
        data = data[:at] + b"\x1a" + data[at:]
    elif roll < 0.4 and len(data) > 140:
        # Right at the edge of the window the text's end is looked for in.
        at = len(data) - rng.choice([127, 128, 129])
        data = data[:at] + b"\x1a" + data[at + 1 :]
    return data


# ------------------------------------------------------- queries


RAW = "raw"  # the arguments that follow are given as they stand


def printable(value):
    return all(b >= 0x20 and b != 0x7F for b in value)


def case_mix(rng, value):
    out = bytearray(value)
    for i, b in enumerate(out):
        if rng.random() < 0.5:
            if 0x61 <= b <= 0x7A:
                out[i] = b - 32
            elif 0x41 <= b <= 0x5A:
                out[i] = b + 32
            else:
                # The umlauts fold; other letters of code page 437 with a
                # capital (é É, å Å, ç Ç, ñ Ñ) do not, and are swapped all
                # the same to see that they stay apart.
                pairs = {0x84: 0x8E, 0x8E: 0x84, 0x94: 0x99, 0x99: 0x94, 0x81: 0x9A, 0x9A: 0x81}
                pairs.update({0x82: 0x90, 0x90: 0x82, 0x86: 0x8F, 0x8F: 0x86, 0x87: 0x80, 0x80: 0x87})
                pairs.update({0xA4: 0xA5, 0xA5: 0xA4})
                out[i] = pairs.get(b, b)
    return bytes(out)


def pattern_from(rng, value):
    roll = rng.random()
    if roll < 0.15:
        return b"*"
    out = bytearray(case_mix(rng, value))
    if roll < 0.4 and out:
        out[rng.randrange(len(out))] = ord("?")
    elif roll < 0.6:
        out = out[: rng.randint(0, len(out))] + b"*"
    elif roll < 0.7:
        out = b"*" + out[rng.randint(0, len(out)) :]
    elif roll < 0.75:
        out += b"?"
    return bytes(out)


def iso_or_short(rng, date):
    if rng.random() < 0.5 and 1980 <= date.year <= 2079:
        return b"%02d.%02d.%02d" % (date.day, date.month, date.year % 100)
    return date.isoformat().encode()


def query(rng, data):
    """(arguments as bytes, the query as the reference takes it)."""
    entries, _, _, _ = ref.read_catalogue(data)
    args = []
    q = {}

    def some_entry():
        return rng.choice(entries) if entries else None

    for _ in range(rng.choice([0, 0, 1, 1, 2])):
        e = some_entry()
        if e is None:
            break
        line = e["line_text"]
        at = rng.randint(0, max(0, len(line) - 1))
        word = case_mix(rng, line[at : at + rng.randint(1, 6)])
        if not word or not printable(word) or word.startswith(b"-"):
            continue
        q.setdefault("words", []).append(word)
    for option in ("from", "to", "route", "name"):
        if rng.random() < 0.15:
            e = some_entry()
            value = pattern_from(rng, e[option] if e else b"QQ1ABC")
            if value and printable(value):
                q[option] = value
                args += [b"--" + option.encode(), value]
    if rng.random() < 0.15:
        e = some_entry()
        if e and e["subject_search"]:
            s = e["subject_search"]
            at = rng.randint(0, len(s) - 1)
            value = case_mix(rng, s[at : at + rng.randint(1, 8)])
            if value and printable(value):
                q["subject"] = value
                args += [b"--subject", value]
    if rng.random() < 0.15:
        e = some_entry()
        low = e["disk"] if e else rng.randint(0, 65535)
        if rng.random() < 0.5:
            high = rng.choice([low, low + rng.randint(0, 20000)])
            high = min(high, 65535)
            q["disk"] = (low, high)
            args += [b"--disk", b"%d-%d" % (low, high)]
        else:
            q["disk"] = (low, low)
            args += [b"--disk", b"%d" % low]
    if rng.random() < 0.15:
        kind = rng.choice(["mail", "jas", "cluster"])
        q["kind"] = kind
        args += [b"--kind", case_mix(rng, kind.encode())]
    for option in ("since", "until"):
        if rng.random() < 0.12:
            dates = [ref.entry_date(e) for e in entries if ref.entry_date(e)]
            if dates and rng.random() < 0.7:
                date = rng.choice(dates)
            elif rng.random() < 0.5:
                date = ref.parse_query_date(b"1993-08-06")
            else:
                date = datetime.date(rng.randint(1970, 2090), rng.randint(1, 12), rng.randint(1, 28))
            q[option] = date
            args += [b"--" + option.encode(), iso_or_short(rng, date)]
    if rng.random() < 0.3:
        q["latest"] = True
        args.append(b"--latest")
    roll = rng.random()
    if roll < 0.15:
        q["disks"] = True
        args.append(b"--disks")
    elif roll < 0.3:
        q["duplicates"] = True
        args.append(b"--duplicates")
    if rng.random() < 0.04:
        bad = rng.choice(
            [
                [b"--disk", b"70000"],
                [b"--disk", b"65536"],
                [b"--disk", b"5-3"],
                [b"--disk", b""],
                [b"--disk", b"-1"],
                [b"--disk", b"x"],
                [b"--since", b"31.02.93"],
                [b"--since", b"1993-02-29"],
                [b"--until", b"2026-13-01"],
                [b"--until", b"5.8.93"],
                [b"--since", b""],
                [b"--from", b""],
                [b"--to", b""],
                [b"--route", b""],
                [b"--name", b""],
                [b"--subject", b""],
                [b"--kind", b"letter"],
                [b"--kind", b""],
                [b"--disks", b"--duplicates"],
                [RAW, "--subject", "€"],  # a character code page 437 lacks
                [RAW, "--from", b"\xff"],  # not UTF-8
                [RAW, b"\xc3"],
            ]
        )
        q["error"] = True
        args += bad
    words = q.get("words", [])
    if words:
        args += [b"--"] + words if rng.random() < 0.3 else words
    return args, q
