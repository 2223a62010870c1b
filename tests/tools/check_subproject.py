#!/usr/bin/env python3
"""Configures a small outer project that adds this build with add_subdirectory, as benchmark and
conformance harnesses do, builds the debugger library in it and checks the paths the build
wrote: the data root compiled into the program and installed is the repository's data folder,
the debugger library lands in the folder the program searches beside its own (inside the
subproject's build folder), and no generated file points into the outer project's folders.

Usage: check_subproject.py --source REPOSITORY --work DIR --cmake CMAKE --generator NAME
                           --cxx COMPILER --cc COMPILER [--launcher PROGRAM]
                           [--gui ON|OFF] [--bench ON|OFF] [--unity ON|OFF] [--jobs N]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time


def fail(message):
    print("check_subproject: " + message, file=sys.stderr)
    sys.exit(1)


def run(args):
    start = time.monotonic()
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        fail(" ".join(args) + " failed:\n" + done.stdout + done.stderr)
    print("%.1f s: %s" % (time.monotonic() - start, " ".join(args[:3])))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def generated_files(folder, names):
    for parent, _, files in os.walk(folder):
        for name in files:
            if name in names:
                yield os.path.join(parent, name)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--work", "--cmake", "--generator", "--cxx", "--cc"):
        parser.add_argument(option, required=True)
    parser.add_argument("--launcher", default="")
    parser.add_argument("--gui", default="ON")
    parser.add_argument("--bench", default="OFF")
    parser.add_argument("--unity", default="OFF")
    parser.add_argument("--jobs", default="2")
    options = parser.parse_args()
    source = os.path.realpath(options.source)
    work = os.path.realpath(options.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    outer = os.path.join(work, "outer")
    build = os.path.join(work, "build")
    os.makedirs(outer)
    with open(os.path.join(outer, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(OuterHarness LANGUAGES CXX)\n"
                "enable_testing()\n"
                'add_subdirectory("%s" studio)\n' % source)

    # The tests, and the windows and benchmarks where the enclosing build has them, are configured
    # too, so that every CMake file's paths are written; only the debugger library is built,
    # which keeps the run short.
    configure = [options.cmake, "-S", outer, "-B", build, "-G", options.generator,
                 "-DCMAKE_CXX_COMPILER=" + options.cxx, "-DCMAKE_C_COMPILER=" + options.cc,
                 "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DDS_TESTS=ON", "-DDS_GUI=" + options.gui,
                 "-DDS_BENCH=" + options.bench, "-DDS_FUZZ=OFF", "-DDS_UNITY=" + options.unity]
    # The interpreter running this check: a search of the path costs more than the rest of the
    # configuration where the interpreters on it are wrapper scripts.
    configure.append("-DPython3_EXECUTABLE=" + sys.executable)
    if options.launcher:
        configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=" + options.launcher,
                      "-DCMAKE_C_COMPILER_LAUNCHER=" + options.launcher]
    run(configure)
    run([options.cmake, "--build", build, "--target", "ksdbg_simavr", "-j", options.jobs])

    studio = os.path.join(build, "studio")
    data = os.path.join(source, "data")
    errors = []

    commands = json.loads(read(os.path.join(build, "compile_commands.json")))
    roots = [entry["command"] for entry in commands
             if entry["file"].endswith("/src/foundation/data_roots.cpp")]
    wanted = '-DDS_INSTALL_DATA_ROOT=\\"%s\\"' % data
    if len(roots) != 1 or wanted not in roots[0]:
        errors.append("the data root compiled into the program is not %s: %s" % (data, roots))
    if '"%s/"' % data not in read(os.path.join(studio, "cmake_install.cmake")):
        errors.append("the installation does not copy %s" % data)

    library = os.path.join(studio, "lib", "dadarev-studio", "debuggers", "libksdbg_simavr.so")
    if not os.path.isfile(library):
        errors.append("the debugger library is not in the program's debugger folder " + library)

    # Paths of the build that a top-level-only variable would send into the outer project: its
    # source folder, or its build folder's own lib/ and tests/ instead of the subproject's.
    strays = [outer + "/", os.path.join(build, "lib") + "/", os.path.join(build, "tests") + "/"]
    files = [os.path.join(build, "compile_commands.json"), os.path.join(build, "build.ninja")]
    files += generated_files(studio, {"CTestTestfile.cmake", "cmake_install.cmake"})
    for path in files:
        if not os.path.exists(path):
            continue
        # The outer project's own file is the only one of its folder the build may name.
        text = read(path).replace(os.path.join(outer, "CMakeLists.txt"), "")
        for stray in strays:
            if stray in text:
                errors.append("%s names %s" % (path, stray))
    if errors:
        fail("\n".join(errors))
    print("check_subproject: the build works as a subproject")


if __name__ == "__main__":
    main()
