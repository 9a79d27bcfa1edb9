#!/usr/bin/env python3
"""Writes the generated seed files of the fuzz corpora (book, index, record,
wp and run).  The hand-written seeds of the other corpora stand as they are.
Run from anywhere; the seeds go to corpus/ beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\n@@\n"
MESSAGES = (b"M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
            b"L13\nL14\nL15\nL16\nL17\nL18\n"
            b"#\nB2\n#\nB3\n#\nB4\n#\nB5\n#\nB6\n#\nB7\n#\nB8\n#\nB9\n#\nHEAD $O\n")


def us_key(prefix, digit, suffix):
    return (prefix.ljust(2) + digit + suffix.ljust(3)).encode()


def us_order(key):
    return key[3:6] + key[2:3] + key[0:2]


def record(key, n):
    fields = [key, b"FIRST%d" % n, b"LAST", b"STREET %d" % n, b"" if n % 3 else b"APT",
              b"95032", b"" if n % 2 else b"00060", b"99365", b"CITY", b"ST",
              b"" if n % 4 else b"ZIP", b"USA", b"A", b"N%d" % n, b"O"]
    return b",".join(fields) + b"\n"


def us_book(count):
    keys = []
    for i in range(count):
        prefix = ["K", "W", "KA", "N", "WB"][i % 5]
        suffix = "".join(chr(ord("A") + (i * 7 + j * 3) % 26) for j in range(1 + i % 3))
        keys.append(us_key(prefix, str(i % 10), suffix))
    keys = sorted(set(keys), key=us_order)
    return b"".join(record(k, i) for i, k in enumerate(keys)), keys


def index_for(book, block_size, entry_length=6):
    entries = []
    pos = 0
    while pos < len(book) or not entries:
        if pos == 0:
            start = 0
        else:
            nl = book.find(b"\n", pos)
            start = nl + 1 if nl >= 0 and nl + 1 < len(book) else None
        if start is None:
            break
        entries.append(book[start:start + 6].ljust(entry_length, b" "))
        pos += block_size
    header = bytearray(b" " * 48)
    header[16:24] = b"%-8d" % block_size
    header[24:32] = b"%-8d" % len(entries)
    header[32:40] = b"%-8d" % entry_length
    return bytes(header) + b"".join(entries)


def dx_book(letter, count, xref=None):
    lines = []
    for i in range(count):
        call = b"%s%d%s" % (letter, i % 10, bytes([65 + i % 26]) * (1 + i % 3))
        lines.append(call)
    lines = sorted(set(lines))
    out = []
    for i, c in enumerate(lines):
        out.append(record(c, i))
    if xref:
        out.append(xref)
        out.sort(key=lambda l: l.split(b",")[0][:6])
    return b"".join(out)


def wp_files(calls):
    calls = sorted(set(c[:6] for c in calls))
    ndx = b"".join(c.ljust(6, b"\0") + struct.pack("<i", i if i % 4 else -1)
                   for i, c in enumerate(calls))
    sys = b"".join(b"\0" * 32 + (b"WP TEXT %d $O %%s" % i).ljust(162, b"\0")
                   for i in range(len(calls)))
    return ndx, sys


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    book, keys = us_book(60)
    index = index_for(book, 1024)
    uk = dx_book(b"G", 30, b"G9XREF,K3ABC\n")
    italy = dx_book(b"I", 10)
    canada = dx_book(b"VE", 10, b"VE9X,G9XREF\n")
    wp_ndx, wp_sys = wp_files([k.replace(b" ", b"") for k in keys] + [b"G3AA"])
    config = b"STATION.DAT\n.\\\nMSG.TXT\n"
    station = b"N0CALL\n\n\nTEXT C\n.\n"

    def run_seed(call, **override):
        files = dict(config=config, station=station, messages=MESSAGES, index=index,
                     us=book, uk=uk, italy=italy, canada=canada, wp_ndx=wp_ndx,
                     wp_sys=wp_sys)
        files.update(override)
        order = ["config", "station", "messages", "index", "us", "uk", "italy",
                 "canada", "wp_ndx", "wp_sys"]
        return SEP.join([call] + [files[k] for k in order])

    mid_key = keys[len(keys) // 2]
    mid_call = mid_key.replace(b" ", b"")
    put("run", "us_found", run_seed(mid_call))
    put("run", "us_missing", run_seed(b"K0ZZZ"))
    put("run", "us_rejected", run_seed(b"K3AB/P"))
    put("run", "uk_xref", run_seed(b"G9XREF"))
    put("run", "canada_chain", run_seed(b"VE9X"))
    put("run", "italy", run_seed(b"I1A"))
    put("run", "lower_case", run_seed(mid_call.lower()))
    put("run", "no_books", SEP.join([mid_call, config, station, MESSAGES]))

    # book: the kind (a byte whose value modulo 4 is the BookKind: '0' US,
    # '1' UK, '2' Italy, '3' Canada) and the call, the book, the US index.
    put("book", "us", b"0" + mid_key + SEP + book + SEP + index)
    put("book", "us_one_block", b"0" + keys[-1] + SEP + book)
    put("book", "uk", b"1" + b"G3A" + SEP + uk)
    put("book", "small", b"2" + b"I1A" + SEP + italy)
    put("book", "canada_xref", b"3" + b"VE9X" + SEP + canada)
    put("book", "long_lines", b"1" + b"G5" + SEP +
        b"".join(b"G%d,%s\n" % (i, b"x" * 300) for i in range(8)))
    put("book", "crlf", b"1" + b"G3A" + SEP + uk.replace(b"\n", b"\r\n"))

    # index: the key (six bytes), then the index file.
    put("index", "plain", mid_key + SEP + index)
    put("index", "first", keys[0] + SEP + index)
    put("index", "after_all", b"ZZ9ZZZ" + SEP + index)
    put("index", "entry8", mid_key + SEP + index_for(book, 512, 8))

    # record: the record line, then the message file.
    put("record", "full", record(mid_key, 7) + SEP + MESSAGES)
    put("record", "short", b"K 3ABC,B,C\n" + SEP + MESSAGES)
    put("record", "dates", b"K 3A  ,,,,,00366,96366,-0001,,,,,,,\n" + SEP + MESSAGES)

    # wp: the call, WP_SYS.NDX, WP.SYS.
    put("wp", "found", mid_call + SEP + wp_ndx + SEP + wp_sys)
    put("wp", "first", b"G3AA" + SEP + wp_ndx + SEP + wp_sys)
    put("wp", "after_all", b"ZZZZZZ" + SEP + wp_ndx + SEP + wp_sys)
    put("wp", "empty_index", b"K3ABC" + SEP + b"" + SEP + wp_sys)


if __name__ == "__main__":
    main()
