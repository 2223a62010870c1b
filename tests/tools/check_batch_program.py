#!/usr/bin/env python3
"""Runs dadarev-studio-batch on small trees and checks its exit codes: 0 when no error was
counted, 1 when errors were found or the run stopped, 2 for a wrong command line. Copies of the
sample project that were cut short, name a chip the database lacks, or files that are no project
at all are errors, never a clean run.

Usage: check_batch_program.py PROGRAM WORK_FOLDER
"""
import os
import random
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
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                          "Projects", "TimerUart", "TimerUart.ks")
    with open(sample, "rb") as f:
        sample_text = f.read()
    cut = os.path.join(work, "Cut Tree")
    os.makedirs(cut)
    with open(os.path.join(cut, "TimerUart.ks"), "wb") as f:
        f.write(sample_text[:3000])
    other_chip = os.path.join(work, "Other Chip")
    os.makedirs(other_chip)
    with open(os.path.join(other_chip, "TimerUart.ks"), "wb") as f:
        f.write(sample_text.replace(b"ATmega328P", b"ATmega2560"))
    binary = os.path.join(work, "Binary Tree")
    os.makedirs(binary)
    with open(os.path.join(binary, "Binary.ks"), "wb") as f:
        f.write(random.Random(141).randbytes(4096))
    # A protocol that cannot be written (a folder stands in its place) is an error of the run.
    unwritable = os.path.join(work, "Unwritable Log")
    os.makedirs(os.path.join(unwritable, "TestAll.log"))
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
        # A data folder that cannot be made ends the run before it starts: no other folder is
        # said to be used.
        ("work_dir_refused", ["-WD=" + os.path.join(broken, "Sub", "Broken.ks", "below"),
                              "-TestAll=" + empty], 2,
         "Cannot create the working data folder \"" +
         os.path.join(broken, "Sub", "Broken.ks", "below") + "/\"\n"
         "The command line is wrong: nothing was tested\n", "is used"),
        # The sample cut at 3,000 bytes loses its timer's settings and its serial channel.
        ("cut_project", ["-TestAll=" + cut], 1,
         '#ERROR>Error during loading bean "PTmr1" from project file\n'),
        # A chip the database lacks is checked as another one only with an error.
        ("missing_variant", ["-TestAll=" + other_chip], 1,
         'CPU variant "ATmega2560" is not in the CPU database; "ATmega328P" is used until a '
         "variant is chosen"),
        ("protocol_unwritable", ["-TestAll=" + unwritable], 1,
         "Total errors found: 1\nError in writing into file \"" +
         os.path.join(unwritable, "TestAll.log") + "\"\n"),
        ("binary_file", ["-TestAll=" + binary], 1,
         "#ERROR>Cannot open project: " + os.path.join(binary, "Binary.ks") + "\n"
         "Cannot load project from file: \"" + os.path.join(binary, "Binary.ks") + "\"\n (" +
         os.path.join(binary, "Binary.ks") + ": not a project file)"),
    ]
    problems = []
    for name, arguments, code, text, *absent in cases:
        done = subprocess.run([program] + arguments, capture_output=True, text=True, env=env)
        if done.returncode != code:
            problems.append(f"{name}: exit code {done.returncode}, {code} expected")
        if text not in done.stdout + done.stderr:
            problems.append(f"{name}: {text!r} not in\n{done.stdout}{done.stderr}")
        for words in absent:
            if words in done.stdout + done.stderr:
                problems.append(f"{name}: {words!r} in\n{done.stdout}{done.stderr}")
    # The sample's code folder stored with an inner ".." step: a second run reads back the
    # folder the first one generated to, so no folder is said to have moved.
    parent_step = os.path.join(work, "Parent Step")
    os.makedirs(os.path.join(parent_step, "OUT"))
    stored = b"EventsDirectory=CODE\\\n"
    if stored not in sample_text:
        problems.append("parent_step: the sample names no code folder CODE")
    with open(os.path.join(parent_step, "TimerUart.ks"), "wb") as f:
        f.write(sample_text.replace(stored, b"EventsDirectory=CODE\\..\\OUT\\\n"))
    moved = "Directory for code from previous generation is different."
    for run in (1, 2):
        done = subprocess.run([program, "-TestAll=" + parent_step], capture_output=True,
                              text=True, env=env)
        if moved in done.stdout + done.stderr:
            problems.append(f"parent_step run {run}: {moved!r} in\n{done.stdout}{done.stderr}")
    if not os.listdir(os.path.join(parent_step, "OUT")):
        problems.append("parent_step: nothing was generated into OUT")
    # Nor is a run whose protocol cannot be printed.
    with open("/dev/full", "w") as full:
        done = subprocess.run([program, "-TestAll=" + empty], stdout=full,
                              stderr=subprocess.PIPE, text=True, env=env)
    if done.returncode != 1 or "could not be written to the standard output" not in done.stderr:
        problems.append(f"output_unwritable: exit code {done.returncode}\n{done.stderr}")
    for folder in (empty, os.path.join(user, "Projects")):
        if not os.path.isfile(os.path.join(folder, "TestAll.log")):
            problems.append(f"no TestAll.log in {folder}")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
