#!/usr/bin/env python3
"""Checks that no class or struct name is defined in two headers of the given folders.

Two different classes of one name in namespace ds break the one-definition rule without a word
from the compiler or the linker as soon as one program sees both, and a reader cannot tell them
apart. Test programs link the model and their helpers, so src/ and tests/ are checked together.
Only namespace-scope definitions count (clang-format keeps them at the start of a line);
forward declarations and nested classes do not.

Usage: check_class_names.py FOLDER... (default: src)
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
    folders = [pathlib.Path(arg) for arg in sys.argv[1:]] or [pathlib.Path("src")]
    where = collections.defaultdict(list)
    for folder in folders:
        if not folder.is_dir():
            print(f"{folder} is not a folder")
            return 2
        for path in sorted(folder.rglob("*.h")):
            text = path.read_text(errors="replace")
            for m in DEFINITION.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                name = (pathlib.Path(folder.name) / path.relative_to(folder)).as_posix()
                where[m.group(1)].append(f"{name}:{line}")
    clashes = {name: places for name, places in where.items()
               if len({p.split(":")[0] for p in places}) > 1}
    for name, places in sorted(clashes.items()):
        print(f"{name} is defined in more than one header: {', '.join(places)}")
    print(f"class names: {len(clashes)} clash(es) in {', '.join(f.name for f in folders)}")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
