#!/usr/bin/env python3
"""The sample project's generation and its save, with the disk failing or the process killed at
every call that changes the disk.

Each worker prepares the sample in a folder of its own: a first generation, user code in
Events.c and TimerUart.c, the timer's period changed in the project file ("pre"); one clean
generation from there gives "post" and numbers the run's disk calls, one clean save of "post"
gives "saved" and numbers the save's. A first generation of the sample as shipped ("fresh", with
the build products of a generation dated ahead, so that make finds nothing to do) gives "first"
and numbers its calls: it writes every module new, the event module too. Then, for every call
number N of each, the state before is
put back and the run made once with that call failing with EIO, once with every write and flush
failing with ENOSPC from it on (a full disk), and once with the process killed at it. After the
faulted run every file that existed is its old or its new bytes, an undo copy holds a version of
its file, a replaced file has its undo copy with the text it replaced, the user's code is there,
a run that did not reach the new state ended non-zero, and a run that was not killed ended by
itself (no signal, no failed assertion) without an exception for an entry it could not make. A run that failed has removed its own
temporary files unless their removal was the call that failed; a killed one cannot. A clean run
follows each kill and each run that left a temporary file (every faulted run with --recover-all):
it reaches the new state and leaves no temporary file in the project, the user data root or the
temporary folder.

The runs go through fault_runner, which forks each from one start of the model.

Usage: check_files_under_faults.py --runner FAULT_RUNNER --source-data DATA --work WORK
                                   [--workers 2] [--recover-all]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

PROJECT = "TimerUart"
# Build products and the protocol are no files the runs must keep whole.
SKIPPED = re.compile(r"(\.(o|elf|hex|map|d)|TestAll\.log)$")
TEMPORARY = ".ds-"
MARKS = {"CODE/Events.c": ["USERMARK-EV-IN", "USERMARK-EV-OUT"],
         "CODE/TimerUart.c": ["USERMARK-MAIN-IN", "USERMARK-MAIN-OUT"]}
SAVE_STAMP = "41"


def read_tree(folder):
    """Relative name -> bytes of every file below the folder, the dates masked that differ
    between any two clean runs: the signal list's minute and the recorded ages of files."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            with open(path, "rb") as f:
                data = f.read()
            if rel.endswith("_SIGNALS.txt"):
                data = re.sub(rb'", [^\n]*\n', b'", DATE\n', data, count=1)
            if ".GEN" in rel:
                data = re.sub(rb"Age=[-0-9]+", b"Age=X", data)
            files[rel] = data
    return files


def temporaries(*folders):
    found = []
    for folder in folders:
        for root, dirs, names in os.walk(folder):
            found += [os.path.join(root, n) for n in names + dirs if n.startswith(TEMPORARY)]
    return found


def put_back(snapshot, folder):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(snapshot, folder, copy_function=shutil.copy2)


def add_user_code(project):
    def edit(rel, anchor, inside, outside):
        path = os.path.join(project, rel)
        with open(path, encoding="latin-1") as f:
            text = f.read()
        at = text.find("{", text.find(anchor))
        text = text[:at + 1] + inside + text[at + 1:]
        end = text.find("/* END")
        text = text[:end] + outside + text[end:]
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)

    edit("CODE/Events.c", "PTmr1_OnInterrupt(", "\n  /* USERMARK-EV-IN */\n",
         "/* USERMARK-EV-OUT */\nstatic int userState;\n\n")
    edit("CODE/TimerUart.c", "for (;;)", "\n    /* USERMARK-MAIN-IN */\n",
         "/* USERMARK-MAIN-OUT */\nint userGlobal;\n\n")


def set_period(project, old, new, stamp):
    """The timer's period changed in the project file, as the inspector would store it."""
    ks = os.path.join(project, PROJECT + ".ks")
    with open(ks, encoding="latin-1") as f:
        text = f.read()
    text = re.sub(r"\nProjectModificationStamp=\d+\n", f"\nProjectModificationStamp={stamp}\n",
                  text, count=1)
    for key in ("Value", "InitValue"):
        line = f"\n{key}={old} ms\n"
        if line not in text:
            raise RuntimeError(f"no {line.strip()!r} in the sample project file")
        text = text.replace(line, f"\n{key}={new} ms\n")
    with open(ks, "w", encoding="latin-1") as f:
        f.write(text)


def date_build_products(project):
    """Built long after: make finds nothing to do, and each run is the generation alone."""
    future = time.time() + 10 * 365 * 86400
    for name in os.listdir(os.path.join(project, "CODE")):
        if SKIPPED.search(name):
            os.utime(os.path.join(project, "CODE", name), (future, future))


class Worker:
    """One fault_runner with a copy of the sample at a path of its own."""

    def __init__(self, index, args):
        self.base = os.path.join(args.work, f"w{index}")
        self.tree = os.path.join(self.base, "Projects")
        self.project = os.path.join(self.tree, PROJECT)
        self.user = os.path.join(self.base, "User Data")
        self.temp = os.path.join(self.base, "tmp")
        os.makedirs(self.temp)
        shutil.copytree(os.path.join(args.source_data, "Projects", PROJECT), self.project)
        environment = dict(os.environ, TMPDIR=self.temp)
        self.runner = subprocess.Popen([args.runner, "-WD=" + self.user], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True, env=environment)
        self.failures = []
        self.runs = 0
        self.recover_all = args.recover_all

    def run(self, *fields):
        self.runs += 1
        log = os.path.join(self.base, "run.log")
        self.runner.stdin.write("\t".join(fields + (log,)) + "\n")
        self.runner.stdin.flush()
        answer = self.runner.stdout.readline().split()
        if len(answer) != 2 or answer[0] != "rc":
            raise RuntimeError(f"fault_runner answered {answer}")
        return int(answer[1])

    def generate(self, plan):
        return self.run("gen", self.tree, plan)

    def save(self, plan):
        return self.run("save", os.path.join(self.project, PROJECT + ".ks"), SAVE_STAMP, plan)

    def calls(self):
        with open(os.path.join(self.base, "run.log.calls")) as f:
            return [line.rstrip("\n").split("\t") for line in f]

    def prepare(self):
        shipped = os.path.join(self.base, "shipped")
        shutil.copytree(self.project, shipped, copy_function=shutil.copy2)
        # Two generations before, the second after the user's code and a new period, so that the
        # undo copies of the last generation stand; then the period changes once more.
        if self.generate("none") != 0:
            raise RuntimeError("the first generation failed")
        # The sample as shipped with the build products of that generation, dated ahead: a first
        # generation from it writes every module new, and make finds nothing to do.
        self.fresh = os.path.join(self.base, "fresh")
        shutil.copytree(shipped, self.fresh, copy_function=shutil.copy2)
        os.makedirs(os.path.join(self.fresh, "CODE"), exist_ok=True)
        for name in os.listdir(os.path.join(self.project, "CODE")):
            if SKIPPED.search(name) and not name.endswith("TestAll.log"):
                shutil.copy2(os.path.join(self.project, "CODE", name),
                             os.path.join(self.fresh, "CODE", name))
        date_build_products(self.fresh)
        add_user_code(self.project)
        set_period(self.project, 1, 2, 2)
        if self.generate("none") != 0:
            raise RuntimeError("the second generation failed")
        set_period(self.project, 2, 4, 3)
        date_build_products(self.project)
        self.pre = os.path.join(self.base, "pre")
        shutil.copytree(self.project, self.pre, copy_function=shutil.copy2)
        if self.generate("count") != 0:
            raise RuntimeError("the clean generation from the fixture failed")
        self.gen_calls = self.calls()
        self.post = os.path.join(self.base, "post")
        shutil.copytree(self.project, self.post, copy_function=shutil.copy2)
        if self.save("count") != 0:
            raise RuntimeError("the clean save failed")
        self.save_calls = self.calls()
        self.saved = os.path.join(self.base, "saved")
        shutil.copytree(self.project, self.saved, copy_function=shutil.copy2)
        put_back(self.fresh, self.project)
        if self.generate("count") != 0:
            raise RuntimeError("the first generation of the shipped sample failed")
        self.first_calls = self.calls()
        self.first = os.path.join(self.base, "first")
        shutil.copytree(self.project, self.first, copy_function=shutil.copy2)
        self.states = {"gen": (read_tree(self.pre), read_tree(self.post)),
                       "save": (read_tree(self.post), read_tree(self.saved)),
                       "first": (read_tree(self.fresh), read_tree(self.first))}
        self.starts = {"gen": self.pre, "save": self.post, "first": self.fresh}

    def case(self, kind, plan, recover):
        before, after = self.states[kind]
        put_back(self.starts[kind], self.project)
        shutil.rmtree(self.temp)
        os.makedirs(self.temp)
        action = self.save if kind == "save" else self.generate
        rc = action(plan)
        name = f"{kind} {plan}"
        for problem in check_faulted(read_tree(self.project), before, after, rc,
                                     user_code=kind != "first"):
            self.failures.append(f"{name}: {problem}")
        for problem in check_ending(plan, rc, os.path.join(self.base, "run.log")):
            self.failures.append(f"{name}: {problem}")
        left = temporaries(self.project, self.user, self.temp)
        left += [os.path.join(self.temp, n) for n in os.listdir(self.temp)]
        if not recover and not left and not self.recover_all:
            # A run that failed removed its own temporary files on the way out; what a clean run
            # makes of the files themselves is what it makes of a killed run's, which every kill
            # checks.
            return
        rc = action("none")
        for problem in check_recovered(read_tree(self.project), before, after, rc):
            self.failures.append(f"{name}, then a clean run: {problem}")
        left = temporaries(self.project, self.user, self.temp)
        left += [os.path.join(self.temp, n) for n in os.listdir(self.temp)]
        if left:
            self.failures.append(f"{name}, then a clean run: left {sorted(set(left))}")

    def close(self):
        self.runner.stdin.close()
        self.runner.wait(timeout=60)


def kept(rel):
    return not SKIPPED.search(rel) and not os.path.basename(rel).startswith(TEMPORARY)


def check_ending(plan, rc, log):
    """A run that was not killed ends by itself: an abort (a failed assertion) or another signal
    is a fault, and so is an entry for the Errors window that could not be made."""
    problems = []
    if not plan.startswith("kill:") and rc >= 128:
        problems.append(f"ended by signal {rc - 128}")
    with open(log, encoding="utf-8", errors="replace") as f:
        if "Unknown error type" in f.read():
            problems.append("an entry without a kind ended the run")
    return problems


def check_faulted(state, before, after, rc, user_code=True):
    problems = []
    done = all(state.get(rel) == data for rel, data in after.items() if kept(rel))
    for rel, old in before.items():
        if not kept(rel):
            continue
        now = state.get(rel)
        if rel.endswith(".undo"):
            base = rel[:-len(".undo")]
            versions = {old, before.get(base), after.get(base), after.get(rel)}
            if now is None and not (rel.endswith(".GEN.undo") and rc != 0 and
                                    state.get(base) == before.get(base)):
                problems.append(f"{rel} is missing")
            elif now is not None and now not in versions:
                problems.append(f"{rel} holds no version of {base}")
            continue
        if now is None:
            problems.append(f"{rel} is missing")
        elif now != old and now != after.get(rel):
            problems.append(f"{rel} is neither its old nor its new text")
        undo = rel + ".undo"
        if now is not None and now != old and undo in after and state.get(undo) != old:
            problems.append(f"{rel} was replaced without its undo copy of the old text")
    for rel, marks in (MARKS.items() if user_code else ()):
        for mark in marks:
            if mark.encode() not in state.get(rel, b""):
                problems.append(f"the user's {mark} is gone from {rel}")
    if rc == 0 and not done:
        problems.append("exit code 0 without reaching the new state")
    return problems


def check_recovered(state, before, after, rc):
    problems = []
    if rc != 0:
        problems.append(f"exit code {rc}")
    for rel, data in after.items():
        if not kept(rel):
            continue
        now = state.get(rel)
        if rel.endswith(".undo"):
            base = rel[:-len(".undo")]
            if now not in {data, after.get(base), before.get(base)}:
                problems.append(f"{rel} holds no version of {base}")
        elif now != data:
            problems.append(f"{rel} did not reach its new text")
    # A first generation killed after it wrote a module leaves that module standing: the clean
    # run that follows replaces it, and keeps its undo copy as for any module it replaces.
    def undo_of_a_version(rel):
        base = rel[:-len(".undo")]
        return rel.endswith(".undo") and base in after and state[rel] in {after[base],
                                                                          before.get(base)}
    extra = sorted(rel for rel in state
                   if kept(rel) and rel not in after and not undo_of_a_version(rel))
    if extra:
        problems.append(f"files that no clean run leaves: {extra}")
    return problems


def plans(calls):
    """Every call killed and failed once; every write or flush the first of a full disk. With
    each, whether a clean run must follow: after a kill."""
    for n, (call, _) in enumerate(calls, 1):
        yield f"kill:{n}", True
        yield f"eio:{n}", False
        if call in ("write", "flush"):
            yield f"enospc:{n}", False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--source-data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--recover-all", action="store_true",
                        help="a clean run after every faulted run, not only after the kills")
    args = parser.parse_args()
    started = time.monotonic()
    shutil.rmtree(args.work, ignore_errors=True)
    workers = [Worker(i, args) for i in range(args.workers)]

    def serve(index):
        worker = workers[index]
        try:
            worker.prepare()
            for kind, calls in (("gen", worker.gen_calls), ("save", worker.save_calls),
                                ("first", worker.first_calls)):
                for i, (plan, recover) in enumerate(plans(calls)):
                    if i % len(workers) == index:
                        worker.case(kind, plan, recover)
        except Exception as error:  # the check's own report
            worker.failures.append(f"worker {index}: {error}")
        finally:
            worker.close()

    threads = [threading.Thread(target=serve, args=(i,)) for i in range(len(workers))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    failures = [f for worker in workers for f in worker.failures]
    first = workers[0]
    print(f"{len(getattr(first, 'gen_calls', []))} disk calls in a generation, "
          f"{len(getattr(first, 'save_calls', []))} in a save, "
          f"{len(getattr(first, 'first_calls', []))} in a first generation; "
          f"{sum(w.runs for w in workers)} runs in {time.monotonic() - started:.0f} s")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
