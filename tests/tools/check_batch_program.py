#!/usr/bin/env python3
"""Runs dadarev-studio-batch on small trees and checks its exit codes: 0 when no error was
counted, 1 when errors were found or the run stopped, 2 for a wrong command line.

Usage: check_batch_program.py PROGRAM WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys


def main():
    program, work = sys.argv[1], sys.argv[2]
    if os.path.exists(work):
        shutil.rmtree(work)
    home = os.path.join(work, "Home Dir")
    empty = os.path.join(work, "Empty Tree")
    broken = os.path.join(work, "Broken Tree")
    user = os.path.join(work, "User Data")
    for folder in (home, empty, os.path.join(broken, "Sub"), os.path.join(user, "Projects")):
        os.makedirs(folder)
    with open(os.path.join(broken, "Sub", "Broken.ks"), "w") as f:
        f.write("not a project\n")
    # The user folders lie in the work folder: the program never writes into the real home.
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "xdg"))
    cases = [
        ("unknown_switch", ["-q"], 2, 'Unknown command-line parameter: "-q"'),
        ("project_file", ["a.ks"], 2, "A project file cannot be given to the test run"),
        ("missing_folder", ["-TestAll=" + os.path.join(work, "none")], 2, "does not exist"),
        ("empty_tree", ["-TestAll=" + empty], 0, "Total errors found: 0"),
        ("default_folder_of_work_dir", ["-WD=" + user], 0, "Selected directory: " + user),
        ("errors_found", ["-TestAll=" + broken], 1, "Total errors found: 1"),
        ("stop_on_errors", ["-StopOnErrors", "/TestAll=" + broken], 1, "#STOP> On error."),
    ]
    problems = []
    for name, arguments, code, text in cases:
        done = subprocess.run([program] + arguments, capture_output=True, text=True, env=env)
        if done.returncode != code:
            problems.append(f"{name}: exit code {done.returncode}, {code} expected")
        if text not in done.stdout + done.stderr:
            problems.append(f"{name}: {text!r} not in\n{done.stdout}{done.stderr}")
    for folder in (empty, os.path.join(user, "Projects")):
        if not os.path.isfile(os.path.join(folder, "TestAll.log")):
            problems.append(f"no TestAll.log in {folder}")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
