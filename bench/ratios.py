#!/usr/bin/env python3
"""Prints the project's median time beside each reference's from a Google Benchmark JSON file,
with the ratio project / reference and the growth from 1x to 10x input."""
import json
import re
import sys


def main(path, *more):
    with open(path) as f:
        data = json.load(f)
    # Further files (the Jinja2 reference) add their entries to the same groups.
    for other in more:
        with open(other) as f:
            data["benchmarks"] += json.load(f)["benchmarks"]
    medians = {}
    cpu = {}
    counters = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        # A benchmark of fixed iterations and its own timing carries both in its name.
        name = b.get("run_name", b["name"]).removesuffix("_median")
        name = re.sub(r"/(iterations:\d+|manual_time)", "", name)
        medians[name] = b["real_time"]
        cpu[name] = b["cpu_time"]
        counters[name] = {k: v for k, v in b.items() if k in ("peak/text", "growth")}
    groups = {}
    for name, t in medians.items():
        group, who = name.rsplit("/", 1)
        groups.setdefault(group, {})[who] = t
    # Wall time is what a user waits for; on a loaded machine it also holds the time the
    # scheduler gave to others, so the ratio of processor times is printed beside it.
    print(f"{'benchmark':34} {'project':>10} {'reference':>22} {'ratio':>7} {'cpu ratio':>9}")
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
            pc, tc = cpu.get(group + "/Project"), cpu.get(group + "/" + who)
            cpu_ratio = format(pc / tc, "9.2f") if pc and tc else f"{'-':>9}"
            print(f"{group:34} {p:10.3f} {who + ' ' + format(t, '.3f'):>22} {p / t:7.2f} "
                  f"{cpu_ratio}{extra}")
    print()
    for group, times in groups.items():
        if "/1x" in group or "/1MB" in group:
            big = group.replace("/1x", "/10x").replace("/1MB", "/10MB")
            if big in groups and "Project" in times and "Project" in groups[big]:
                print(f"{group:34} 10x input costs {groups[big]['Project'] / times['Project']:.1f}x")
    projects(medians, cpu)
    scale(medians, cpu, counters)


def projects(medians, cpu):
    """The project group: Project/BEANS/STEP, each step beside the plain loop and the growth from
    10 to 100 beans."""
    steps = ("Load", "Recheck", "RecheckUnchanged", "Generate", "Regenerate", "PlainLoop")
    sizes = sorted({int(n.split("/")[1]) for n in medians
                    if n.startswith("Project/") and n.split("/")[1].isdigit()})
    sample = "Project/TimerUart/FirstGeneration"
    if sample in medians:
        print()
        print(f"{'TimerUart load + re-check + first generation':44} {medians[sample]:8.1f} ms wall "
              f"{cpu[sample]:8.1f} ms CPU")
    if not sizes:
        return
    print()
    print(f"{'project (ms, wall/cpu)':24}" + "".join(f"{s:>20}" for s in steps) +
          f"{'gen/plain':>10}{'regen/gen':>10}")
    for n in sizes:
        row = f"{str(n) + ' beans':24}"
        for step in steps:
            key = f"Project/{n}/{step}"
            row += f"{format(medians.get(key, float('nan')), '.1f') + ' / ' + format(cpu.get(key, float('nan')), '.1f'):>20}"
        gen = medians.get(f"Project/{n}/Generate")
        plain = medians.get(f"Project/{n}/PlainLoop")
        regen = medians.get(f"Project/{n}/Regenerate")
        row += f"{gen / plain if gen and plain else float('nan'):10.2f}"
        row += f"{regen / gen if gen and regen else float('nan'):10.2f}"
        print(row)
    if 10 in sizes and 100 in sizes:
        print()
        for step in steps:
            a, b = f"Project/10/{step}", f"Project/100/{step}"
            if a in medians and b in medians:
                print(f"{'Project ' + step:34} 10 -> 100 beans costs {medians[b] / medians[a]:.1f}x wall, "
                      f"{cpu[b] / cpu[a]:.1f}x CPU")


def scale(medians, cpu, counters):
    """Loading, re-checking and saving from 100 to 1,000 beans: copies of one bean's section under
    names of their own and under one name. Linear growth costs 10x. The column "paired" is the
    median growth of runs timed in pairs close together (ProjectGrowth), which a machine whose
    speed drifts over minutes does not move as it moves the ratio of medians timed apart."""
    rows = []
    for group, shape in (("ProjectDistinct", "Distinct"), ("ProjectCopies", "Copies")):
        for step in ("Load", "Recheck", "Save"):
            times = {n: medians.get(f"{group}/{n}/{step}") for n in (100, 300, 1000)}
            paired = counters.get(f"ProjectGrowth/{shape}/{step}", {}).get("growth")
            if times[100] and times[1000]:
                rows.append((f"{group} {step}", times, cpu.get(f"{group}/100/{step}"),
                             cpu.get(f"{group}/1000/{step}"), paired))
    if not rows:
        return
    print()
    print(f"{'scale (ms wall)':34}{'100':>10}{'300':>10}{'1000':>10}{'1000/100':>10}{'cpu':>8}"
          f"{'paired':>8}")
    for name, times, cpu100, cpu1000, paired in rows:
        cells = "".join(f"{times[n]:10.1f}" if times[n] else f"{'-':>10}" for n in (100, 300, 1000))
        cpu_growth = format(cpu1000 / cpu100, "8.1f") if cpu100 and cpu1000 else f"{'-':>8}"
        paired_growth = format(paired, "8.1f") if paired else f"{'-':>8}"
        print(f"{name:34}{cells}{times[1000] / times[100]:10.1f}{cpu_growth}{paired_growth}")


if __name__ == "__main__":
    main(*sys.argv[1:])
