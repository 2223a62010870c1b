#!/usr/bin/env python3
"""The automation server on the session bus, from outside: the program starts offscreen on a
copy of the sample project's folder; a missing project file given to the open call comes back
as an error reply at once (no question waits on the screen), and so does a file that is no
project; a client opens the sample, reads its ID, asks for a generation and hears "generated";
closing the program or the project over the modified project is refused with the question in the
reply; after a save the project is closed, leaves the project list and is listed once when opened
again; then the program closes over the bus (exit code 0).

Run under dbus-run-session, which gives the run a session bus of its own."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time

SERVICE = "org.dadarev.Studio"


def gdbus_call(path, method, *args, timeout=60):
    command = ["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", path,
               "--method", method, "--timeout", str(timeout), *args]
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout + 10)
    if result.returncode != 0:
        raise RuntimeError(f"{method} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def gdbus_error(path, method, *args, timeout=30):
    """The error reply of a call that must fail; raises when it succeeds or hangs."""
    command = ["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", path,
               "--method", method, "--timeout", str(timeout), *args]
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout + 10)
    if result.returncode == 0:
        raise RuntimeError(f"{method} succeeded: {result.stdout.strip()}")
    if "Timeout" in result.stderr or "NoReply" in result.stderr:
        raise RuntimeError(f"{method} got no reply: {result.stderr.strip()}")
    return result.stderr.strip()


def name_has_owner():
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", SERVICE],
        capture_output=True, text=True, timeout=20)
    return "true" in result.stdout


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.2)
    raise RuntimeError(f"timed out waiting for {what}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--data", required=True, help="the source data tree")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("no session bus: run under dbus-run-session", file=sys.stderr)
        return 1
    shutil.rmtree(options.work, ignore_errors=True)
    data_home = os.path.join(options.work, "Data")
    runtime = os.path.join(options.work, "run")
    os.makedirs(runtime, mode=0o700)
    sample = os.path.join(data_home, "dadarev-studio", "Projects", "TimerUart")
    shutil.copytree(os.path.join(options.data, "Projects", "TimerUart"), sample)
    project_file = os.path.join(sample, "TimerUart.ks")
    # An unattended start never waits on the start panel's chooser.
    config = os.path.join(data_home, "dadarev-studio", "Config", "KS")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "KS_last.ini"), "w") as settings:
        settings.write("[Options]\nShowStartPanel=No\n[_end_]\n")

    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=data_home,
                       XDG_RUNTIME_DIR=runtime)
    program = subprocess.Popen([options.program], env=environment)
    monitor = None
    try:
        wait_for(name_has_owner, 60, "the program's name on the bus")
        monitor_log = open(os.path.join(options.work, "signals.txt"), "w")
        monitor = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", SERVICE],
                                   stdout=monitor_log, stderr=subprocess.STDOUT)
        time.sleep(0.5)  # the monitor subscribes before the first signal

        application_id = gdbus_call("/Application", "org.dadarev.Studio.Application.ID")
        if "<KS>" not in application_id or "KS_API version" not in application_id:
            raise RuntimeError(f"unexpected ID: {application_id}")

        # Unattended: the open path's message is the error reply, never a box on the screen.
        missing = os.path.join(sample, "Missing.ks")
        error = gdbus_error("/Application", "org.dadarev.Studio.Application.openProject",
                            missing, timeout=20)
        if "org.dadarev.Studio.Error.Failed" not in error or missing not in error:
            raise RuntimeError(f"unexpected error reply: {error}")
        if program.poll() is not None:
            raise RuntimeError("the program ended after the failed open")

        # A file of another kind is refused, never opened as an empty project.
        binary = os.path.join(sample, "Binary.ks")
        with open(binary, "wb") as f:
            f.write(random.Random(141).randbytes(4096))
        error = gdbus_error("/Application", "org.dadarev.Studio.Application.openProject",
                            binary, timeout=20)
        if "not a project file" not in error or binary not in error:
            raise RuntimeError(f"unexpected error reply for a binary file: {error}")

        gdbus_call("/Application", "org.dadarev.Studio.Application.openProject", project_file)
        projects = gdbus_call("/Application", "org.dadarev.Studio.Application.projects")
        paths = [part.strip(" '[],()") for part in projects.replace("objectpath", "").split(",")]
        paths = [p for p in paths if p.startswith("/Project/")]
        if not paths:
            raise RuntimeError(f"no project on the bus: {projects}")
        project = paths[-1]
        project_id = gdbus_call(project, "org.dadarev.Studio.Project.ID")
        if "TimerUart" not in project_id:
            raise RuntimeError(f"unexpected project ID: {project_id}")

        with open(os.path.join(options.work, "signals.txt")) as log:
            if f"projectOpened (objectpath '{project}'" not in log.read():
                raise RuntimeError("projectOpened was not heard")

        gdbus_call(project, "org.dadarev.Studio.Project.generate", "true")

        def heard_generated():
            with open(os.path.join(options.work, "signals.txt")) as log:
                return "org.dadarev.Studio.Project.generated" in log.read()

        wait_for(heard_generated, 120, "the generated signal")
        # The generation writes a recovery copy of the modified project, not the project file:
        # the clients hear "saved" for that write, which follows "generated" and reaches the
        # monitor's log in its own time, and the project stays modified (below).
        def heard_saved():
            with open(os.path.join(options.work, "signals.txt")) as log:
                return "org.dadarev.Studio.Project.saved" in log.read()

        wait_for(heard_saved, 60, "saved after the recovery copy was written")

        # The generated project is modified: the close question runs inside the call, which
        # declines it; the refusal is the error reply and the program stays.
        error = gdbus_error("/Application", "org.dadarev.Studio.Application.close", timeout=30)
        if "org.dadarev.Studio.Error.Failed" not in error or "?" not in error:
            raise RuntimeError(f"unexpected close reply: {error}")
        # A call answered after the refusal shows the program went on past it; no wait needed.
        gdbus_call("/Application", "org.dadarev.Studio.Application.ID")
        if program.poll() is not None or not name_has_owner():
            raise RuntimeError("the program ended although its close was refused")

        # Closing the modified project alone is refused the same way: its question runs inside
        # the call and is the error reply, and the project stays open and listed.
        error = gdbus_error(project, "org.dadarev.Studio.Project.close", "0", timeout=30)
        if ("org.dadarev.Studio.Error.Failed" not in error or
                "Save current project before closing?" not in error):
            raise RuntimeError(f"unexpected project close reply: {error}")
        if project not in gdbus_call("/Application", "org.dadarev.Studio.Application.projects"):
            raise RuntimeError("the project closed although its close was refused")

        # Activating the current project answers; it is listed once.
        gdbus_call(project, "org.dadarev.Studio.Project.activate")

        # Saved first, so that the close asks no question.
        gdbus_call(project, "org.dadarev.Studio.Project.save")

        def heard_saved():
            with open(os.path.join(options.work, "signals.txt")) as log:
                return "org.dadarev.Studio.Project.saved" in log.read()

        wait_for(heard_saved, 60, "the saved signal")

        # Closed with notification, the project leaves the list; opened again, it is listed
        # once.
        gdbus_call(project, "org.dadarev.Studio.Project.close", "0")
        wait_for(lambda: project not in gdbus_call(
            "/Application", "org.dadarev.Studio.Application.projects"), 30, "the closed project")
        gdbus_call("/Application", "org.dadarev.Studio.Application.openProject", project_file)
        listed = gdbus_call("/Application", "org.dadarev.Studio.Application.projects")
        if listed.count("/Project/") != 1:
            raise RuntimeError(f"the project is not listed once: {listed}")

        gdbus_call("/Application", "org.dadarev.Studio.Application.close")
        code = program.wait(timeout=60)
        if code != 0:
            raise RuntimeError(f"the program ended with {code}")
        print("automation over the session bus: ok")
        return 0
    except Exception as error:  # the check's own report
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        if monitor is not None:
            monitor.terminate()
            monitor.wait()
        if program.poll() is None:
            program.kill()
            program.wait()


if __name__ == "__main__":
    sys.exit(main())
