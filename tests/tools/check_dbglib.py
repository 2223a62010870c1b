#!/usr/bin/env python3
"""Builds the debugger library's test programs and checks what it reads from them against the
AVR binutils.

  build    --work DIR --fixtures DIR        compiles dbg_o0.elf (-O0), dbg_os.elf (-Os),
           dbg_dwarf2.elf (-O0 -gdwarf-2) and dbg_time.elf (dbg_time.c, -Os), and
           makes two damaged copies of dbg_o0.elf: dbg_cycle.elf, whose typedef Ticks names
           itself, and dbg_badline.elf, whose first line program has an invalid length
  compare  --work DIR --dump DSDBGDUMP      for each program: every instruction of .text
           equals avr-objdump -d's text (without its comment), every address of a unit's own
           lines gives avr-addr2line's line, every function and variable has avr-nm's address,
           and the flash image equals avr-objcopy -O binary's bytes.
  timeruart --work DIR --dump DSDBGDUMP --batch PROGRAM --source-data DATA
           builds a copy of the sample project with -gdwarf-4 (its CPU bean's AvrExtraCFlags)
           through the headless test program and compares its TimerUart.elf the same way;
           the functions and variables --gc-sections dropped have no symbols.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

SOURCES = ["dbg_main.c", "dbg_other.c"]
# DWARF 2 writes member offsets as expressions; the others write DWARF 4.
PROGRAMS = {"dbg_o0.elf": ["-O0", "-gdwarf-4"], "dbg_os.elf": ["-Os", "-gdwarf-4"],
            "dbg_dwarf2.elf": ["-O0", "-gdwarf-2"]}
# A program of its own: a delay written inline and a chip that sleeps between interrupts.
TIME_PROGRAM = ("dbg_time.elf", "dbg_time.c", ["-Os", "-gdwarf-4"])


def fail(message):
    print("check_dbglib: " + message, file=sys.stderr)
    sys.exit(1)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        fail(" ".join(args) + " failed:\n" + done.stdout + done.stderr)
    return done.stdout


def section_offset(elf, name):
    for line in run(["readelf", "-W", "-S", elf]).splitlines():
        parts = line.replace("[ ", "[").split()
        if len(parts) > 5 and parts[1] == name:
            return int(parts[4], 16)
    fail(f"{elf}: no section {name}")


def patch(source, target, offset, value):
    with open(source, "rb") as f:
        data = bytearray(f.read())
    data[offset:offset + 4] = value.to_bytes(4, "little")
    with open(target, "wb") as f:
        f.write(data)


def make_type_cycle(elf, target):
    """Points the DW_AT_type (a 4-byte reference) of the typedef Ticks at the typedef itself."""
    unit = die = None
    is_ticks = False
    for line in run(["readelf", "--debug-dump=info", elf]).splitlines():
        m = re.match(r"\s*Compilation Unit @ offset 0x([0-9a-f]+):", line)
        if m:
            unit = int(m.group(1), 16)
            continue
        m = re.match(r"\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((\w+)\)", line)
        if m:
            die = int(m.group(1), 16) if m.group(2) == "DW_TAG_typedef" else None
            is_ticks = False
            continue
        if die is not None and re.search(r"DW_AT_name\s*:.*\bTicks$", line):
            is_ticks = True
        m = re.match(r"\s*<([0-9a-f]+)>\s+DW_AT_type\s*:", line)
        if m and is_ticks:
            patch(elf, target, section_offset(elf, ".debug_info") + int(m.group(1), 16), die - unit)
            return
    fail(f"{elf}: no typedef Ticks")


def build(args):
    os.makedirs(args.work, exist_ok=True)
    sources = [os.path.join(args.fixtures, s) for s in SOURCES]
    for name, options in PROGRAMS.items():
        run(["avr-gcc", "-mmcu=atmega328p"] + options + ["-o", os.path.join(args.work, name)]
            + sources)
    name, source, options = TIME_PROGRAM
    run(["avr-gcc", "-mmcu=atmega328p"] + options + ["-o", os.path.join(args.work, name),
                                                     os.path.join(args.fixtures, source)])
    good = os.path.join(args.work, "dbg_o0.elf")
    make_type_cycle(good, os.path.join(args.work, "dbg_cycle.elf"))
    # The first unit of ours is the second line program; avr-libc's device unit comes first.
    lines = section_offset(good, ".debug_line")
    first = int.from_bytes(open(good, "rb").read()[lines:lines + 4], "little")
    patch(good, os.path.join(args.work, "dbg_badline.elf"), lines + 4 + first, 0xFFFFFFF0)


def dump(tool, elf):
    sections = collections.defaultdict(list)
    current = None
    for line in run([tool, elf]).splitlines():
        if line.startswith("== "):
            current = line.split()[1]
            continue
        sections[current].append(line)
    return sections


CODE = re.compile(r"^([0-9a-f]+):\t(.*)\t\[kind (\d+) length (\d+) line (\d+):(\d+) (\d+)\]$")


def our_code(sections):
    code = {}
    for line in sections["code"]:
        m = CODE.match(line)
        if not m:
            fail("unexpected code line: " + line)
        code[int(m.group(1), 16)] = (m.group(2), int(m.group(5)), int(m.group(6)))
    return code


def objdump_code(elf):
    code = {}
    for line in run(["avr-objdump", "-d", elf]).splitlines():
        parts = line.split("\t")
        if len(parts) < 3 or not re.match(r"^\s*[0-9a-f]+:$", parts[0]):
            continue
        text = parts[2] + ("\t" + parts[3].rstrip() if len(parts) > 3 else "")
        code[int(parts[0].strip()[:-1], 16)] = text.rstrip()
    return code


def compare_code(elf, ours, theirs):
    if sorted(ours) != sorted(theirs):
        fail(f"{elf}: instruction addresses differ from avr-objdump")
    for address, text in theirs.items():
        if ours[address][0] != text:
            fail(f"{elf}: at {address:x} avr-objdump has {text!r}, the library {ours[address][0]!r}")


def compare_lines(elf, sections, ours):
    modules = {}
    for line in sections["modules"]:
        number, _, path = line.split(" ", 2)
        modules[path] = int(number)
    addresses = sorted(ours)
    answers = run(["avr-addr2line", "-e", elf] + [f"{a:x}" for a in addresses]).splitlines()
    checked = 0
    for address, answer in zip(addresses, answers):
        m = re.match(r"^(.*):(\d+|\?)(?: \(discriminator \d+\))?$", answer)
        path, number = (m.group(1), m.group(2)) if m else ("??", "0")
        text, module, line = ours[address]
        if path in modules:
            checked += 1
            if (module, line) != (modules[path], int(number)):
                fail(f"{elf}: at {address:x} avr-addr2line gives {answer}, the library "
                     f"module {module} line {line}")
        elif (module, line) != (65535, 0):
            fail(f"{elf}: at {address:x} the library gives module {module} line {line}, "
                 f"avr-addr2line {answer}")
    if checked == 0:
        fail(f"{elf}: no address of a unit's own lines")


SYMBOL = re.compile(r"^(\S+) kind=(\d+) class=(\d+) unit=\d+ address=0x([0-9a-f]+)")


def compare_symbols(elf, sections):
    nm = collections.Counter()
    for line in run(["avr-nm", elf]).splitlines():
        parts = line.split()
        if len(parts) == 3:
            # A clone the optimiser made keeps the source name in DWARF.
            name = re.sub(r"\.(constprop|isra|part)\.\d+$", "", parts[2])
            nm[(name, int(parts[0], 16))] += 1
    ours = collections.Counter()
    for line in sections["symbols"]:
        m = SYMBOL.match(line)
        if m and m.group(3) in ("1", "3"):
            ours[(m.group(1), int(m.group(4), 16))] += 1
    missing = ours - nm
    if missing:
        fail(f"{elf}: not in avr-nm at these addresses: {sorted(missing)}")
    if not ours:
        fail(f"{elf}: no symbols")


def compare_image(elf, tool, work):
    reference = os.path.join(work, os.path.basename(elf) + ".bin")
    # The flash image, as the hex file holds it: EEPROM is written apart.
    run(["avr-objcopy", "-O", "binary", "-R", ".eeprom", elf, reference])
    ours = reference + ".ours"
    size = os.path.getsize(reference)
    run([tool, "--image", str(size), ours, elf])
    with open(reference, "rb") as a, open(ours, "rb") as b:
        if a.read() != b.read():
            fail(f"{elf}: getInitMemory differs from avr-objcopy -O binary")


def compare(args):
    for name in list(PROGRAMS) + [TIME_PROGRAM[0]]:
        compare_program(os.path.join(args.work, name), args.dump, args.work)


def compare_program(elf, tool, work):
    sections = dump(tool, elf)
    ours = our_code(sections)
    compare_code(elf, ours, objdump_code(elf))
    compare_lines(elf, sections, ours)
    compare_symbols(elf, sections)
    compare_image(elf, tool, work)
    print(f"{os.path.basename(elf)}: {len(ours)} instructions agree")
    return sections


def timeruart(args):
    if os.path.exists(args.work):
        shutil.rmtree(args.work)
    project = os.path.join(args.work, "Sample Debug", "TimerUart")
    shutil.copytree(os.path.join(args.source_data, "Projects", "TimerUart"), project)
    ks = os.path.join(project, "TimerUart.ks")
    with open(ks, encoding="latin-1", newline="") as f:
        lines = f.read().split("\n")
    at = lines.index("ItemSymbol=AvrExtraCFlags")
    value = next(i for i in range(at, len(lines)) if lines[i].startswith("Value="))
    lines[value] = "Value=-gdwarf-4" + ("\r" if lines[value].endswith("\r") else "")
    with open(ks, "w", encoding="latin-1", newline="") as f:
        f.write("\n".join(lines))
    done = subprocess.run([args.batch, "-WD=" + os.path.join(args.work, "User Data"),
                           "-TestAll=" + project], capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"the test program ended with {done.returncode}:\n{done.stdout}{done.stderr}")
    elf = next((os.path.join(folder, "TimerUart.elf") for folder, _, files in os.walk(project)
                if "TimerUart.elf" in files), None)
    if elf is None:
        fail("no TimerUart.elf below " + project)
    sections = compare_program(elf, args.dump, args.work)
    names = {line.split()[0] for line in sections["symbols"] if not line.startswith(" ")}
    for dropped in ("Ser1_SendChar", "Ser1_RxOut"):
        if dropped in names:
            fail(f"{elf}: {dropped}, dropped by the linker, has a symbol")
    for kept in ("main", "PTmr1_OnInterrupt"):
        if kept not in names:
            fail(f"{elf}: no symbol {kept}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["build", "compare", "timeruart"])
    parser.add_argument("--work", required=True)
    parser.add_argument("--fixtures")
    parser.add_argument("--dump")
    parser.add_argument("--batch")
    parser.add_argument("--source-data")
    args = parser.parse_args()
    {"build": build, "compare": compare, "timeruart": timeruart}[args.step](args)


if __name__ == "__main__":
    main()
