#!/usr/bin/env python3
"""Checks the include layering of src/.

A file may include headers of its own level and of lower levels only. The model library (every
folder but the ui/ subfolders) never includes a ui/ header or a Qt or QScintilla header, since it
links no Qt; a ui/ folder may include Qt and the model. The status record's own .cpp and the
program entries (the windowed program's and the headless test program's) are the files allowed to
reach upward (they create what they own, or connect everything at start-up).

No header holds more than MAX_HEADER_BODY_LINES lines of function bodies (inline functions,
members defined in their class, templates): logic lives in .cpp files, so a header stays a
declaration that many files can include.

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


# The most lines of function bodies a header of src/ may hold.
MAX_HEADER_BODY_LINES = 300
# A brace that opens a scope, not a function: class, struct, union, enum, namespace.
SCOPE = re.compile(r"\b(class|struct|union|enum|namespace)\b")
# What may end the text before a function's body: the parameter list, then qualifiers, a
# noexcept condition or a trailing return type.
BODY_START = re.compile(r"\)\s*(const|volatile|override|final|noexcept|mutable|&|&&|\s)*"
                        r"(noexcept\s*\([^()]*\)\s*)?(->\s*[^{;]*)?$")
RAW_STRING = re.compile(r'R"([^(\s]*)\(')


def skip_line(text: str, i: int) -> int:
    """The index of the newline ending the line at i, past escaped newlines."""
    while i < len(text) and text[i] != "\n":
        i += 2 if text.startswith("\\\n", i) else 1
    return i


def strip_code(text: str) -> str:
    """The text with comments, literals and preprocessor lines blanked and every newline kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        j = i + 1
        if c == "\n" or c in " \t":
            out.append(c)
            line_start = line_start or c == "\n"
            i = j
            continue
        if line_start and c == "#":
            j = skip_line(text, i)
        elif text.startswith("//", i):
            j = skip_line(text, i)
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            j = n if end < 0 else end + 2
        elif RAW_STRING.match(text, i):
            delimiter = ")" + RAW_STRING.match(text, i).group(1) + '"'
            end = text.find(delimiter, i)
            j = n if end < 0 else end + len(delimiter)
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            while j < n and text[j] not in (c, "\n"):
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(c)
            line_start = False
            i = j
            continue
        out.append("\n" * text.count("\n", i, j))
        line_start = False
        i = j
    return "".join(out)


def without_template_heads(text: str) -> str:
    """The text with each "template <...>" removed, so its "class" parameters read as no scope."""
    while (m := re.search(r"\btemplate\s*<", text)) is not None:
        depth, k = 1, m.end()
        while k < len(text) and depth > 0:
            depth += {"<": 1, ">": -1}.get(text[k], 0)
            k += 1
        text = text[:m.start()] + text[k:]
    return text


def body_lines(text: str) -> int:
    """The lines spanned by the function bodies in a header's text: each outermost body counts
    from the line of its opening brace to the line of its closing one, so a one-line body counts
    one. Lambdas and local classes inside a body are part of it."""
    stack = []  # per open brace: whether a function body opens there
    since = []  # the text since the last ";", "{" or "}"
    line, start_line, total = 1, 0, 0
    for c in strip_code(text):
        if c == "{":
            before = without_template_heads("".join(since)).strip()
            opens = not any(stack) and not SCOPE.search(before) and bool(BODY_START.search(before))
            if opens:
                start_line = line
            stack.append(opens)
            since = []
        elif c == "}":
            if stack and stack.pop():
                total += line - start_line + 1
            since = []
        elif c == ";":
            since = []
        else:
            since.append(" " if c == "\n" else c)
            line += c == "\n"
    return total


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
        if path.suffix == ".h":
            count = body_lines(path.read_text(errors="replace"))
            if count > MAX_HEADER_BODY_LINES:
                problems.append(f"{src}/{rel}: {count} lines of function bodies in a header "
                                f"(at most {MAX_HEADER_BODY_LINES}); move them to a .cpp file")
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
