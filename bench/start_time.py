#!/usr/bin/env python3
"""Times the program's start up to the sample project shown against a minimal Qt Widgets program
showing one window (minimal_window), both started the same way: on Qt's offscreen platform, each
printing "shown" once its window's first frame is painted (the program: and its start's work,
the sample project's loading, is done), which ends the timing; the process is then ended. The two programs alternate, one warm-up start each first; prints the
median and minimum of each and their ratio.
    start_time.py PROGRAM MINIMAL_WINDOW DATA_FOLDER [ROUNDS]
DATA_FOLDER is the source's data/ tree: the sample project is copied into a temporary user data
root, so nothing is written into the source tree or the user's home."""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start(command, env):
    begin = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, env=env)
    try:
        for line in process.stdout:
            if line.strip() == b"shown":
                return time.perf_counter() - begin
        sys.exit(f"start_time: {command[0]} ended before showing its window")
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(program, minimal, data, rounds):
    work = tempfile.mkdtemp(prefix="ds-start-")
    try:
        user = os.path.join(work, "User Data")
        projects = os.path.join(user, "Projects")
        os.makedirs(projects)
        shutil.copytree(os.path.join(data, "Projects", "TimerUart"),
                        os.path.join(projects, "TimerUart"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", DS_REPORT_SHOWN="1",
                   XDG_RUNTIME_DIR=runtime, HOME=work, XDG_DATA_HOME=os.path.join(work, "xdg"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        commands = {
            "program": [program, "-WD=" + user,
                        os.path.join(projects, "TimerUart", "TimerUart.ks")],
            "minimal window": [minimal],
        }
        times = {name: [] for name in commands}
        for name, command in commands.items():
            start(command, env)  # warm-up: caches of the system and of the program's data
        for _ in range(rounds):
            for name, command in commands.items():
                times[name].append(start(command, env))
        for name, values in times.items():
            print(f"{name:16} median {statistics.median(values) * 1e3:8.1f} ms   "
                  f"min {min(values) * 1e3:8.1f} ms   ({len(values)} starts)")
        print(f"{'start ratio':16} median {statistics.median(times['program']) / statistics.median(times['minimal window']):8.2f}"
              f"      min {min(times['program']) / min(times['minimal window']):8.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 10)
