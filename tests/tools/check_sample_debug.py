#!/usr/bin/env python3
"""Debugs the sample project on the simulated chip, end to end.

Copies data/Projects/TimerUart into WORK twice, one copy at -O0 (locals in a frame) and one at
the shipped -Os (locals in registers); for each lets the batch program generate and build it,
adds the user code of sample_project_steps.py's usercode step to PTmr1_OnInterrupt and a call
of a long wait to main's loop, and builds again; then runs the integration test SampleDebug on
the copy and, given the GUI test program, SampleDebugWindows offscreen (DS_SHOT_DIR keeps its
pictures).

Usage: check_sample_debug.py --batch PROGRAM --tests DS_INTEGRATION_TESTS --source-data DATA
                             --work WORK [--gui-tests DS_GUI_TESTS]
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_project_steps as steps  # noqa: E402


def set_optimisation(ks, index):
    with open(ks, encoding="latin-1", newline="") as f:
        lines = f.read().split("\n")
    at = lines.index("ItemSymbol=AvrOptimize")
    value = next(i for i in range(at, len(lines)) if lines[i].startswith("Index="))
    lines[value] = f"Index={index}" + ("\r" if lines[value].endswith("\r") else "")
    with open(ks, "w", encoding="latin-1", newline="") as f:
        f.write("\n".join(lines))


# A call in main's loop that runs for some hundred thousand instructions, far more than a step's
# first slices: a step over it is a long step.
MAIN_WAIT = """
static void __attribute__((noinline)) Wait(void)
{
  for (volatile unsigned long i = 0UL; i < 50000UL; ++i) {
  }
}

int main(void)"""


def add_wait(work):
    main = os.path.join(steps.code_folder(work), steps.PROJECT + ".c")
    with open(main, encoding="latin-1") as f:
        text = f.read()
    mark = "/* Write your code here */"
    if "int main(void)" not in text or mark not in text:
        steps.fail("no main loop in " + main)
    text = text.replace("int main(void)", MAIN_WAIT.lstrip("\n"), 1)
    text = text.replace(mark, mark + "\n    Wait();", 1)
    with open(main, "w", encoding="latin-1") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    parser.add_argument("--tests", required=True)
    parser.add_argument("--source-data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--gui-tests")
    args = parser.parse_args()
    top = args.work
    # The optimisation item's index: 3 is -O0 (every line keeps its code), 0 the shipped -Os.
    for level, index in (("O0", 3), ("Os", 0)):
        args.work = os.path.join(top, level)
        steps.step_copy(args)
        ks = os.path.join(steps.project_copy(args.work), steps.PROJECT + ".ks")
        set_optimisation(ks, index)
        steps.run_batch(args, 1)
        steps.step_usercode(args)
        add_wait(args.work)
        steps.run_batch(args, 4)
        with open(os.path.join(steps.code_folder(args.work), steps.PROJECT + ".c"),
                  encoding="latin-1") as f:
            if "Wait();" not in f.read():
                steps.fail("the fourth run lost the call of Wait in main")
        done = subprocess.run([args.tests, "--gtest_filter=SampleDebug.*"],
                              env=dict(os.environ, DS_SAMPLE_DEBUG_PROJECT=ks))
        if done.returncode != 0:
            steps.fail(f"SampleDebug at -{level} ended with {done.returncode}")
        if args.gui_tests:
            done = subprocess.run([args.gui_tests, "--gtest_filter=SampleDebugWindows.*"],
                                  env=dict(os.environ, DS_SAMPLE_DEBUG_PROJECT=ks,
                                           QT_QPA_PLATFORM="offscreen"))
            if done.returncode != 0:
                steps.fail(f"SampleDebugWindows at -{level} ended with {done.returncode}")
    shutil.rmtree(top)


if __name__ == "__main__":
    main()
