#!/usr/bin/env python3
"""The macro group's reference in another template language: Jinja2 renders the twin of each
template of macro_bench.cpp (each writing about 1 MB of C, its loops repeated ten times for the
10x input) in this process, and the render alone is timed, as the benchmark program times the
macro processor alone. The lines must be the plain loop's, which the benchmark program wrote into
LINES-FOLDER (DS_BENCH_MACRO_LINES), or nothing is timed; a shape whose lines are not there (the
benchmark program ran without it) is left out.

Prints Google Benchmark JSON entries Macro/SHAPE/{1x,10x}/Jinja2 (median of the repetitions, in
milliseconds) that ratios.py reads beside the benchmark program's output:
    jinja_reference.py OUT.json LINES-FOLDER [REPETITIONS] [SHAPE...]
"""
import json
import os
import statistics
import sys
import time

import jinja2

# Shape: (inner loop passes at 1x, as in macro_bench.cpp; the template; whether its tags trim
# the line end themselves or the environment does).
LOOP = """\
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

ARITH = """\
{% set Base = 4096 %}
{% set Stride = 4 %}
/* Registers from {{ Base }} */
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set addr = i * Stride + Base %}
{% set bit = i % 8 %}
#define REG{{ i }}_ADDR {{ addr }}
#define REG{{ i }}_MASK (1u << {{ bit }})
#define REG{{ i }}_LAST {{ addr + Stride - 1 }}
{% endfor %}
{% endfor %}
"""

FORMAT = """\
/* Value table */
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set v = i * 40503 %}
{% set b = i % 256 %}
  { 0x{{ "%08X"|format(v) }}, 0x{{ "%04X"|format(v % 65536) }}, 0x{{ "%02X"|format(b) }}, {{ i }} },
#define VALUE{{ i }}_BITS 0b{{ "{:b}".format(b) }}
{% endfor %}
{% endfor %}
"""

REDEFINE = """\
{% set Port = "PTB" %}
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set bit = i % 8 %}
{% set name = Port ~ i %}
{% set mask = "(1u << " ~ bit ~ ")" %}
{% set reg = Port ~ "_DR" ~ bit %}
void {{ name }}_Set(void) { {{ reg }} |= {{ mask }}; }
void {{ name }}_Clr(void) { {{ reg }} &= ~{{ mask }}; }
{% endfor %}
{% endfor %}
/* last {{ Port ~ iterations }} */
"""

CHAIN = """\
switch (mode) {
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set m = i % 4 %}
{% if m == 0 %}
  case {{ i }}:
    return MODE_IDLE;
{% elif m == 1 %}
  case {{ i }}:
    return MODE_RUN | {{ m }};
{% elif m == 2 %}
  case {{ i }}:
    return MODE_WAIT;
{% else %}
  case {{ i }}:
    return MODE_STOP;
{% endif %}
{% if i < 100 or m == 3 %}
  /* checkpoint {{ i }} */
{% endif %}
{% endfor %}
{% endfor %}
}
"""

SUBROUTINE = """\
{% macro set_reg(reg, value, note) %}
  setReg8({{ reg }}, {{ value }}); /* {{ note }} */
  (void)getReg8({{ reg }});
{% endmacro %}
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set r = i % 16 %}
{{ set_reg("PORT" ~ r, "0x%02X"|format(r), "pin " ~ i) -}}
{% endfor %}
{% endfor %}
"""

DRIVER = """\
{% set Device = "TMR" %}
{% set Base = 256 %}
/* {{ Device }} channel table */
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set channel = Device ~ "_CH" ~ i %}
{% set offset = i * 8 + Base %}
{% set kind = i % 4 %}
{% if kind == 0 %}
#define {{ channel }}_MODE MODE_OFF
{% elif kind == 1 %}
#define {{ channel }}_MODE MODE_COMPARE
{% elif kind == 2 %}
#define {{ channel }}_MODE MODE_CAPTURE
{% else %}
#define {{ channel }}_MODE MODE_PWM
{% endif %}
#define {{ channel }}_REG 0x{{ "%08X"|format(offset) }}
#define {{ channel }}_VAL 0x{{ "%04X"|format(i) }}
{% endfor %}
{% endfor %}
"""

STANDALONE = """\
{% set Device = "ADC" %}
{% set Base = 4096 %}
{% set ns = namespace(name="") %}
/* {{ Device }} result registers */
{% for j in range(repeats) %}
{% for i in range(1, iterations + 1) %}
{% set ns.name = Device ~ "_R" ~ i %}
{% set addr = i * 4 + Base %}
{% set sel = i % 4 %}
{% if sel == 0 %}
#define {{ ns.name }}_SRC SRC_LOW
{% elif sel == 1 %}
#define {{ ns.name }}_SRC SRC_HIGH
{% elif sel == 2 %}
#define {{ ns.name }}_SRC SRC_DIFF
{% elif sel == 3 %}
#define {{ ns.name }}_SRC SRC_TEMP
{% endif %}
#define {{ ns.name }}_ADDR 0x{{ "%08X"|format(addr) }}
#define {{ ns.name }}_MASK 0x{{ "%04X"|format(sel) }}
{% endfor %}
{% endfor %}
/* last {{ ns.name }} */
"""

SHAPES = {
    "Loop": (10000, LOOP, False),
    "Arith": (12000, ARITH, True),
    "Format": (16000, FORMAT, True),
    "Redefine": (11000, REDEFINE, True),
    "Chain": (16000, CHAIN, True),
    "Subroutine": (15000, SUBROUTINE, True),
    "Driver": (10000, DRIVER, True),
    "Standalone": (10000, STANDALONE, True),
}


def main(out_path, lines_folder, repetitions, shapes):
    quick = os.environ.get("DS_BENCH_QUICK") is not None
    entries = []
    for shape in shapes or SHAPES:
        base, text, trim = SHAPES[shape]
        iterations = (base + 99) // 100 if quick else base
        template = jinja2.Environment(keep_trailing_newline=True, trim_blocks=trim) \
            .from_string(text)
        for scale in (1, 10):
            reference = os.path.join(lines_folder, f"{shape}.{scale}x.txt")
            if not os.path.exists(reference):
                continue
            with open(reference, encoding="utf-8") as f:
                expected = f.read()
            rendered = template.render(iterations=iterations, repeats=scale)
            if rendered != expected:
                mine, theirs = rendered.split("\n"), expected.split("\n")
                line = next((k for k, (a, b) in enumerate(zip(mine, theirs)) if a != b),
                            min(len(mine), len(theirs)))
                sys.exit(f"Jinja2 reference: the {shape} template and the plain loop write "
                         f"different lines at {scale}x, first at line {line}")
            times = []
            for _ in range(repetitions):
                start = time.perf_counter()
                cpu = time.process_time()
                template.render(iterations=iterations, repeats=scale)
                times.append(((time.perf_counter() - start) * 1e3,
                              (time.process_time() - cpu) * 1e3))
            name = f"Macro/{shape}/{scale}x/Jinja2"
            entries.append({"name": name + "_median", "run_name": name,
                            "aggregate_name": "median",
                            "real_time": statistics.median(t for t, _ in times),
                            "cpu_time": statistics.median(c for _, c in times),
                            "time_unit": "ms", "MB": len(rendered) / 1e6})
    with open(out_path, "w") as f:
        json.dump({"benchmarks": entries}, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5, sys.argv[4:])
