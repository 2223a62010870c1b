#!/usr/bin/env python3
"""Checks that no class or struct name is defined in two headers of src/.

Two different classes of one name in namespace ds break the one-definition rule without a word
from the compiler or the linker as soon as one program sees both, and a reader cannot tell them
apart. Only namespace-scope definitions count (clang-format keeps them at the start of a line);
forward declarations and nested classes do not.
"""
import collections
import pathlib
import re
import sys

DEFINITION = re.compile(
    r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)"
    r"(?:\s+final)?\s*[:{]",
    re.MULTILINE)


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    where = collections.defaultdict(list)
    for path in sorted(src.rglob("*.h")):
        text = path.read_text(errors="replace")
        for m in DEFINITION.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            where[m.group(1)].append(f"{path.relative_to(src).as_posix()}:{line}")
    clashes = {name: places for name, places in where.items()
               if len({p.split(":")[0] for p in places}) > 1}
    for name, places in sorted(clashes.items()):
        print(f"{name} is defined in more than one header: {', '.join(places)}")
    print(f"class names: {len(clashes)} clash(es)")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
