#!/usr/bin/env python3
"""Runs scripts/run.sh on a scratch build folder that is only configured: a stand-in for cmake
records what the script asks to build, the build graph tells what that builds, and a stand-in
program records how it is started. The program's debugger library, the headless test program
and the dump tool must be built by it, and the program must start on the user's copy of the
sample project, never on the source tree's.

Usage: check_run_script.py CMAKE SOURCE_FOLDER WORK_FOLDER
"""
import os
import shutil
import stat
import subprocess
import sys


def write_program(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def main():
    cmake, source, work = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    if os.path.exists(work):
        shutil.rmtree(work)
    build = os.path.join(work, "Scratch Build")
    shims = os.path.join(work, "shims")
    data = os.path.join(work, "User Data")
    os.makedirs(shims)
    subprocess.run([cmake, "-S", source, "-B", build, "-G", "Ninja", "-DDS_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)

    requests = os.path.join(work, "build-requests.txt")
    write_program(os.path.join(shims, "cmake"),
                  '#!/bin/sh\nif [ "$1" = "--build" ]; then echo "$@" >>"%s"; exit 0; fi\n'
                  'exec "%s" "$@"\n' % (requests, cmake))
    started = os.path.join(work, "program-arguments.txt")
    os.makedirs(os.path.join(build, "src"), exist_ok=True)
    write_program(os.path.join(build, "src", "dadarev-studio"),
                  '#!/bin/sh\nfor a in "$@"; do echo "$a"; done >"%s"\n' % started)

    env = dict(os.environ, PATH=shims + os.pathsep + os.environ["PATH"], XDG_DATA_HOME=data)
    subprocess.run(["bash", os.path.join(source, "scripts", "run.sh"), build], env=env,
                   check=True)

    with open(requests) as f:
        words = f.read().split()
    failures = []
    if "--target" not in words:
        failures.append("run.sh names no target: %s" % words)
    targets = words[words.index("--target") + 1:] if "--target" in words else []
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands"] + targets, check=True,
                              capture_output=True, text=True).stdout
    wanted = {
        "the program": "src/dadarev-studio ",
        "the debugger library": "lib/dadarev-studio/debuggers/libksdbg_simavr.so",
        "the headless test program": "src/dadarev-studio-batch",
        "the debugger library's dump tool": "dbglib/simavr/dsdbgdump",
    }
    for what, output in wanted.items():
        if ("-o " + output) not in commands:
            failures.append("run.sh does not build %s (%s)" % (what, output.strip()))

    sample = os.path.join(data, "dadarev-studio", "Projects", "TimerUart", "TimerUart.ks")
    with open(started) as f:
        arguments = f.read().splitlines()
    if arguments != [sample]:
        failures.append("the program was started with %s, not the sample's copy" % arguments)
    if not os.path.isfile(sample):
        failures.append("no copy of the sample project in the user data root")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
