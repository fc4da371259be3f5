"""A plain reading of a mirvel catalogue and a mirvel-find query.

Written from the manual page doc/mirvel-find.1 of December 24, 2026 (its
sections READING THE CATALOGUE, ENTRY FIELDS, OUTPUT and OPTIONS), not from
mirvel-find's code, so that the two can be compared on random catalogues.
Everything here works on bytes of code page 437; the answer is a list of
records as `--format jsonl` writes them, and the exit status.
One line is read as an entry in reading_entry.py.
"""

import datetime

from reading_entry import is_digit, read_entry, trimmed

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


def name_column(entry):
    """The NAME column as it stands, byte for byte."""
    shift = 1 if entry["disk"] >= 10000 else 0
    return entry["line_text"][5 + shift : 17 + shift]


def latest_runs(runs):
    """For each disk its latest run (the last finished one, else its last),
    and the set of its latest runs: that one, and every finished run that
    shares no name with a later finished run of its disk."""
    latest = {}
    finished = {}
    for index, run in enumerate(runs):
        latest[run["disk"]] = index
        if run["finished"]:
            finished[run["disk"]] = index
    latest.update(finished)
    counting = {disk: {index} for disk, index in latest.items()}
    names = [{name_column(e) for e in run["entries"]} for run in runs]
    for index, run in enumerate(runs):
        if not run["finished"]:
            continue
        rescanned = any(
            later["finished"] and later["disk"] == run["disk"] and names[index] & names[index + 1 + offset]
            for offset, later in enumerate(runs[index + 1 :])
        )
        if not rescanned:
            counting[run["disk"]].add(index)
    return latest, counting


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


def meets(entry, query, counting, runs):
    q = query
    if q.get("latest") and entry["run"] not in counting[entry["disk"]]:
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
    latest, counting = latest_runs(runs)
    chosen = [e for e in entries if meets(e, query, counting, runs)]
    if query.get("disks"):
        rows = {}
        for entry in chosen:
            if entry["run"] not in counting[entry["disk"]]:
                continue
            row = rows.setdefault(
                entry["disk"],
                {
                    "disk": entry["disk"],
                    "runs": sum(1 for r in runs if r["disk"] == entry["disk"]),
                    "entries": 0,
                    "run_date": iso(runs[latest[entry["disk"]]]["date"]),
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
