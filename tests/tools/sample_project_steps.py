#!/usr/bin/env python3
"""The sample project's way from the headless test program to avr-gcc and simavr, one step per
call, so that CTest runs the steps as a chain of fixtures on one copy of the project.

  copy      copies data/Projects/TimerUart into WORK (a path with a blank and mixed case)
  first     the test program exits 0, its protocol ends with "Total errors found: 0", the code
            folder holds the generated files and TimerUart.elf
  second    a second run rewrites no generated source, header or makefile (time and inode kept)
            and make has nothing left to do
  headers   after a change of Ser1.h make recompiles every object that includes it, and only
            those
  usercode  code added to PTmr1_OnInterrupt in Events.c (every 50th call "UART" through
            Ser1_SendChar) survives a third run, which builds it
  simulate  TimerUart.elf runs in simavr; check_timer_uart.py checks its timing
  planted   an error planted in Events.c fails the build with an Errors window entry at its file
            and line, found by the compiler tool's message patterns; Events.c is restored after

Usage: sample_project_steps.py STEP --batch PROGRAM --source-data DATA --work WORK
                               [--harness AVR_RUN]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

PROJECT = "TimerUart"
GENERATED = ["TimerUart.c", "Cpu.h", "Cpu.c", "PTmr1.h", "PTmr1.c", "Ser1.h", "Ser1.c",
             "Events.h", "Events.c", "TimerUart.mak"]
USER_MARK = "/* sample test: user code */"
USER_CODE = """
  {
    """ + USER_MARK + """
    static unsigned char calls;
    if (++calls == 50U) {
      calls = 0U;
      (void)Ser1_SendChar('U');
      (void)Ser1_SendChar('A');
      (void)Ser1_SendChar('R');
      (void)Ser1_SendChar('T');
    }
  }
"""


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def project_copy(work):
    return os.path.join(work, "Sample Projects", PROJECT)


def code_folder(work):
    """The folder of the generated makefile below the copy."""
    for folder, _, files in os.walk(project_copy(work)):
        if PROJECT + ".mak" in files:
            return folder
    fail("no generated " + PROJECT + ".mak below " + project_copy(work))
    return ""


def run_batch(args, run):
    """Runs the test program on the copy; returns its protocol."""
    user_root = os.path.join(args.work, "User Data")
    done = subprocess.run([args.batch, "-WD=" + user_root, "-TestAll=" + project_copy(args.work)],
                          capture_output=True, text=True)
    with open(os.path.join(args.work, f"run{run}.txt"), "w") as out:
        out.write(done.stdout + "\n--- stderr ---\n" + done.stderr)
    if done.returncode != 0:
        fail(f"run {run}: exit code {done.returncode}\n{done.stdout}\n{done.stderr}")
    log = os.path.join(project_copy(args.work), "TestAll.log")
    with open(log, encoding="latin-1") as f:
        lines = f.read().splitlines()
    if not lines or lines[-1] != "Total errors found: 0":
        fail(f"run {run}: the protocol ends with {lines[-1:]!r}")
    return lines


def snapshot(folder):
    state = {}
    for name in GENERATED:
        st = os.stat(os.path.join(folder, name))
        state[name] = [st.st_mtime_ns, st.st_ino]
    return state


def step_copy(args):
    if os.path.exists(args.work):
        shutil.rmtree(args.work)
    shutil.copytree(os.path.join(args.source_data, "Projects", PROJECT), project_copy(args.work))


def step_first(args):
    run_batch(args, 1)
    folder = code_folder(args.work)
    missing = [n for n in GENERATED + [PROJECT + ".elf"]
               if not os.path.isfile(os.path.join(folder, n))]
    if missing:
        fail(f"missing in {folder}: {missing}")
    with open(os.path.join(args.work, "first.json"), "w") as f:
        json.dump(snapshot(folder), f)


def step_second(args):
    folder = code_folder(args.work)
    elf = os.stat(os.path.join(folder, PROJECT + ".elf")).st_mtime_ns
    run_batch(args, 2)
    with open(os.path.join(args.work, "first.json")) as f:
        before = json.load(f)
    after = snapshot(folder)
    changed = [n for n in GENERATED if before[n] != after[n]]
    if changed:
        fail(f"the second run rewrote {changed}")
    if os.stat(os.path.join(folder, PROJECT + ".elf")).st_mtime_ns != elf:
        fail("the second run rebuilt " + PROJECT + ".elf")
    question = subprocess.run(["make", "-q", "-f", PROJECT + ".mak", "all"], cwd=folder)
    if question.returncode != 0:
        fail("make still has work after the second run")


def step_headers(args):
    folder = code_folder(args.work)
    os.utime(os.path.join(folder, "Ser1.h"))  # touch: newer than every object built before
    plan = subprocess.run(["make", "-n", "-f", PROJECT + ".mak", "all"], cwd=folder,
                          capture_output=True, text=True)
    if plan.returncode != 0:
        fail(f"make -n failed:\n{plan.stdout}{plan.stderr}")
    compiled = sorted(word[:-2] for line in plan.stdout.splitlines() if " -c " in line
                      for word in line.split() if word.endswith(".c"))
    # Events.h includes Ser1.h, so every module that includes Events.h is rebuilt too.
    expected = sorted([PROJECT, "PTmr1", "Ser1", "Events"])
    if compiled != expected:
        fail(f"after touching Ser1.h make compiles {compiled}, {expected} expected:\n"
             f"{plan.stdout}")


def step_usercode(args):
    folder = code_folder(args.work)
    events = os.path.join(folder, "Events.c")
    with open(events, encoding="latin-1") as f:
        text = f.read()
    at = text.find("PTmr1_OnInterrupt(")
    brace = text.find("{", at) if at >= 0 else -1
    if brace < 0:
        fail("no body of PTmr1_OnInterrupt in Events.c")
    text = text[:brace + 1] + USER_CODE + text[brace + 1:]
    with open(events, "w", encoding="latin-1") as f:
        f.write(text)
    run_batch(args, 3)
    with open(events, encoding="latin-1") as f:
        kept = f.read()
    if USER_MARK not in kept or "Ser1_SendChar('T')" not in kept:
        fail("the third run lost the user code of Events.c")
    objects = [n for n in os.listdir(folder) if n.startswith("Events.") and n.endswith(".o")]
    elf = os.path.join(folder, PROJECT + ".elf")
    if objects and os.stat(os.path.join(folder, objects[0])).st_mtime_ns > os.stat(elf).st_mtime_ns:
        fail(PROJECT + ".elf is older than the rebuilt Events object")


def step_simulate(args):
    elf = os.path.join(code_folder(args.work), PROJECT + ".elf")
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_timer_uart.py")
    done = subprocess.run([sys.executable, checker, args.harness, "--elf", elf,
                           "--work", os.path.join(args.work, "simulation")])
    sys.exit(done.returncode)


def step_planted(args):
    folder = code_folder(args.work)
    events = os.path.join(folder, "Events.c")
    with open(events, encoding="latin-1") as f:
        text = f.read()
    at = text.find("PTmr1_OnInterrupt(")
    brace = text.find("{", at) if at >= 0 else -1
    if brace < 0:
        fail("no body of PTmr1_OnInterrupt in Events.c")
    planted = text[:brace + 1] + "\n  planted_error_here = 1;" + text[brace + 1:]
    line = planted[:planted.find("planted_error_here")].count("\n") + 1
    with open(events, "w", encoding="latin-1") as f:
        f.write(planted)
    try:
        user_root = os.path.join(args.work, "User Data")
        done = subprocess.run([args.batch, "-WD=" + user_root,
                               "-TestAll=" + project_copy(args.work)],
                              capture_output=True, text=True)
        with open(os.path.join(project_copy(args.work), "TestAll.log"), encoding="latin-1") as f:
            log = f.read().splitlines()
    finally:
        with open(events, "w", encoding="latin-1") as f:
            f.write(text)
    if done.returncode == 0:
        fail("the build with the planted error succeeded")
    group = [i for i, l in enumerate(log) if l.startswith("+") and l.endswith("/Events.c")]
    entry = f"  +ERROR: at line {line} column "
    if not group or not any(l.startswith(entry) and "planted_error_here" in l
                            for l in log[group[0] + 1:]):
        fail(f"no entry \"{entry}...\" under Events.c in:\n" + "\n".join(log))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step",
                        choices=["copy", "first", "second", "headers", "usercode", "simulate",
                                 "planted"])
    parser.add_argument("--batch")
    parser.add_argument("--source-data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--harness")
    args = parser.parse_args()
    {"copy": step_copy, "first": step_first, "second": step_second, "headers": step_headers,
     "usercode": step_usercode, "simulate": step_simulate, "planted": step_planted}[args.step](args)


if __name__ == "__main__":
    main()
