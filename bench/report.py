#!/usr/bin/env python3
"""Turns the measurements that bench/run collected into RESULTS.md and
scaling.png, checks that every tool found what it should, and judges the
performance targets.

Exit status: 0 when every target was met (or could not be judged in a smoke
run), 3 when a target was missed, 1 when a tool gave a wrong answer or a
measurement is missing.
"""
import argparse
import datetime
import json
import math
import os
import platform
import re
import statistics
import subprocess
import sys

FOUND_US = ["us-found-first-tenth", "us-found-middle", "us-found-last-tenth"]
NOT_FOUND = ["us-before", "us-between", "us-after"]
LIMIT_READS = 40
LIMIT_BYTES = 40 * 1024
LIMIT_LOOK_RATIO = 0.65
LIMIT_FLOOR_RATIO = 1.15
LIMIT_SYSCALLS = 60
LIMIT_US_READS = 20
LIMIT_GREP_RATIO = 30.0
LIMIT_RSS_KIB = 4 * 1024
LIMIT_IMPORT_S = 6.0
LIMIT_IMPORT_MIB = 256
IMPORT_LICENCES = 1500000

SYSCALL = re.compile(r"^(?:\d+\s+)?(read|pread64|lseek|openat|open)\((.*)\)\s+=\s+(-?\d+)(?:<([^>]*)>)?")
FD = re.compile(r"^(-?\d+)<([^>]*)>")


def category(path):
    base = os.path.basename(path).upper()
    if base == "CALLBKC.IDX":
        return "index"
    if base in ("CALLBKC.DAT", "UK.CBK", "ITALY.CBK", "CANADA.CBK"):
        return "book"
    if base in ("WP_SYS.NDX", "WP.SYS"):
        return "wp"
    if base == "MESSAGES.TXT":
        return "messages"
    if base in ("TALVEN.CFG", "STATION.DAT"):
        return "setup"
    return "system"


def parse_strace(path):
    """Counts read calls, bytes, seeks and opens by file category."""
    stats = {}

    def bucket(cat):
        return stats.setdefault(cat, {"reads": 0, "bytes": 0, "seeks": 0, "opens": 0})

    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = SYSCALL.match(line)
            if not m:
                continue
            call, args, result, result_path = m.group(1), m.group(2), int(m.group(3)), m.group(4)
            if call in ("openat", "open"):
                if result >= 0 and result_path:
                    bucket(category(result_path))["opens"] += 1
                continue
            fd = FD.match(args)
            if not fd:
                continue
            b = bucket(category(fd.group(2)))
            if call == "lseek":
                b["seeks"] += 1
            else:
                b["reads"] += 1
                b["bytes"] += max(result, 0)
    return stats


def count_syscalls(path):
    """Every system call of a run (strace -f -qq): the total and the count
    of each call by name."""
    names = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^(?:\d+\s+)?([a-z_0-9]+)\(", line)
            if m:
                names[m.group(1)] = names.get(m.group(1), 0) + 1
    return sum(names.values()), names


def total(stats, cats, field):
    return sum(stats.get(c, {}).get(field, 0) for c in cats)


def hyperfine_medians(prefix):
    """Median in ms of every command over all rounds PREFIX-1.json, ..."""
    times = {}
    n = 1
    while os.path.exists(f"{prefix}-{n}.json"):
        with open(f"{prefix}-{n}.json") as f:
            for r in json.load(f)["results"]:
                times.setdefault(r["command"], []).extend(r["times"])
        n += 1
    if not times:
        raise OSError(f"no measurements {prefix}-1.json")
    return {c: statistics.median(t) * 1000.0 for c, t in times.items()}


def read_lookups(root):
    lookups = []
    with open(os.path.join(root, "plain", "LOOKUPS.TXT")) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                lookups.append(tuple(parts))
    return lookups


def index_header(root):
    with open(os.path.join(root, "CALLBK", "CALLBKC.IDX"), "rb") as f:
        header = f.read(48)

    def number(at):
        m = re.match(rb"\s*([+-]?\d+)", header[at:48])
        return int(m.group(1)) if m else 0

    return number(16), number(24)


def first_line(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "unknown"


def cpu_line():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def fmt_ms(v):
    return f"{v:.3f}" if v < 10 else f"{v:.1f}"


def check_outputs(w, lookup, call, problems):
    """Every tool must answer as the lookup's kind says."""
    talven = open(os.path.join(w, "talven.out"), errors="replace").read()
    look = open(os.path.join(w, "look.out"), errors="replace").read()
    grep = open(os.path.join(w, "grep.out"), errors="replace").read()
    record_shown = re.search(r"^" + re.escape(call) + r"\s", talven, re.M) is not None
    lines = talven.splitlines()
    if lines and lines[-1].startswith("exit "):
        problems.append(f"{lookup} {call}: talven ended with {lines[-1]}")
    if lookup in NOT_FOUND:
        if look or grep:
            problems.append(f"{lookup} {call}: look or grep found a line")
        if record_shown:
            problems.append(f"{lookup} {call}: talven printed a record")
        return
    if not look.startswith(call + ",") or not grep.startswith(call + ","):
        problems.append(f"{lookup} {call}: look or grep did not find the line")
    if lookup.endswith("xref"):
        target = look.strip().split(",")[1] if look.count(",") == 1 else None
        if target is None or not re.search(r"^" + re.escape(target) + r"\s", talven, re.M):
            problems.append(f"{lookup} {call}: talven did not follow the cross-reference")
    elif not record_shown or "WP:" not in talven:
        problems.append(f"{lookup} {call}: talven did not print the record and its WP text")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--sizes", nargs="+", required=True)
    a = ap.parse_args()

    problems = []
    sizes = [s.split(":")[0] for s in a.sizes]
    info = {}
    rows = {}
    for name in sizes:
        root = os.path.join(a.data, name)
        block_size, entries = index_header(root)
        book = os.path.join(root, "CALLBK", "CALLBKC.DAT")
        synth_time = ""
        try:
            synth_time = open(os.path.join(root, ".synth-time")).read().strip()
        except OSError:
            pass
        info[name] = {
            "records": dict(s.split(":") for s in a.sizes)[name],
            "us_bytes": os.path.getsize(book),
            "dx_bytes": sum(os.path.getsize(os.path.join(root, "DXBOOKS", b))
                            for b in ("UK.CBK", "ITALY.CBK", "CANADA.CBK")),
            "wp_entries": os.path.getsize(os.path.join(root, "wp", "WP_SYS.NDX")) // 10,
            "block_size": block_size,
            "entries": entries,
            "synth": synth_time,
        }
        rows[name] = []
        for lookup, call, file in read_lookups(root):
            w = os.path.join(a.work, name, lookup)
            try:
                st = parse_strace(os.path.join(w, "strace.txt"))
                calls, call_names = count_syscalls(os.path.join(w, "syscalls.txt"))
                t = hyperfine_medians(os.path.join(w, "times"))
                rss = {tool: int(open(os.path.join(w, "rss-" + tool)).read().split()[-1])
                       for tool in ("talven", "look", "grep")}
            except (OSError, ValueError, KeyError) as e:
                problems.append(f"{name} {lookup}: measurement missing ({e})")
                continue
            check_outputs(w, lookup, call, problems)
            rows[name].append({
                "lookup": lookup, "call": call, "file": file,
                "reads": total(st, ["index", "book"], "reads"),
                "bytes": total(st, ["index", "book"], "bytes"),
                "seeks": total(st, ["index", "book"], "seeks"),
                "index_reads": total(st, ["index"], "reads"),
                "book_reads": total(st, ["book"], "reads"),
                "wp_reads": total(st, ["wp"], "reads"),
                "all_reads": total(st, list(st), "reads"),
                "all_bytes": total(st, list(st), "bytes"),
                "all_seeks": total(st, list(st), "seeks"),
                "msg_opens": total(st, ["messages"], "opens"),
                "msg_reads": total(st, ["messages"], "reads"),
                "opens": total(st, list(st), "opens"),
                "t_talven": t.get("talven", float("nan")),
                "t_look": t.get("look", float("nan")),
                "t_grep": t.get("grep", float("nan")),
                "t_floor": t.get("floor", float("nan")),
                "syscalls": calls,
                "syscall_names": call_names,
                "rss": rss,
            })
        try:
            gb = json.load(open(os.path.join(a.work, name, "gbench.json")))
            info[name]["gbench"] = [(b["name"], b.get("items_per_second", 0.0), b.get("real_time", 0.0),
                                     b.get("time_unit", "ns"), b.get("error_message"))
                                    for b in gb["benchmarks"]]
        except (OSError, ValueError, KeyError) as e:
            problems.append(f"{name}: Google Benchmark figures missing ({e})")
            info[name]["gbench"] = []
    floor_ms = statistics.median(r["t_floor"] for n in sizes for r in rows[n]) if any(rows.values()) \
        else float("nan")
    try:
        import_s, import_kib = (float(v) for v in open(os.path.join(a.work, "import-time")).read().split()[-2:])
        import_licences = int(open(os.path.join(a.work, "import-licences")).read())
    except (OSError, ValueError) as e:
        problems.append(f"import-uls: measurement missing ({e})")
        import_s, import_kib, import_licences = float("nan"), float("nan"), 0

    def row(name, lookup):
        for r in rows.get(name, []):
            if r["lookup"] == lookup:
                return r
        return None

    found = lambda r: r["lookup"] in FOUND_US or r["lookup"].endswith("-found")

    # ------------------------------------------------------------ targets
    targets = []  # (target, measured, met: True/False/None)
    if "100m" in rows:
        fr = [r for r in rows["100m"] if found(r)]
        worst_reads = max(fr, key=lambda r: r["reads"])
        worst_bytes = max(fr, key=lambda r: r["bytes"])
        targets.append((f"100 MB book, found lookup: at most {LIMIT_READS} read calls from index and book",
                        f"{worst_reads['reads']} ({worst_reads['lookup']})", worst_reads["reads"] <= LIMIT_READS))
        targets.append((f"100 MB book, found lookup: at most 40 KiB read from index and book",
                        f"{worst_bytes['bytes'] / 1024:.1f} KiB ({worst_bytes['lookup']})",
                        worst_bytes["bytes"] <= LIMIT_BYTES))
    else:
        targets.append(("100 MB book: read calls and bytes per found lookup", "not measured (smoke run)", None))
    if "1m" in rows and "1g" in rows:
        # The bisection's logarithm: log2 of how much larger the searched
        # book is, in halvings of the window; a halving costs two reads in
        # the book (or one in the block index and one in the book).
        growth = []
        for r in rows["1m"]:
            big = row("1g", r["lookup"])
            if big and found(r):
                ratio = (os.path.getsize(os.path.join(a.data, "1g", r["file"].replace("plain/US.TXT", "CALLBK/CALLBKC.DAT")))
                         / os.path.getsize(os.path.join(a.data, "1m", r["file"].replace("plain/US.TXT", "CALLBK/CALLBKC.DAT"))))
                limit = 2 * math.ceil(math.log2(ratio))
                growth.append((big["reads"] - r["reads"] - limit, big["reads"] - r["reads"], limit,
                               r["lookup"], r["reads"], big["reads"]))
        worst = max(growth)
        targets.append(("1 MB to 1 GB book: read calls per found lookup grow by at most 2 x log2 of the "
                        "searched book's growth (two reads per halving of the window; 2 x 10 = 20 here)",
                        f"+{worst[1]} against {worst[2]} ({worst[3]}: {worst[4]} -> {worst[5]}); "
                        f"US lookups +{max(g[1] for g in growth if g[3].startswith('us-'))}",
                        worst[0] <= 0))
    else:
        targets.append(("1 MB to 1 GB book: growth of the read calls", "not measured (smoke run)", None))
    # Per size, the median over the three found US lookups of talven's time
    # against look's and against the floor's, each judged at its limit.
    for other, limit, what in (("t_look", LIMIT_LOOK_RATIO, "look on the same size"),
                               ("t_floor", LIMIT_FLOOR_RATIO,
                                "a statically linked program that does nothing")):
        per_size = []
        for name in sizes:
            q = [r["t_talven"] / r[other] for r in rows[name] if r["lookup"] in FOUND_US]
            if q:
                per_size.append((statistics.median(q), name))
        if per_size:
            targets.append((f"whole run at most {limit} x {what} "
                            f"(median over the found US lookups, each size)",
                            ", ".join(f"{n}: {q:.2f} x" for q, n in per_size),
                            max(per_size)[0] <= limit))
    us_found_100m = [r for r in rows.get("100m", []) if r["lookup"] in FOUND_US]
    if us_found_100m:
        worst_calls = max(us_found_100m, key=lambda r: r["syscalls"])
        targets.append((f"100 MB book, found US lookup with WP text: at most {LIMIT_SYSCALLS} system calls "
                        f"in the whole run",
                        f"{worst_calls['syscalls']} ({worst_calls['lookup']})",
                        worst_calls["syscalls"] <= LIMIT_SYSCALLS))
        worst_us = max(us_found_100m, key=lambda r: r["reads"])
        targets.append((f"100 MB book, found US lookup with WP text: at most {LIMIT_US_READS} reads on book "
                        f"and index",
                        f"{worst_us['reads']} ({worst_us['index_reads']} index, {worst_us['book_reads']} book; "
                        f"{worst_us['lookup']})",
                        worst_us["reads"] <= LIMIT_US_READS))
    else:
        targets.append(("100 MB book, found US lookup: system calls and reads", "not measured (smoke run)", None))
    full_import = import_licences == IMPORT_LICENCES
    import_note = "" if full_import else f" ({import_licences:,} licences, smoke run)"
    targets.append((f"import-uls of {IMPORT_LICENCES:,} licences: at most {LIMIT_IMPORT_S:.0f} s",
                    f"{import_s:.2f} s{import_note}", import_s <= LIMIT_IMPORT_S if full_import else None))
    targets.append((f"import-uls of {IMPORT_LICENCES:,} licences: peak memory at most {LIMIT_IMPORT_MIB} MiB",
                    f"{import_kib / 1024:.0f} MiB{import_note}",
                    import_kib / 1024 <= LIMIT_IMPORT_MIB if full_import else None))
    if "100m" in rows and row("100m", "us-found-last-tenth"):
        r = row("100m", "us-found-last-tenth")
        q = r["t_grep"] / r["t_talven"]
        targets.append((f"100 MB book, call in the last tenth: at least {LIMIT_GREP_RATIO:.0f} x faster than grep -m1",
                        f"{q:.1f} x", q >= LIMIT_GREP_RATIO))
    else:
        targets.append(("100 MB book: ratio to grep -m1", "not measured (smoke run)", None))
    peak = max((r["rss"]["talven"], n, r["lookup"]) for n in sizes for r in rows[n])
    targets.append((f"peak resident memory at most {LIMIT_RSS_KIB // 1024} MiB",
                    f"{peak[0]} KiB ({peak[1]} {peak[2]})", peak[0] <= LIMIT_RSS_KIB))

    # ------------------------------------------------------------ plot
    plot_rows = []
    for name in sizes:
        last = row(name, "us-found-last-tenth")
        between = row(name, "us-between")
        canada = row(name, "canada-found")
        if last and between and canada:
            plot_rows.append((info[name]["us_bytes"] / 1e6, last["reads"], between["reads"],
                              last["t_talven"], last["t_look"], last["t_grep"], last["t_floor"], canada["reads"]))
    dat = os.path.join(a.work, "scaling.dat")
    with open(dat, "w") as f:
        f.write("# book_MB reads_found reads_between talven_ms look_ms grep_ms floor_ms reads_canada\n")
        for p in plot_rows:
            f.write(" ".join(f"{v:.6g}" for v in p) + "\n")
    png = os.path.join(a.out, "scaling.png")
    script = f"""
set terminal pngcairo size 1200,480 font ",11"
set output '{png}'
set multiplot layout 1,2 title "talven on synthetic installations ({a.mode} run)"
set logscale x
set xrange [0.5:2000]
set xlabel "US book size (MB)"
set grid
set key top left
set ylabel "read calls per lookup (index + book)"
set title "reads grow with the logarithm of the size"
set yrange [0:*]
plot '{dat}' using 1:2 with linespoints lw 2 pt 7 title "US, found (last tenth)", \\
     '{dat}' using 1:3 with linespoints lw 2 pt 5 title "US, not found (between)", \\
     '{dat}' using 1:8 with linespoints lw 2 pt 9 title "Canada book (no index), found"
set logscale y
set yrange [*:*]
set ylabel "median time per lookup, whole process (ms)"
set title "US call in the last tenth of the file"
plot '{dat}' using 1:4 with linespoints lw 2 pt 7 title "talven", \\
     '{dat}' using 1:5 with linespoints lw 2 pt 5 title "look", \\
     '{dat}' using 1:6 with linespoints lw 2 pt 9 title "grep -m1", \\
     '{dat}' using 1:7 with lines dt 2 lw 1 title "static do-nothing program"
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)

    # ------------------------------------------------------------ report
    L = []
    L.append("# Benchmark results\n")
    L.append(f"- Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC")
    L.append(f"- CPU: {cpu_line()} ({os.cpu_count()} logical CPUs)")
    L.append(f"- System: {platform.system()} {platform.release()}, {first_line(['c++', '--version'])}")
    L.append(f"- Tools: {first_line(['hyperfine', '--version'])}; {first_line(['look', '--version'])}; "
             f"{first_line(['grep', '--version'])}")
    L.append(f"- Run: `bench/run{' --smoke' if a.mode == 'smoke' else ''}`; every time is a median over all runs "
             f"of hyperfine rounds that measure the three tools and the floor side by side (`hyperfine -N`, no shell)")
    L.append(f"- The floor, a statically linked C program that does nothing (`bench/floor.c`), takes "
             f"{fmt_ms(floor_ms)} ms here.\n")

    L.append("## Targets\n")
    L.append("| Target | Measured | Result |")
    L.append("|---|---|---|")
    for t, m, ok in targets:
        L.append(f"| {t} | {m} | {'met' if ok else ('not measured' if ok is None else '**not met**')} |")
    L.append("")

    L.append("## Installations\n")
    L.append("| Name | US records | US book | Block size | Index entries | DX books | WP texts | Generated in |")
    L.append("|---|---|---|---|---|---|---|---|")
    for n in sizes:
        i = info[n]
        L.append(f"| {n} | {int(i['records']):,} | {i['us_bytes'] / 1e6:.1f} MB | {i['block_size']} | "
                 f"{i['entries']:,} | {i['dx_bytes'] / 1e6:.1f} MB | {i['wp_entries']:,} | {i['synth'] or 'cache'} |")
    L.append("")

    L.append("## Whole-process time per lookup (median, ms)\n")
    L.append("`talven A B C D CALL` (start-up, heading, lookup, record, WP text) against "
             "`look CALL, FILE` and `grep -m1 ^CALL, FILE` on the same data: for US calls FILE is "
             "`plain/US.TXT`, the US records in call order beside the book; for DX calls it is the book itself.  "
             "Floor: the static do-nothing program, measured in the same rounds.\n")
    for n in sizes:
        L.append(f"### {n}\n")
        L.append("| Lookup | Call | talven | look | grep -m1 | floor | talven / look | talven / floor | grep / talven |")
        L.append("|---|---|---|---|---|---|---|---|---|")
        for r in rows[n]:
            L.append(f"| {r['lookup']} | {r['call']} | {fmt_ms(r['t_talven'])} | {fmt_ms(r['t_look'])} | "
                     f"{fmt_ms(r['t_grep'])} | {fmt_ms(r['t_floor'])} | {r['t_talven'] / r['t_look']:.2f} | "
                     f"{r['t_talven'] / r['t_floor']:.2f} | {r['t_grep'] / r['t_talven']:.1f} |")
        L.append("")

    L.append("## Reads per lookup (strace) and memory\n")
    L.append("Index + book: `read`/`pread64` calls on `CALLBKC.IDX` and the book files, the bytes they "
             "returned, and `lseek` calls on them.  Whole run: the same over every file the process "
             "touched (the C library's own included).  System calls: every call of the run "
             "(`strace -f`), from `execve` to `exit_group`.  Peak RSS from `/usr/bin/time` (KiB).\n")
    for n in sizes:
        L.append(f"### {n}\n")
        L.append("| Lookup | Index + book reads (index, book) | Bytes | Seeks | WP reads | Whole run: reads, bytes, seeks, opens | "
                 "System calls | Message file: opens, reads | Peak RSS talven / look / grep |")
        L.append("|---|---|---|---|---|---|---|---|---|")
        for r in rows[n]:
            L.append(f"| {r['lookup']} | {r['reads']} ({r['index_reads']}, {r['book_reads']}) | {r['bytes']:,} | "
                     f"{r['seeks']} | {r['wp_reads']} | {r['all_reads']}, {r['all_bytes']:,}, {r['all_seeks']}, {r['opens']} | "
                     f"{r['syscalls']} | {r['msg_opens']}, {r['msg_reads']} | "
                     f"{r['rss']['talven']} / {r['rss']['look']} / {r['rss']['grep']} |")
        L.append("")
    # The calls of one found US lookup by name, for the largest size measured.
    big = sizes[-1]
    example = row(big, "us-found-last-tenth")
    if example:
        L.append(f"System calls of `{big}` `us-found-last-tenth` by name: " +
                 ", ".join(f"{k} {v}" for k, v in sorted(example["syscall_names"].items(),
                                                          key=lambda kv: (-kv[1], kv[0]))) + ".\n")

    L.append("## US licence import\n")
    L.append(f"`talven-book import-uls DUMP ROOT` on a synthetic dump of {import_licences:,} active licences "
             f"(`talven-book import-uls --write-synthetic-dump DUMP {import_licences}`, cached in `bench/data/`), "
             f"timed with `/usr/bin/time`: {import_s:.2f} s wall, peak resident memory "
             f"{import_kib / 1024:.0f} MiB ({import_kib:,.0f} KiB).\n")

    L.append("## In-process throughput (Google Benchmark)\n")
    L.append("`search/NAME`: `search_book` for the call after one start-up (output to /dev/null); "
             "`run/NAME`: the whole program through `run_program` in the same process.\n")
    L.append("| Installation | Benchmark | Lookups per second | Time per lookup (us) |")
    L.append("|---|---|---|---|")
    for n in sizes:
        for bname, ips, rt, unit, err in info[n]["gbench"]:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}.get(unit, 1e-3)
            L.append(f"| {n} | {bname} | {ips:,.0f} | {rt * scale:.1f} |" if not err else
                     f"| {n} | {bname} | error: {err} | |")
    L.append("")

    L.append("## Method\n")
    L.append("The installations come from `talven-book synth ROOT --records N --seed 1` and are cached in "
             "`bench/data/` (git-ignored) until the generator or the book builder changes.  The lookups, the "
             "same kinds for every size (the calls are chosen by the generator and listed in "
             "`ROOT/plain/LOOKUPS.TXT`):\n")
    L.append("- `us-found-first-tenth`, `us-found-middle`, `us-found-last-tenth`: US records at about 5 %, 50 % "
             "and 95 % of `plain/US.TXT` (where `grep -m1` stops), each with a WP text;")
    L.append("- `us-before`, `us-between`, `us-after`: US calls that are not in the book and sort before all "
             "records, between two, and after all;")
    L.append("- `us-xref`: a cross-reference (an old call) that leads to a record with a WP text;")
    L.append("- `uk-found`, `italy-found`, `canada-found`: records at 90 % of each DX book.\n")
    if problems:
        L.append("## Problems\n")
        L.extend(f"- {p}" for p in problems)
        L.append("")
    with open(os.path.join(a.out, "RESULTS.md"), "w") as f:
        f.write("\n".join(L))

    for t, m, ok in targets:
        print(f"{'MET    ' if ok else ('SKIPPED' if ok is None else 'NOT MET')}  {t}: {m}")
    for p in problems:
        print(f"PROBLEM  {p}", file=sys.stderr)
    if problems:
        return 1
    return 3 if any(ok is False for _, _, ok in targets) else 0


if __name__ == "__main__":
    sys.exit(main())
