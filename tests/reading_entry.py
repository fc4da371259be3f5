"""The plain reading of one catalogue line as an entry: its disk, its
layout (mailbox header, JAS listing row or DX-cluster line, shifted by a
five-digit disk) and its fields, as reading_reference.py reads them.
Everything here works on bytes of code page 437.
"""

import re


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
        # a date in its place rules that out: with a blank after it the
        # subject is looked for from column 53, and without one the header
        # ended in its date and the subject is column 52 on, with no info.
        date = cols(line, 44, 51, shift)
        after_date = line[51 + shift : 52 + shift]
        date_in_place = re.fullmatch(rb"\d\d\.\d\d\.\d\d", date) and after_date != b""
        if date_in_place and after_date != b" ":
            entry["info"] = b""
            entry["subject"] = line[51 + shift :]
            entry["subject_search"] = entry["subject"]
        else:
            entry["subject_search"] = line[(52 if date_in_place else 36) + shift :]
        return entry
    # Cannot be split: everything from column 19 on is the subject.
    entry["subject"] = line[18 + shift :]
    entry["whole"] = True
    entry["subject_search"] = entry["subject"]
    return entry
