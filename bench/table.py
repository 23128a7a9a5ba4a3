#!/usr/bin/env python3
"""Prints bench/run's table from the raw figures in its output folder.

    table.py OUT    reads OUT/startup.tsv (bench/startup.sh), and for each benchmark
                    executable that OUT/benchmarks.tsv lists (name, executable, title a
                    line) OUT/NAME.json (Google Benchmark, --benchmark_out_format=json)

Google Benchmark rows: benchmarks of one executable are grouped by their arguments (the
part of the name after the first "/"). Where several families share the arguments, the
first family registered is the companion's and each other one is a reference beside it,
with the ratio companion / reference. A family alone is shown against its own first
argument (e.g. an exchange on 100,000 lines against one on 0 lines). User counters
(e.g. bytes per line) are printed beside the times.
"""

import json
import os
import statistics
import sys

REFERENCES = ["xteddy", "xcowsay"]
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
    "time_unit", "aggregate_name", "aggregate_unit", "label", "error_occurred",
    "error_message",
}
NAME_OPTIONS = ("real_time", "process_time", "manual_time", "iterations:", "repeats:",
                "min_time:", "threads:", "min_warmup_time:")


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ratio(a, b):
    if a is None or b is None:
        return "-"
    if b == 0:
        return "=" if a == 0 else "inf"
    return f"{a / b:.2f}x"


def number(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f}"


def print_table(header, rows, out=sys.stdout):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    def line(cells):
        first = str(cells[0]).ljust(widths[0])
        rest = [str(c).rjust(w) for c, w in zip(cells[1:], widths[1:])]
        return "  ".join([first] + rest).rstrip()
    print(line(header), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    for r in rows:
        print(line(r), file=out)


# ---------------------------------------------------------------- start-up and idle
def read_startup(path):
    runs = {}
    order = []
    with open(path) as f:
        for raw in f:
            cells = raw.rstrip("\n").split("\t")
            if len(cells) < 9:
                continue
            cells += ["-1"] * (11 - len(cells))
            label = cells[0]
            if label not in runs:
                runs[label] = []
                order.append(label)
            def val(x, scale=1.0):
                try:
                    v = float(x)
                except ValueError:
                    return None
                return None if v < 0 else v * scale
            runs[label].append({
                "map": val(cells[2]), "paint": val(cells[3]),
                "rss": val(cells[4], 1 / 1024), "pss": val(cells[5], 1 / 1024),
                "dirty": val(cells[6], 1 / 1024),
                "wakeups": val(cells[7]), "cpu": val(cells[8]),
                "map_cpu": val(cells[9]), "paint_cpu": val(cells[10]),
            })
    return order, runs


FIGURES = [
    ("exec -> character window mapped, ms", "map", 1),
    ("  the same, fastest run, ms", "map_min", 1),
    ("exec -> first drawing in it, ms", "paint", 1),
    ("CPU time used until mapped, ms", "map_cpu", 1),
    ("CPU time used until drawn, ms", "paint_cpu", 1),
    ("RSS once idle, MiB", "rss", 1),
    ("PSS once idle, MiB", "pss", 1),
    ("Private_Dirty once idle, MiB", "dirty", 2),
    ("idle wakeups (context switches) /s", "wakeups", 1),
    ("idle CPU time, ms/s", "cpu", 3),
]


CONDITIONS = [
    ("", "bare X session, no session bus"),
    (" (bus)", "with a session bus, as on a desktop"),
]


def read_work(out_dir):
    work = {}
    path = os.path.join(out_dir, "work.tsv")
    if os.path.exists(path):
        with open(path) as f:
            for raw in f:
                cells = raw.rstrip("\n").split("\t")
                try:
                    if len(cells) == 2 and float(cells[1]) > 0:
                        work[cells[0]] = float(cells[1]) / 1e6
                except ValueError:
                    pass
    return work


def startup_section(out_dir):
    path = os.path.join(out_dir, "startup.tsv")
    if not os.path.exists(path):
        print("1. start-up: no figures (startup.tsv missing)\n")
        return
    order, runs = read_startup(path)
    work = read_work(out_dir)
    med = {label: {key: median([r[key] for r in runs[label]])
                   for _, key, _ in FIGURES if key != "map_min"}
           for label in order}
    for label in order:
        med[label]["map_min"] = min((r["map"] for r in runs[label] if r["map"] is not None),
                                    default=None)
        med[label]["work"] = work.get(label)
    figures = FIGURES + ([("instructions until drawn (callgrind), millions", "work", 1)] if work else [])
    n = max((len(v) for v in runs.values()), default=0)
    base_labels = set()
    print(f"1. Start-up and idle footprint (median of {n} interleaved runs each, one Xvfb + openbox + trayer)")
    for suffix, condition in CONDITIONS:
        main = "companion" + suffix
        if main not in med:
            continue
        refs = [r + suffix for r in REFERENCES if r + suffix in med]
        base_labels.update([main] + refs)
        print(f"-- {condition}")
        header = ["figure", "companion"] + [r[:-len(suffix)] if suffix else r for r in refs] + \
            [f"vs {r[:-len(suffix)] if suffix else r}" for r in refs]
        rows = []
        for title, key, digits in figures:
            if all(med[label].get(key) is None for label in [main] + refs):
                continue
            c = med[main].get(key)
            rows.append([title, number(c, digits)] + [number(med[r].get(key), digits) for r in refs]
                        + [ratio(c, med[r].get(key)) for r in refs])
        print_table(header, rows)
        x, t = med.get("xcowsay" + suffix), med.get("xteddy" + suffix)
        c = med[main]
        if x and t:
            print(f"measured against: xcowsay's map time {number(x['map'])} ms ({ratio(c['map'], x['map'])}) "
                  f"and Private_Dirty {number(x['dirty'], 2)} MiB ({ratio(c['dirty'], x['dirty'])}); "
                  f"xteddy's idle wakeups {number(t['wakeups'])}/s (companion {number(c['wakeups'])}/s)")
        print()
    print("method: bench/launchmap times from fork+exec to the MapNotify of the first top-level window and to its")
    print("first Damage (event-driven, CLOCK_MONOTONIC, sub-millisecond); CPU time from /proc/PID/task/*/schedstat")
    print("at those events; memory from /proc/PID/smaps_rollup once no thread has run for 300 ms; wakeups and CPU")
    print("from /proc/PID/task/*/{status,schedstat} over the idle window. Wall and CPU times move with other load on")
    print("the machine; compare within one run (interleaved), and use the fastest run and the instruction counts.")
    variants = [label for label in order if label not in base_labels]
    if variants:
        print()
        print("1b. Variants of the companion (what each change is worth; same session, interleaved)")
        header = ["variant", "mapped ms", "fastest", "CPU to map ms", "drawn ms", "dirty MiB",
                  "wakeups/s", "instr. M", "mapped vs companion", "fastest vs companion",
                  "instr. vs companion", "mapped vs xcowsay"]
        def row(label, v, suffix):
            base = med.get("companion" + suffix, {})
            xc = med.get("xcowsay" + suffix, {})
            return [label, number(v.get("map")), number(v.get("map_min")), number(v.get("map_cpu")),
                    number(v.get("paint")), number(v.get("dirty"), 2), number(v.get("wakeups")),
                    number(v.get("work")), ratio(v.get("map"), base.get("map")),
                    ratio(v.get("map_min"), base.get("map_min")), ratio(v.get("work"), base.get("work")),
                    ratio(v.get("map"), xc.get("map"))]
        rows = []
        for suffix, _ in CONDITIONS:
            if "companion" + suffix in med:
                rows.append(row("companion" + suffix + " (as built)", med["companion" + suffix], suffix))
        for label in variants:
            suffix = " (bus)" if label.endswith(" (bus)") else ""
            rows.append(row(label, med[label], suffix))
        print_table(header, rows)
    print()


# ---------------------------------------------------------------- Google Benchmark
UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def human_time(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def human_counter(v):
    if abs(v) >= 1e6 or (abs(v) < 1e-2 and v != 0):
        return f"{v:.3g}"
    return f"{v:.2f}".rstrip("0").rstrip(".")


def split_name(run_name):
    parts = run_name.split("/")
    family = parts[0]
    args = [p for p in parts[1:] if not p.startswith(NAME_OPTIONS)]
    return family, "/".join(args)


# What each known benchmark family is compared with: (the companion's, [references], note),
# in the order shown. A family not named here is shown by the rule in the docstring.
COMPARISONS = [
    ("BM_BuildShape", ["BM_PlainPass", "BM_QtBitmapToRegion"], "measured against one plain pass over the pixels (reference 2x) and Qt's own path (reference 1x)"),
    ("BM_FaceChange", ["BM_DecodePng"], "the cost beyond decoding the PNG; reference +50%"),
    ("storeToSaveFile", ["storeToBuffer"], "a save through QSaveFile beside writing the same text to memory"),
    ("loadFromFile", ["loadFromBuffer"], "a load from the file beside parsing the same text in memory"),
    # No references: each against its own shortest log.
    ("exchange", [], "talk window hidden; measured against the empty log, reference 1.5x at 100,000 lines"),
    ("exchangeShown", [], "talk window shown, repaint included"),
    ("memoryPerLine", [], "heap held by each line of the log"),
]


# Families shown with their cost beyond their first reference, in percent.
BEYOND_FIRST_REFERENCE = {"BM_FaceChange"}


def read_benchmarks(path):
    with open(path) as f:
        data = json.load(f)
    entries = data.get("benchmarks", [])
    medians = [e for e in entries if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"]
    source = medians or [e for e in entries if e.get("run_type", "iteration") == "iteration"]
    chosen = {}
    order = []
    for e in source:
        if e.get("error_occurred"):
            continue
        name = e.get("run_name") or e["name"]
        if name not in chosen:
            chosen[name] = []
            order.append(name)
        scale = UNITS.get(e.get("time_unit", "ns"), 1.0)
        counters = {k: v for k, v in e.items()
                    if k not in STANDARD_KEYS and k not in ("items_per_second", "bytes_per_second")
                    and isinstance(v, (int, float))}
        chosen[name].append((e["real_time"] * scale, counters, e.get("label", ""), e.get("repetitions", 1)))
    result = []
    for name in order:
        times = [t for t, _, _, _ in chosen[name]]
        _, counters, label, reps = chosen[name][len(chosen[name]) // 2]
        family, args = split_name(name)
        result.append((family, args, statistics.median(times), counters, label, reps))
    return result, data.get("context", {})


def comparison_table(main, refs, groups, cell, counter_names, overhead):
    header = ["size / arguments", main] + refs + [f"/ {r}" for r in refs]
    if overhead:
        header.append("beyond " + refs[0])
    header += counter_names
    table = []
    for a in groups:
        if (main, a) not in cell and not any((r, a) in cell for r in refs):
            continue
        mt, mc, ml = cell.get((main, a), (None, {}, ""))
        labels = [ml] + [cell.get((r, a), (None, {}, ""))[2] for r in refs]
        shown = next((l for l in labels if l), a or "-")
        row = [shown, human_time(mt)]
        row += [human_time(cell.get((r, a), (None, {}, ""))[0]) for r in refs]
        row += [ratio(mt, cell.get((r, a), (None, {}, ""))[0]) for r in refs]
        if overhead:
            rt = cell.get((refs[0], a), (None, {}, ""))[0]
            row.append("-" if mt is None or not rt else f"{(mt - rt) / rt * 100:+.0f}%")
        counters = {}
        for f in [main] + refs:
            counters.update(cell.get((f, a), (None, {}, ""))[1])
        row += [human_counter(counters[k]) if k in counters else "-" for k in counter_names]
        table.append(row)
    return header, table


def benchmark_section(number_, exe, title, path):
    try:
        rows, context = read_benchmarks(path)
    except (OSError, ValueError, KeyError) as error:
        print(f"{number_}. {title} ({exe}): no figures: {error}\n")
        return
    reps = max((r[5] for r in rows), default=1)
    how = f"median of {reps} repetitions" if reps > 1 else "one run"
    print(f"{number_}. {title} ({exe}; {how}, wall time per iteration)")
    if not rows:
        print("   no figures\n")
        return
    families = []
    groups = []
    for family, args, _, _, _, _ in rows:
        if family not in families:
            families.append(family)
        if args not in groups:
            groups.append(args)
    cell = {(f, a): (t, c, l) for f, a, t, c, l, _ in rows}
    counters_of = {}
    for f, _, _, c, _, _ in rows:
        counters_of.setdefault(f, [])
        for k in c:
            if k not in counters_of[f]:
                counters_of[f].append(k)

    shown = set()
    for main, refs, note in COMPARISONS:
        if main in families and not refs:
            names = counters_of[main]
            header = [main, "time", "vs first"] + names
            table = []
            first = None
            for a in groups:
                if (main, a) not in cell:
                    continue
                t, c, l = cell[(main, a)]
                first = t if first is None else first
                table.append([l or a or "-", human_time(t), ratio(t, first)]
                             + [human_counter(c[k]) if k in c else "-" for k in names])
            print_table(header, table)
            print(f"({note})")
            shown.add(main)
            continue
        refs = [r for r in refs if r in families]
        if main not in families or not refs:
            continue
        names = []
        for f in [main] + refs:
            names += [k for k in counters_of[f] if k not in names]
        header, table = comparison_table(main, refs, groups, cell, names, main in BEYOND_FIRST_REFERENCE)
        print_table(header, table)
        print(f"({note})")
        shown.update([main] + refs)
    rest = [f for f in families if f not in shown]
    if rest:
        if shown:
            print()
        shared = [a for a in groups if sum((f, a) in cell for f in rest) > 1]
        if shared and len(rest) > 1:
            # Families side by side, the first one being the companion's.
            names = []
            for f in rest:
                names += [k for k in counters_of[f] if k not in names]
            header, table = comparison_table(rest[0], rest[1:], groups, cell, names, False)
        else:
            names = []
            for f in rest:
                names += [k for k in counters_of[f] if k not in names]
            header = ["benchmark", "size / arguments", "time", "vs its first arguments"] + names
            table = []
            first = {}
            for f, a, t, c, l, _ in rows:
                if f not in rest:
                    continue
                first.setdefault(f, t)
                table.append([f, l or a or "-", human_time(t), ratio(t, first[f])]
                             + [human_counter(c[k]) if k in c else "-" for k in names])
        print_table(header, table)
    print()


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "build-bench/out"
    startup_section(out_dir)
    benchmarks = []
    try:
        with open(os.path.join(out_dir, "benchmarks.tsv")) as f:
            benchmarks = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    except OSError:
        pass
    if not benchmarks:
        print("2. no Google Benchmark executables in bench/CMakeLists.txt yet")
        return
    for i, (name, _, title) in enumerate(benchmarks, start=2):
        benchmark_section(i, name, title, os.path.join(out_dir, f"{name}.json"))


if __name__ == "__main__":
    main()
