"""A plain reading of a mirvel catalogue and a mirvel-find query.

Written from the manual page doc/mirvel-find.1 of December 24, 2026 (its
sections READING THE CATALOGUE, ENTRY FIELDS, OUTPUT and OPTIONS), not from
mirvel-find's code, so that the two can be compared on random catalogues.
Everything here works on bytes of code page 437; the answer is a list of
records as `--format jsonl` writes them, and the exit status.
"""

import datetime
import re

CTRL_Z = 0x1A
CTRL_Z_WINDOW = 128
LONGEST_LINE = 64 * 1024
WEEKDAYS = (b"Mo", b"Di", b"Mi", b"Do", b"Fr", b"Sa", b"So")

# Case is folded the way mirvel upper-cases: a-z and the three umlauts.
_FOLD = bytearray(range(256))
for _c in range(ord("a"), ord("z") + 1):
    _FOLD[_c] = _c - 32
for _lower, _upper in ((0x84, 0x8E), (0x94, 0x99), (0x81, 0x9A)):
    _FOLD[_lower] = _upper
FOLD = bytes(_FOLD)

# The glyphs a DOS screen showed for the control bytes; 0x00 showed nothing.
_CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def fold(text):
    return text.translate(FOLD)


def to_utf8(text):
    """The code page 437 bytes as the text mirvel-find shows."""
    out = []
    for byte in text:
        if byte < 0x20:
            out.append(_CONTROL_GLYPHS[byte])
        elif byte == 0x7F:
            out.append("⌂")
        else:
            out.append(bytes([byte]).decode("cp437"))
    return "".join(out)


# ---------------------------------------------------------------- lines


def catalogue_text(data):
    """The text: up to the first Ctrl-Z among the last 128 bytes."""
    start = max(0, len(data) - CTRL_Z_WINDOW)
    cut = data.find(bytes([CTRL_Z]), start)
    return data if cut < 0 else data[:cut]


def split_lines(text):
    """The lines' contents; the CRs before an LF, or at the very end of
    the text, belong to the line end."""
    if not text:
        return []
    pieces = text.split(b"\n")
    # After the last LF, CRs alone are the rest of a line end, not a line.
    if pieces[-1].strip(b"\r") == b"":
        pieces.pop()
    return [piece.rstrip(b"\r") for piece in pieces]


# ---------------------------------------------------------------- dates


def parse_short_date(text):
    """`dd.mm.yy` to a date, or None when the text is not one or the day
    does not exist."""
    if len(text) != 8 or text[2:3] != b"." or text[5:6] != b".":
        return None
    digits = text[0:2] + text[3:5] + text[6:8]
    if not all(0x30 <= b <= 0x39 for b in digits):
        return None
    day, month, year = int(text[0:2]), int(text[3:5]), int(text[6:8])
    year += 1900 if year >= 80 else 2000
    try:
        return datetime.date(year, month, day)
    except ValueError:
        return None


def closing_line(line):
    """(True, date or None) for a closing line, (False, None) otherwise."""
    if len(line) != 23 or line[:6] != b"----- " or line[-6:] != b" -----":
        return False, None
    if line[6:8] not in WEEKDAYS or line[8:9] != b" ":
        return False, None
    stamp = line[9:17]
    if stamp[2:3] != b"." or stamp[5:6] != b".":
        return False, None
    if not all(0x30 <= b <= 0x39 for b in stamp[0:2] + stamp[3:5] + stamp[6:8]):
        return False, None
    return True, parse_short_date(stamp)


# ---------------------------------------------------------------- entries


def is_digit(byte):
    return 0x30 <= byte <= 0x39


def entry_disk(line):
    """(disk, shift) for a line that begins like an entry, else None.
    shift is 1 for a five-digit disk number, which moves every column."""
    if len(line) >= 18 and all(is_digit(b) for b in line[:4]) and line[4] == 0x20 and line[17] == 0x20:
        return int(line[:4]), 0
    if (
        len(line) >= 19
        and all(is_digit(b) for b in line[:5])
        and line[0] != 0x30
        and line[5] == 0x20
        and line[18] == 0x20
        and int(line[:5]) <= 65535
    ):
        return int(line[:5]), 1
    return None


def cols(line, first, last, shift):
    """Columns first..last (1-based, both included) as far as the line
    reaches."""
    return line[first - 1 + shift : last + shift]


def blank_as_far(line, first, last, shift):
    return all(b == 0x20 for b in cols(line, first, last, shift))


def jas_marker(line, shift):
    """Where `<JAS>` starts (0-based) when it is a marker, else -1. The
    marker stands at columns 54-58 or left of there, after the name, with a
    blank before it and a blank or the line's end after it. Where it stands
    in its place, that is the marker; else the leftmost one left of there
    (a subject further right may hold another)."""

    def marker_at(pos):
        after = pos + 5
        return (
            line[pos : pos + 5] == b"<JAS>"
            and line[pos - 1] == 0x20
            and (after == len(line) or line[after] == 0x20)
        )

    in_place = 54 - 1 + shift
    if marker_at(in_place):
        return in_place
    pos = line.find(b"<JAS>", 19 - 1 + shift)
    while 0 <= pos < in_place:
        if marker_at(pos):
            return pos
        pos = line.find(b"<JAS>", pos + 1)
    return -1


def shifted_jas_fields(head):
    """from, to, date text of a JAS entry whose marker a short listing row
    moved left. head is the text from column 19 up to the marker's blank:
    FROM (up to 8), a blank, TO (up to 8), a blank, FROM again (up to 7),
    day, ".", month, ".", the year, a blank, as the writer puts them."""
    if head.endswith(b" "):
        head = head[:-1]
    # The year always has two digits; day and month may be short.
    for day_len in (2, 1, 0):
        for month_len in (2, 1, 0):
            date_len = day_len + month_len + 4
            if len(head) < date_len:
                continue
            date = head[len(head) - date_len :]
            if date[day_len : day_len + 1] != b"." or date[day_len + month_len + 1 : day_len + month_len + 2] != b".":
                continue
            if not all(is_digit(b) for b in date[-2:]):
                continue  # the year of the run is always two digits
            front = head[: len(head) - date_len]
            for j in range(8, -1, -1):
                # A row that reaches FROM has the whole day and month; one
                # that reaches TO has the whole FROM.
                if j > 0 and (day_len, month_len) != (2, 2):
                    continue
                for k in range(8 if j == 8 else 0, -1, -1):
                    r = min(j, 7)
                    if len(front) != j + 1 + k + 1 + r:
                        continue
                    if front[j] != 0x20 or front[j + 1 + k] != 0x20:
                        continue
                    if front[j + k + 2 :] != front[:r]:
                        continue
                    return front[:j], front[j + 1 : j + 1 + k], date
    return None


def trimmed(text):
    """A field without the blanks that pad it or stand before it."""
    return text.strip(b" ")


def read_entry(line):
    """The entry's fields, or None for a line that is not an entry."""
    head = entry_disk(line)
    if head is None:
        return None
    disk, shift = head
    entry = {
        "disk": disk,
        "name": trimmed(cols(line, 6, 17, shift)),
        "kind": "mail",
        "from": b"",
        "to": b"",
        "route": b"",
        "date_text": b"",
        "info": b"",
        "subject": b"",
        "subject_search": b"",
        "has_from": True,
        "has_to": True,
        "has_route": True,
        "whole": False,
        "line_text": line,
    }
    # Cluster: blanks, "Cluster" at 37-43, blanks as far as the line reaches
    # up to column 59.
    if (
        blank_as_far(line, 19, 36, shift)
        and cols(line, 37, 43, shift) == b"Cluster"
        and blank_as_far(line, 44, 59, shift)
    ):
        entry.update(kind="cluster", has_from=False, has_to=False, has_route=False)
        entry["subject"] = line[59 + shift :]
        entry["subject_search"] = entry["subject"]
        return entry
    marker = jas_marker(line, shift)
    if marker >= 0:
        entry.update(kind="jas", has_route=False)
        if marker == 54 - 1 + shift:
            entry["from"] = trimmed(cols(line, 19, 26, shift))
            entry["to"] = trimmed(cols(line, 28, 35, shift))
            entry["date_text"] = cols(line, 44, 51, shift)
        else:
            found = shifted_jas_fields(line[18 + shift : marker - 1])
            # Callsigns hold no blanks: a field with one inside came from a
            # hand edit, which the layout does not tell apart.
            if found is None or any(b" " in trimmed(field) for field in found[:2]):
                entry["unsure"] = True
            else:
                entry["from"], entry["to"], entry["date_text"] = (trimmed(found[0]), trimmed(found[1]), found[2])
        subject_start = marker + 5
        if subject_start < len(line):
            subject_start += 1  # the blank after the marker
        entry["subject"] = line[subject_start:]
        entry["subject_search"] = entry["subject"]
        return entry
    if blank_as_far(line, 27, 27, shift) and blank_as_far(line, 36, 36, shift):
        entry["to"] = trimmed(cols(line, 19, 26, shift))
        entry["route"] = trimmed(cols(line, 28, 35, shift))
        entry["from"] = trimmed(cols(line, 37, 43, shift))
        entry["date_text"] = cols(line, 44, 51, shift)
        entry["info"] = trimmed(cols(line, 53, 59, shift))
        entry["subject"] = line[59 + shift :]
        # After a short header the subject moves left, down to column 37;
        # only a date in its place with a blank after it rules that out.
        date = cols(line, 44, 51, shift)
        date_in_place = re.fullmatch(rb"\d\d\.\d\d\.\d\d", date) and line[51 + shift : 52 + shift] == b" "
        entry["subject_search"] = line[(52 if date_in_place else 36) + shift :]
        return entry
    # Cannot be split: everything from column 19 on is the subject.
    entry["subject"] = line[18 + shift :]
    entry["whole"] = True
    entry["subject_search"] = entry["subject"]
    return entry


# ---------------------------------------------------------------- runs


def read_catalogue(data, offset=0):
    """The entries in order, each with its line number, its run's number,
    and the runs as a list of {disk, finished, date}. Also the other lines'
    count and the first one's number. offset is where a standard input that
    is the file stands: the Ctrl-Z is looked for in the file's last bytes
    all the same, and lines are counted from there."""
    lines = split_lines(catalogue_text(data)[offset:])
    entries = []
    runs = []
    others = 0
    first_other = 0
    pending = []  # runs since the last closing line, as lists of entries

    def close(finished, date):
        for index, members in enumerate(pending):
            last = index == len(pending) - 1
            run = {
                "disk": members[0]["disk"],
                "finished": finished and last,
                "date": date if (finished and last) else None,
                "entries": members,
            }
            for member in members:
                member["run"] = len(runs)
            runs.append(run)
        pending.clear()

    for number, line in enumerate(lines, start=1):
        if len(line) > LONGEST_LINE:
            others += 1
            first_other = first_other or number
            continue
        is_closing, date = closing_line(line)
        if is_closing:
            close(True, date)
            continue
        entry = read_entry(line)
        if entry is None:
            others += 1
            first_other = first_other or number
            continue
        entry["line"] = number
        if (
            not pending
            or entry["disk"] != pending[-1][-1]["disk"]
            or line == pending[-1][0]["line_text"]
        ):
            pending.append([entry])
        else:
            pending[-1].append(entry)
        entries.append(entry)
    close(False, None)
    entries.sort(key=lambda e: e["line"])
    return entries, runs, others, first_other


def latest_runs(runs):
    """For each disk the index of its latest run: the last finished one,
    else its last."""
    latest = {}
    finished = {}
    for index, run in enumerate(runs):
        latest[run["disk"]] = index
        if run["finished"]:
            finished[run["disk"]] = index
    latest.update(finished)
    return latest


# ---------------------------------------------------------------- matching


def wildcard_match(pattern, text):
    """Whole text; `*` any run, `?` any one byte; both folded before."""
    p = t = 0
    star = -1
    mark = 0
    while t < len(text):
        if p < len(pattern) and (pattern[p] == 0x3F or pattern[p] == text[t]) and pattern[p] != 0x2A:
            p += 1
            t += 1
        elif p < len(pattern) and pattern[p] == 0x2A:
            star = p
            mark = t
            p += 1
        elif star >= 0:
            p = star + 1
            mark += 1
            t = mark
        else:
            return False
    while p < len(pattern) and pattern[p] == 0x2A:
        p += 1
    return p == len(pattern)


def iso(date):
    return date.isoformat() if date else ""


def entry_date(entry):
    return parse_short_date(entry["date_text"]) if len(entry["date_text"]) == 8 else None


def meets(entry, query, latest, runs):
    q = query
    if q.get("latest") and latest[entry["disk"]] != entry["run"]:
        return False
    line = fold(entry["line_text"])
    for word in q.get("words", []):
        if fold(word) not in line:
            return False
    for option, field, has in (("from", "from", "has_from"), ("to", "to", "has_to"), ("route", "route", "has_route")):
        if option in q:
            if not entry[has] or not wildcard_match(fold(q[option]), fold(entry[field])):
                return False
    if "name" in q and not wildcard_match(fold(q["name"]), fold(entry["name"])):
        return False
    if "subject" in q and fold(q["subject"]) not in fold(entry["subject_search"]):
        return False
    if "disk" in q:
        low, high = q["disk"]
        if not low <= entry["disk"] <= high:
            return False
    if "kind" in q and q["kind"].lower() != entry["kind"]:
        return False
    if "since" in q or "until" in q:
        date = entry_date(entry)
        if date is None:
            return False
        if "since" in q and date < q["since"]:
            return False
        if "until" in q and date > q["until"]:
            return False
    return True


def shown_subject(entry):
    """The subject without its padding blanks; a line that fits no layout
    keeps every byte."""
    return entry["subject"] if entry["whole"] else trimmed(entry["subject"])


def record(entry, runs):
    return {
        "disk": entry["disk"],
        "name": to_utf8(entry["name"]),
        "kind": entry["kind"],
        "from": to_utf8(entry["from"]),
        "to": to_utf8(entry["to"]),
        "route": to_utf8(entry["route"]),
        "date": iso(entry_date(entry)),
        "info": to_utf8(entry["info"]),
        "subject": to_utf8(shown_subject(entry)),
        "run_date": iso(runs[entry["run"]]["date"]),
        "line": entry["line"],
        "_unsure": entry.get("unsure", False),
    }


def parse_query_date(text):
    """`YYYY-MM-DD` or `dd.mm.yy` (bytes), or None when it is neither or
    the day does not exist."""
    if len(text) == 10 and text[4:5] == b"-" and text[7:8] == b"-":
        digits = text[0:4] + text[5:7] + text[8:10]
        if not all(is_digit(b) for b in digits):
            return None
        try:
            return datetime.date(int(text[0:4]), int(text[5:7]), int(text[8:10]))
        except ValueError:
            return None
    return parse_short_date(text)


def answer(data, query, offset=0):
    """(records, status). records is a list of dicts as `--format jsonl`
    gives them, or with `count` a one-element list holding the number."""
    if query.get("error"):
        return [], 2
    entries, runs, _, _ = read_catalogue(data, offset)
    latest = latest_runs(runs)
    chosen = [e for e in entries if meets(e, query, latest, runs)]
    if query.get("disks"):
        rows = {}
        for entry in chosen:
            if latest[entry["disk"]] != entry["run"]:
                continue
            row = rows.setdefault(
                entry["disk"],
                {
                    "disk": entry["disk"],
                    "runs": sum(1 for r in runs if r["disk"] == entry["disk"]),
                    "entries": 0,
                    "run_date": iso(runs[entry["run"]]["date"]),
                    "mail": 0,
                    "jas": 0,
                    "cluster": 0,
                },
            )
            row["entries"] += 1
            row[entry["kind"]] += 1
        out = [rows[d] for d in sorted(rows)]
    elif query.get("duplicates"):
        groups = {}
        order = []
        for entry in chosen:
            key = (entry["kind"], entry["from"], entry["to"], entry["date_text"], shown_subject(entry))
            if key not in groups:
                groups[key] = []
                order.append(key)
            groups[key].append(entry)
        out = []
        number = 0
        for key in order:
            members = groups[key]
            if len({m["disk"] for m in members}) < 2:
                continue
            number += 1
            for member in members:
                rec = {"group": number}
                rec.update(record(member, runs))
                out.append(rec)
    else:
        out = [record(e, runs) for e in chosen]
    status = 0 if out else 1
    if query.get("count"):
        return [len(out)], status
    return out, status
