#!/usr/bin/env python3
"""Checks the include layering of src/.

A file may include headers of its own level and of lower levels only. The model library (every
folder but the ui/ subfolders) never includes a ui/ header or a Qt or QScintilla header, since it
links no Qt; a ui/ folder may include Qt and the model. The status record's own .cpp and the
program entries (the windowed program's and the headless test program's) are the files allowed to
reach upward (they create what they own, or connect everything at start-up).

A second folder, when given, holds the debugger libraries (dbglib/): loaded by the program, they
include nothing of it but the debugger interface's C header, besides their own headers.
"""
import pathlib
import re
import sys

ORDER = [
    "platform", "foundation", "template", "items", "project", "environment", "devices",
    "cpu", "hwitems", "codegen", "shell", "projectui", "cpuviews", "editor", "debugger",
]
# The program entries: the windowed program's and the headless test program's.
ENTRIES = {"shell/ui/main.cpp", "shell/batch/main.cpp"}
EXEMPT = {"foundation/ks_sts.cpp"} | ENTRIES
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's class headers (<QWidget>, <QtCore/QString>), its lower-case ones (<qglobal.h>) and
# QScintilla's (<Qsci/qsciscintilla.h>).
QT = re.compile(r"^(Q[A-Za-z]|Qsci|qt[a-z]*/|q[a-z0-9_]*\.h$)")
# platform/ talks to the operating system; only it may include these.
OS_HEADERS = {"unistd.h", "dlfcn.h", "filesystem", "fstream", "sys/stat.h", "sys/types.h",
              "dirent.h", "fcntl.h", "sys/wait.h", "spawn.h", "ftw.h"}


def level_of(rel: str) -> int:
    best = -1
    for i, name in enumerate(ORDER):
        if rel == name or rel.startswith(name + "/"):
            if best < 0 or len(ORDER[best]) < len(name):
                best = i
    return best


# The one header of the program a debugger library may include.
DEBUGGER_INTERFACE = "debugger/ksdbg_abi.h"


def check_libraries(root: pathlib.Path) -> list:
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) != '"':
                continue
            target = m.group(2)
            if target != DEBUGGER_INTERFACE and not (path.parent / target).is_file():
                problems.append(f"{path}:{number}: a debugger library includes {target}")
    return problems


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    problems = []
    if len(sys.argv) > 2:
        problems += check_libraries(pathlib.Path(sys.argv[2]))
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        own = level_of(rel)
        in_ui = "/ui/" in "/" + rel
        if rel.endswith("/main.cpp") and rel not in ENTRIES:
            problems.append(f"{src}/{rel}: a program entry other than {sorted(ENTRIES)}")
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, target = m.groups()
            where = f"{src}/{rel}:{number}"
            if quote == "<":
                if not in_ui and QT.match(target):
                    problems.append(f"{where}: model code includes Qt header <{target}>")
                if target in OS_HEADERS and not rel.startswith("platform/"):
                    problems.append(f"{where}: only platform/ may include <{target}>")
                continue
            if rel in EXEMPT:
                continue
            if not in_ui and "/ui/" in "/" + target:
                problems.append(f"{where}: model code includes window header {target}")
                continue
            other = level_of(target)
            if rel.startswith("platform/") and target == "foundation/ascii.h":
                continue  # pure and self-contained: the one header of ours platform/ may use
            if other < 0:
                problems.append(f"{where}: include outside the known folders: {target}")
            elif other > own:
                problems.append(f"{where}: {ORDER[own]} may not include {ORDER[other]} ({target})")
            if rel.startswith("platform/") and not target.startswith("platform/") \
                    and target != "foundation/ascii.h":
                problems.append(f"{where}: platform/ may include only foundation/ascii.h of ours")
    for p in problems:
        print(p)
    print(f"layering: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
