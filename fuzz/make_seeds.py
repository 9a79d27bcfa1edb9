#!/usr/bin/env python3
"""Writes the generated seed files of the fuzz corpora (book, index, record,
wp and run, and those of the book tool's parsers of downloaded data:
uls_fields, uls_dump, ised_list, http_head, update_conf, cache_records).
The hand-written seeds of the other corpora stand as they are.  Run from
anywhere; the seeds go to corpus/ beside this script.  The licence data
here is synthetic, in the published layouts and with their quirks (CR LF,
Windows-1252 and UTF-8 bytes, broken lines, tiny daily files)."""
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


def uls_lines(ids, tag, crlf=True):
    """HD, AM and EN lines of synthetic active licences, pipe-separated."""
    end = b"\r\n" if crlf else b"\n"
    hd, am, en = [], [], []
    for i, sid in enumerate(ids):
        call = b"K%d%s%s" % (i % 10, tag, bytes([65 + i % 26]))
        prev = b"KB%d%s" % (i % 10, bytes([65 + i % 26]) * 2) if i % 3 == 0 else b""
        hd.append(b"HD|%d|%d||%s|A|HA|01/15/2020|01/15/2030||" % (sid, sid, call) + end)
        # Field 16 the previous call, 17 the previous class, 18 fields.
        am.append(b"AM|%d|%d||%s|%s|D|1||||||||%s|%s|" %
                  (sid, sid, call, b"EAGTPN"[i % 6:i % 6 + 1], prev, b"G" if prev else b"")
                  + end)
        en.append(b"EN|%d|%d||%s|L|L%d|DOE, JANE|JANE|Q|DOE|||||%d ELM ST|SPRINGFIELD|VA|"
                  b"%s||||%d|I||||||" % (sid, sid, call, sid, 10 + i,
                                         b"221501234" if i % 2 else b"22150", sid) + end)
    return b"".join(hd), b"".join(am), b"".join(en)


def seeds_of_the_tools():
    # uls_fields: lines of the dump, one a line.
    hd, am, en = uls_lines([1001, 1002, 1003], b"E")
    put("uls_fields", "records", hd + am + en)
    put("uls_fields", "dates", b"01/15/2020\n02/29/2024\n02/29/1900\n12/31/1999\n"
        b"13/01/2020\n1/1/2020\n 0001234567 \n999999999999999999\n"
        b"1000000000000000000\n" + b"|" * 30 + b"\n")

    # uls_dump: HD, AM, EN of the full dump, then of a daily file.
    put("uls_dump", "full", SEP.join(uls_lines(range(2000, 2012), b"W")))
    hd, am, en = uls_lines(range(3000, 3006), b"B")
    # An EN line broken in two by a line feed inside the street.
    broken = en.replace(b"12 ELM", b"12\r\nELM", 1)
    # Windows-1252 in a name.
    broken = broken.replace(b"DOE, JANE|JANE", b"PE\xd1A, JOS\xc9|JOS\xc9", 1)
    put("uls_dump", "broken", SEP.join([hd, am, broken]))
    full = uls_lines(range(4000, 4010), b"F")
    daily = uls_lines([4002, 4011], b"D")
    cancelled = b"HD|4003|4003||K3FD|C|HA|01/15/2020|01/15/2030||\r\n"
    put("uls_dump", "with_daily",
        SEP.join(list(full) + [daily[0] + cancelled, daily[1], daily[2]]))
    put("uls_dump", "tiny_daily", SEP.join(list(full) + [b"", b"", b""]))

    # ised_list: the list with its header, UTF-8, ';'-separated, CR LF.
    header = (b"callsign;first_name;surname;address_line;city;prov_cd;postal_code;"
              b"qual_a;qual_b;qual_c;qual_d;qual_e;club_name;club_name_2;club_address;"
              b"club_city;club_prov_cd;club_postal_code\r\n")
    rows = (b"VE2XYZ;Aim\xc3\xa9e;Lefran\xc3\xa7ois;12 rue des \xc3\x89rables;"
            b"Qu\xc3\xa9bec;QC;G1A 1A1;A;;;D;;;;;;;\r\n"
            b"VA3QQQ;Sam;Rivers;;;ON;;;;;;E;;;;;;\r\n"
            b"VE3CLB;;;;;;;A;B;;;;Radio Club;of Ottawa;1 Bank St;Ottawa;ON;K1P 1A1\r\n"
            b"VE3CLB;Twice;Given;;;ON;;A;;;;;;;;;;\r\n"
            b"W1AW;Not;Canadian;;;;;A;;;;;;;;;;\r\n"
            b"VE9SHORT;too;few\r\n")
    put("ised_list", "list", header + rows)
    put("ised_list", "bom_reordered",
        b"\xef\xbb\xbf" + b";".join(reversed(header.strip().split(b";"))) + b"\n" +
        b"".join(b";".join(reversed(r.split(b";"))) + b"\n"
                 for r in rows.replace(b"\r\n", b"\n").split(b"\n") if r))
    # A list saved in Latin-1 after a row of UTF-8: read as Windows-1252.
    put("ised_list", "latin1",
        header + rows[:rows.index(b"\r\n") + 2] +
        b"VE2SVE;Marc;Sauv\xe9;;Qu\xe9bec;QC;;A;;;;;;;;;;\r\nVE2MYL;Myl\xe8ne;Roy;;;QC;;A;;;;;;;;;;\r\n")
    put("ised_list", "long_values",
        header + b"VO1LNG;" + b"\xc3\xa9" * 60 + b";" + b"X" * 90 + b";" +
        b"Rue " * 30 + b";;NL;;A;;;;;;;;;;\r\n")

    # http_head: the header lines of answers, CR LF.
    put("http_head", "whole", b"HTTP/1.1 200 OK\r\nETag: \"5a-1\"\r\n"
        b"Last-Modified: Wed, 10 Jan 2024 00:00:00 GMT\r\nContent-Length: 1234\r\n\r\n")
    put("http_head", "rest", b"HTTP/1.1 302 Found\r\nLocation: /x\r\nHTTP/1.1 206 Partial\r\n"
        b"Content-Range: bytes 1000-1233/1234\r\ncontent-length: 234\r\n")
    put("http_head", "dates", b"Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT\n"
        b"Last-Modified: Sun Nov  6 08:49:37 1994\nThu, 29 Feb 2024 12:00:00 GMT\n"
        b"HTTP/1.1 416 Range Not Satisfiable\nContent-Range: bytes */1234\n")

    # update_conf: the settings file.
    put("update_conf", "mirror", b"# a mirror\r\n\n  source = http://mirror.invalid/uls  \r\n"
        b"canada = yes\n")
    put("update_conf", "faults", b"canada = maybe\nsourse = x\nsource ftp://x/\n")
    put("update_conf", "encodings", b"text-encoding = CP437\ntext-encoding = latin-1\n")

    # cache_records: an info file, the applied file of an older talven-book,
    # the applied file of a whole week, and the record of the last run.
    put("cache_records", "info", b"url http://mirror.invalid/uls/daily/l_am_wed.zip\n"
        b"etag \"5a1f-60e7b3c2d1f40\"\nlast-modified Wed, 10 Jan 2024 00:00:00 GMT\n"
        b"modified 1704844800\nsize 1048576\n")
    week = b" ".join(b"l_am_%s.zip \"5a1f-60e7b3c2d1f40\" 1704844800 1048576" % d
                     for d in (b"sun", b"mon", b"tue", b"wed", b"thu", b"fri", b"sat"))
    put("cache_records", "applied-older",
        b"canada\tamateur_delim.zip - 1704589200 2345678\n"
        b"us\tl_amat.zip \"1b2c-5f60\" 1704585600 184467440 " + week + b"\n")
    base = b"http://mirror.invalid/uls/"
    sources = b"source\tus\tcomplete/l_amat.zip\tl_amat.zip\t\"1b2c-5f60\"\t" \
        b"Sun, 07 Jan 2024 00:00:00 GMT\t1704585600\t184467440\t" + base + b"complete/l_amat.zip\n"
    for n, d in enumerate((b"mon", b"tue", b"wed", b"thu", b"fri", b"sat", b"sun")):
        sources += (b"source\tus\tdaily/l_am_%s.zip\tl_am_%s.zip\t\"5a1f-60e7b3c2d1f4%d\"\t"
                    b"Mon, 08 Jan 2024 0%d:00:00 GMT\t%d\t1048576\t%sdaily/l_am_%s.zip\r\n"
                    % (d, d, n, n, 1704672000 + n * 3600, base, d))
    put("cache_records", "applied",
        b"# What talven-book update switched in\nbook\tus\t1798180825\t1496220\n" + sources +
        b"file\tus\tCALLBK/CALLBKC.DAT\t180224000\t-4639483174745060597\t8f20e1cc67c8e47f\n"
        b"file\tus\tCALLBK/CALLBKC.IDX\t-1\t0\t0\n"
        b"book\tcanada\t1798180825\t71234\n"
        b"source\tcanada\tcanada/amateur_delim.zip\tamateur_delim.zip\t\t"
        b"Sun, 07 Jan 2024 01:00:00 GMT\t1704589200\t2345678\t" + base +
        b"canada/amateur_delim.zip\n"
        b"file\tcanada\tDXBOOKS/CANADA.CBK\t5000000\t-4639483174736637024\tff\n")
    put("cache_records", "last-update",
        b"# How the last talven-book update ended.\nended\t1798180825\nresult\trefused\n"
        b"message\tUS callbook: CALLBK/CALLBKC.DAT: the new book would hold 20 records\n"
        b"message\tUS callbook: the import refused the files\n")

if __name__ == "__main__":
    main()
    seeds_of_the_tools()
