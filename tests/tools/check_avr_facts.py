#!/usr/bin/env python3
"""Compares the register addresses, bit numbers and vector numbers of the sample AVR database
with the AVR compiler's own definitions (avr-gcc -mmcu=atmega328p -E -dM on <avr/io.h>).

usage: check_avr_facts.py CPUDUMP DATA_ROOT MODEL

The compiler is required: without it the check fails (CI installs gcc-avr and avr-libc through
scripts/install_deps.sh), so a missing tool never passes for a checked database.
"""
import re
import shutil
import subprocess
import sys

REGISTER_ROLES = {"In", "Dir", "CtcReg", "Status", "BaudLow", "BaudHigh", "InputDisable",
                  "IntMaskReg", "IntFlagReg"}
BIT_ROLES = {"Bit", "EnBit", "FlagBit", "CtcBit", "DoubleBit", "CharSizeBit", "CsBase"}


def compiler_macros():
    if shutil.which("avr-gcc") is None:
        sys.exit("avr-gcc not found: install gcc-avr and avr-libc (scripts/install_deps.sh)")
    out = subprocess.run(["avr-gcc", "-mmcu=atmega328p", "-E", "-dM", "-x", "c", "-"],
                         input="#include <avr/io.h>\n", capture_output=True, text=True, check=True)
    macros = {}
    for line in out.stdout.splitlines():
        m = re.match(r"#define (\w+) (.+)$", line)
        if m:
            macros[m.group(1)] = m.group(2).strip()
    return macros


def value_of(macros, name, depth=0):
    text = macros.get(name)
    if text is None or depth > 8:
        return None
    m = re.fullmatch(r"_SFR_(IO|MEM)(8|16)\((0x[0-9A-Fa-f]+)\)", text)
    if m:
        return int(m.group(3), 16) + (0x20 if m.group(1) == "IO" else 0)
    if re.fullmatch(r"\(?(0x[0-9A-Fa-f]+|\d+)\)?", text):
        return int(text.strip("()"), 0)
    if re.fullmatch(r"\w+", text):
        return value_of(macros, text, depth + 1)
    return None


def main():
    cpudump, data_root, model = sys.argv[1:4]
    listing = subprocess.run([cpudump, data_root, model], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    macros = compiler_macros()
    problems = []
    checked = 0

    def expect(name, value, what):
        nonlocal checked
        actual = value_of(macros, name)
        checked += 1
        if actual != value:
            problems.append(f"{what} {name}: database {value}, compiler {actual}")

    group = device = None
    for line in listing:
        if line.startswith("group "):
            group = line.split()[2]
            continue
        m = re.match(r"  device (\d+)\.(\d+) (\S+)", line)
        if m:
            device = (int(m.group(2)), m.group(3))
            continue
        m = re.match(r"    reg \S+ (\S+) ([0-9A-F]+)H", line)
        if m:
            expect(m.group(1), int(m.group(2), 16), "register")
            continue
        m = re.match(r"    register (\S+) ([0-9A-F]+)H", line)
        if m:
            expect(m.group(1), int(m.group(2), 16), "register")
            continue
        m = re.match(r"    special (\S+) ([0-9A-F]+)H mask \S+ role (\S+)", line)
        if not m:
            continue
        name, value, role = m.group(1), int(m.group(2), 16), m.group(3)
        if role in REGISTER_ROLES:
            expect(name, value, "register")
        elif role in BIT_ROLES:
            expect(name, value, "bit")
        elif role == "VectorNumber" and group == "INTERRUPT":
            if device[0] - 1 != value:
                problems.append(f"vector {device[1]} is record {device[0]} but number {value}")
            if device[1] != "RESET":
                expect(device[1] + "_num", value, "vector")
    for p in problems:
        print(p)
    print(f"{checked} facts checked, {len(problems)} differ")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
