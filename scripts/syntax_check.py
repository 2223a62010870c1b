#!/usr/bin/env python3
"""Compiles every file of a configured build folder's compile_commands.json with -fsyntax-only.

CI's check that the sources build with a second compiler: parsing and type checking are where
compilers disagree; the code generation and linking the first build already did are skipped.
Usage: scripts/syntax_check.py BUILD-FOLDER JOBS
Prints each failing file with the compiler's messages; exits 1 if any fails.
"""
import concurrent.futures
import json
import shlex
import subprocess
import sys


def syntax_only(entry):
    """The entry's command without its outputs, checking syntax only."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD", "-c"):
            continue
        kept.append(a)
    return kept + ["-fsyntax-only"]


def check(entry):
    result = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True,
                            text=True)
    return entry["file"], result.returncode, result.stdout + result.stderr


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, jobs = sys.argv[1], int(sys.argv[2])
    with open(f"{folder}/compile_commands.json", encoding="utf-8") as f:
        entries = json.load(f)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for name, code, output in pool.map(check, entries):
            if code != 0:
                failed += 1
                print(f"FAILED: {name}\n{output}", end="" if output.endswith("\n") else "\n")
    print(f"syntax check: {len(entries)} file(s), {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
