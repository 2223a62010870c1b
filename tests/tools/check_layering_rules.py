#!/usr/bin/env python3
"""Runs scripts/check_layers.py on small source trees and checks what it reports about headers
that hold too many lines of function bodies.

Usage: check_layering_rules.py <scripts/check_layers.py>
"""
import pathlib
import subprocess
import sys
import tempfile

LIMIT = 300


def function(name: str, lines: int) -> str:
    """A function whose body spans exactly lines lines (at least 2)."""
    return f"inline int {name}() {{\n" + "    ++x;\n" * (lines - 2) + "}\n"


def member_class(lines: int) -> str:
    """A class whose members defined in it span lines lines, beside scopes that are no bodies."""
    body = "    int Get() const {\n" + "        ++x;\n" * (lines - 2) + "    }\n"
    return ("namespace ds {\nenum class TKind { A, B };\nstruct TPoint {\n    int x = 0;\n};\n"
            f"class TBig {{\npublic:\n{body}}};\n}} // namespace ds\n")


# Each row: name, header text, the count the check must report, or None when it must pass.
ROWS = [
    ("at_the_limit", function("f", LIMIT), None),
    ("one_over_the_limit", function("f", LIMIT + 1), LIMIT + 1),
    ("bodies_add_up", function("f", 200) + function("g", 101), LIMIT + 1),
    ("members_defined_in_class", member_class(LIMIT + 1), LIMIT + 1),
    ("template_function", "template <class T>\n" + function("f", LIMIT + 1), LIMIT + 1),
    ("one_line_bodies_count_one",
     "".join(f"inline int f{i}() {{ return {i}; }}\n" for i in range(LIMIT + 1)), LIMIT + 1),
    ("lambda_inside_counts_once",
     "inline int f() {\n    auto g = [] {\n        return 1;\n    };\n"
     + "    ++x;\n" * (LIMIT - 5) + "}\n", None),
    ("braces_in_comments_and_text",
     "// int f() {\n/* { */\ninline const char* s = \"{\";\n"
     + function("f", LIMIT), None),
    ("declarations_only", "struct TRow {\n" + "    int Get(int a) const;\n" * 400 + "};\n", None),
]


def run(script: str, header: str, cpp: str = "") -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory(prefix="Layer Rules ") as work:
        src = pathlib.Path(work) / "src"
        (src / "foundation").mkdir(parents=True)
        (src / "foundation" / "big.h").write_text(header)
        if cpp:
            (src / "foundation" / "big.cpp").write_text(cpp)
        return subprocess.run([sys.executable, script, str(src)], capture_output=True, text=True)


def main() -> int:
    script = sys.argv[1]
    failures = []
    for name, header, count in ROWS:
        result = run(script, header)
        if count is None and result.returncode != 0:
            failures.append(f"{name}: reported a passing header:\n{result.stdout}")
        if count is not None:
            expected = f"foundation/big.h: {count} lines of function bodies in a header"
            if result.returncode == 0 or expected not in result.stdout:
                failures.append(f"{name}: expected '{expected}', got:\n{result.stdout}")
    # The rule is about headers: a source file may hold any amount of code.
    result = run(script, "#pragma once\n", function("f", 2 * LIMIT))
    if result.returncode != 0:
        failures.append(f"long_source_file: reported a .cpp file:\n{result.stdout}")
    for failure in failures:
        print(failure)
    print(f"layering rules: {len(ROWS) + 1 - len(failures)} of {len(ROWS) + 1} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
