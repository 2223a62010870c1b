#!/usr/bin/env python3
"""Runs dadarev-studio-batch on changed copies of the sample project data/Projects/TimerUart and
checks that each exits 0 with "Total errors found: 0" and generates what it should:

  interval      PTmr1's period is a run-time interval (0.5 ms to 2 ms at 1 ms); the periodic
                timer's description, made "compact" to take run-time settings, lies in the user
                data root, which the program searches first
  empty_channel Ser1's channel is stored empty while the serial channel item sets itself
                (AutoSet=full in the serial port's description in the user data root)
  bad_setting   PTmr1's period is stored as 2 ms with a run-time setting (7) no timing has: the
                setting reads as a fixed value and PTmr1.c enables the counter with the 2 ms
                prescaler (clk/256, "4U << CS00")

Usage: check_timer_uart_variants.py PROGRAM SOURCE_DATA WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys

PROJECT = "TimerUart"


def edit(path, old, new):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    if old not in text:
        raise SystemExit(f"FAIL: {old!r} not in {path}")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text.replace(old, new, 1))


def variant(data, work, name, bean, bean_edit, project_edit):
    """Makes the copy and its user data root (with the bean's description edited, when one is
    named); returns both paths."""
    root = os.path.join(work, name)
    user = os.path.join(root, "User Data")
    os.makedirs(os.path.join(user, "Beans"))
    if bean:
        shutil.copytree(os.path.join(data, "Beans", bean), os.path.join(user, "Beans", bean))
        edit(os.path.join(user, "Beans", bean, bean + ".bean"), *bean_edit)
    copy = os.path.join(root, "Sample Projects", PROJECT)
    shutil.copytree(os.path.join(data, "Projects", PROJECT), copy)
    edit(os.path.join(copy, PROJECT + ".ks"), *project_edit)
    return user, copy


def generated_line_problems(name, copy, file, line):
    """The problems of a generated file below the copy that should hold the line."""
    for folder, _, files in os.walk(copy):
        if file in files:
            with open(os.path.join(folder, file), encoding="latin-1") as f:
                if line in f.read().splitlines():
                    return []
            return [f"{name}: {file} lacks {line!r}"]
    return [f"{name}: no generated {file}"]


def main():
    program, data, work = sys.argv[1], sys.argv[2], sys.argv[3]
    if os.path.exists(work):
        shutil.rmtree(work)
    # Each variant: its name, the bean whose description changes and how, the project's edit,
    # and a line one generated file must hold (file, line) or None.
    variants = [
        ("interval", "PeriodicTimer", ("TimingType=period", "TimingType=compact"),
         ("RuntimeSetting=0\nInitValue=1 ms\nPrecision=5\nPrecInProc=Yes\nLowLimit=\nHighLimit=",
          "RuntimeSetting=1\nInitValue=1 ms\nPrecision=5\nPrecInProc=Yes\nLowLimit=0.5 ms\n"
          "HighLimit=2 ms"), None),
        ("empty_channel", "SerialPort", ("Allocate=yes\nSlave=no", "Allocate=yes\nAutoSet=full\nSlave=no"),
         ("ItemSymbol=Channel\nReadOnly=No\nUserReadOnly=No\nValue=USART0",
          "ItemSymbol=Channel\nReadOnly=No\nUserReadOnly=No\nValue="), None),
        ("bad_setting", None, None,
         ("Value=1 ms\nRuntimeSetting=0\nInitValue=1 ms", "Value=2 ms\nRuntimeSetting=7\nInitValue=2 ms"),
         ("PTmr1.c", "  setReg8Bits(TCCR0B, 4U << CS00);")),
    ]
    home = os.path.join(work, "Home Dir")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "xdg"))
    problems = []
    for name, bean, bean_edit, project_edit, expected in variants:
        user, copy = variant(data, work, name, bean, bean_edit, project_edit)
        done = subprocess.run([program, "-WD=" + user, "-TestAll=" + copy],
                              capture_output=True, text=True, env=env)
        if done.returncode != 0:
            problems.append(f"{name}: exit code {done.returncode}\n{done.stdout}{done.stderr}")
        if "Total errors found: 0" not in done.stdout:
            problems.append(f"{name}: no \"Total errors found: 0\" in\n{done.stdout}")
        if expected:
            problems += generated_line_problems(name, copy, *expected)
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
