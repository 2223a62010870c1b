#!/usr/bin/env python3
"""Prints the project's median time beside each reference's from a Google Benchmark JSON file,
with the ratio project / reference and the growth from 1x to 10x input."""
import json
import sys


def main(path):
    with open(path) as f:
        data = json.load(f)
    medians = {}
    counters = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"]).removesuffix("_median")
        medians[name] = b["real_time"]
        counters[name] = {k: v for k, v in b.items() if k in ("peak/text",)}
    groups = {}
    for name, t in medians.items():
        group, who = name.rsplit("/", 1)
        groups.setdefault(group, {})[who] = t
    print(f"{'benchmark':34} {'project':>10} {'reference':>22} {'ratio':>7}")
    for group, times in groups.items():
        if "Project" not in times:
            continue
        p = times["Project"]
        for who, t in times.items():
            if who == "Project":
                continue
            extra = ""
            peak = counters.get(group + "/Project", {}).get("peak/text")
            if peak is not None:
                extra = f"  peak/text {peak:.2f}"
            print(f"{group:34} {p:10.3f} {who + ' ' + format(t, '.3f'):>22} {p / t:7.2f}{extra}")
    print()
    for group, times in groups.items():
        if "/1x" in group or "/1MB" in group:
            big = group.replace("/1x", "/10x").replace("/1MB", "/10MB")
            if big in groups and "Project" in times and "Project" in groups[big]:
                print(f"{group:34} 10x input costs {groups[big]['Project'] / times['Project']:.1f}x")


if __name__ == "__main__":
    main(sys.argv[1])
