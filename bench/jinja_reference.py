#!/usr/bin/env python3
"""The macro group's reference in another template language: Jinja2 renders the template of
macro_bench.cpp (a loop of 10,000 iterations writing about 1 MB of C, repeated ten times for the
10x input) in this process, and the render alone is timed, as the benchmark program times the
macro processor alone. The lines must be the plain loop's, or nothing is timed.

Prints Google Benchmark JSON entries Macro/Loop/{1x,10x}/Jinja2 (median of the repetitions, in
milliseconds) that ratios.py reads beside the benchmark program's output:
    jinja_reference.py OUT.json [REPETITIONS]
"""
import json
import os
import statistics
import sys
import time

import jinja2

BASE_ITERATIONS = 10000

TEMPLATE = """\
{%- set Port = "PTA" -%}
{%- set Mask = "0x0F" -%}
{%- set ns = namespace(last=0) -%}
/* Driver of {{ Port }}, generated */
{% for j in range(repeats) -%}
{% for i in range(1, iterations + 1) -%}
{% if loop.last or i % 4 == 0 -%}
/* {{ Port }} group ends at {{ i }} */
{% elif Mask == "0x0F" -%}
/* {{ Port }} pin {{ i }} */
{% endif -%}
void {{ Port }}_SetBit{{ i }}(void)
{
  {{ Port }}->PDOR{{ i }} = ({{ Port }}->PDOR{{ i }} & ~{{ Mask }}) | (1u << ({{ i }} & 31u));
}
{% set ns.last = i -%}
{% endfor -%}
{% endfor -%}
/* last {{ ns.last }} */
"""


def plain(iterations, repeats):
    out = ["/* Driver of PTA, generated */"]
    for _ in range(repeats):
        for i in range(1, iterations + 1):
            if i % 4 == 0 or i == iterations:
                out.append(f"/* PTA group ends at {i} */")
            else:
                out.append(f"/* PTA pin {i} */")
            out.append(f"void PTA_SetBit{i}(void)")
            out.append("{")
            out.append(f"  PTA->PDOR{i} = (PTA->PDOR{i} & ~0x0F) | (1u << ({i} & 31u));")
            out.append("}")
    out.append(f"/* last {iterations} */")
    return out


def main(out_path, repetitions):
    quick = os.environ.get("DS_BENCH_QUICK") is not None
    iterations = (BASE_ITERATIONS + 99) // 100 if quick else BASE_ITERATIONS
    template = jinja2.Environment(keep_trailing_newline=True).from_string(TEMPLATE)
    entries = []
    for scale in (1, 10):
        text = template.render(iterations=iterations, repeats=scale)
        if text.split("\n")[:-1] != plain(iterations, scale):
            sys.exit(f"Jinja2 reference: the template and the plain loop write different lines "
                     f"at {scale}x")
        times = []
        for _ in range(repetitions):
            start = time.perf_counter()
            cpu = time.process_time()
            template.render(iterations=iterations, repeats=scale)
            times.append(((time.perf_counter() - start) * 1e3, (time.process_time() - cpu) * 1e3))
        name = f"Macro/Loop/{scale}x/Jinja2"
        entries.append({"name": name + "_median", "run_name": name, "aggregate_name": "median",
                        "real_time": statistics.median(t for t, _ in times),
                        "cpu_time": statistics.median(c for _, c in times), "time_unit": "ms",
                        "MB": len(text) / 1e6})
    with open(out_path, "w") as f:
        json.dump({"benchmarks": entries}, f, indent=1)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
