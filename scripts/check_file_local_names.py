#!/usr/bin/env python3
"""Checks that no two files of one library or test program give file-local names one spelling.

A unity build compiles the files of a target in groups, one translation unit per group. Every
unnamed namespace of a translation unit is the same namespace, so a name that one file defines
in its unnamed namespace (or as `static` at namespace scope) is found first by an unqualified
lookup in every later file of its group, ahead of the name that file meant: a constant of
another value, a function of a compatible signature. Nothing warns. A file-local name that
equals a namespace-scope name of one of our headers is hidden the same way. The groups follow a
hash of each path, so which pairs meet changes when a file is added or renamed: the check
therefore treats every pair of files of a target as meeting.

The targets and their files come from the manifest that CMake writes (unity_targets.txt in the
build folder: a line "target<TAB>file" for each file); the headers from the repository, ROOT.
Usage: check_file_local_names.py MANIFEST ROOT
"""
import collections
import pathlib
import re
import sys

TOKEN = re.compile(
    r"""(?P<skip>//[^\n]*|/\*.*?\*/|^[ \t]*\#(?:[^\n\\]|\\.)*|
         R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|
         (?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"|(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')|
       (?P<word>[A-Za-z_]\w*)|
       (?P<number>\d[\w.']*)|
       (?P<punct>::|->|\.\.\.|[^\sA-Za-z_0-9])""",
    re.DOTALL | re.MULTILINE | re.VERBOSE)

TYPE_KEYS = {"class", "struct", "union", "enum"}
# Words that may precede a declared name without being it.
NOT_NAMES = {"const", "constexpr", "consteval", "constinit", "inline", "static", "extern",
             "volatile", "unsigned", "signed", "long", "short", "int", "char", "bool", "void",
             "double", "float", "auto", "typename", "template", "mutable", "thread_local",
             "noexcept", "override", "final", "operator", "decltype", "nodiscard",
             "maybe_unused", "std"}


def tokens(text):
    """The words and punctuation of TEXT, with their lines; comments, strings and preprocessor
    lines are left out."""
    line = 1
    last = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", last, m.start())
        last = m.start()
        if m.group("skip") is not None:
            continue
        yield m.group(m.lastgroup), line


def declared_name(statement):
    """The name a namespace-scope declaration STATEMENT (a list of tokens, without its end)
    defines, or None (a macro's call, an operator, a using-directive, a specialisation)."""
    words = [t for t, _ in statement]
    while words and words[0] == "template":
        # Skip the template's parameter list.
        depth = 0
        for i, w in enumerate(words[1:], 1):
            depth += (w == "<") - (w == ">")
            if depth == 0:
                words = words[i + 1:]
                break
        else:
            return None
    words = [w for w in words if w not in ("[", "]")] if words[:2] == ["[", "["] else words
    if not words:
        return None
    if words[0] in ("using", "namespace", "static_assert", "friend", "extern"):
        if words[0] == "using" and len(words) > 2 and words[2] == "=":
            return words[1], statement[1][1]
        return None
    if words[0] == "typedef":
        names = [(t, l) for t, l in statement if re.match(r"[A-Za-z_]", t)]
        return names[-1] if names else None
    for i, (word, line) in enumerate(statement):
        if word in TYPE_KEYS:
            rest = statement[i + 1:]
            while rest and rest[0][0] in ("class", "struct", "[", "]", "alignas"):
                rest = rest[1:]
            if rest and re.match(r"[A-Za-z_]", rest[0][0]) and rest[0][0] not in NOT_NAMES:
                if len(rest) == 1 or rest[1][0] in ("{", ":", "final"):
                    return rest[0]
            break
        if word in ("=", "(", "{", "[", ";"):
            break
    # A function or variable: the name is the word before the first "(", "=", "{" or "[" that
    # stands outside template arguments.
    angle = 0
    previous = None
    for i, (word, line) in enumerate(statement + [(";", 0)]):
        if word == "<" and previous is not None:
            angle += 1
        elif word == ">" and angle:
            angle -= 1
        elif word == ">>" and angle:
            angle = max(0, angle - 2)
        elif angle == 0 and word in ("(", "=", "{", "[", ";", ","):
            if previous is None or i == 0:
                return None
            name, name_line = previous
            if name in NOT_NAMES or not re.match(r"[A-Za-z_]", name):
                return None
            if i == 1 and word == "(":
                return None  # a macro's call: TEST(...), INSTANTIATE_TEST_SUITE_P(...)
            if i >= 2 and statement[i - 2][0] in ("::", "operator", "~"):
                return None  # a member defined outside its class, or an operator
            return name, name_line
        previous = (word, line)
    return None


def enumerators(body):
    """The enumerators of an enumeration's BODY tokens."""
    out = []
    depth = 0
    expect = True
    for word, line in body:
        if word in "({[":
            depth += 1
        elif word in ")}]":
            depth -= 1
        elif depth == 0 and word == ",":
            expect = True
        elif expect and depth == 0 and re.match(r"[A-Za-z_]", word):
            out.append((word, line))
            expect = False
    return out


def namespace_scope_names(text):
    """Yields (name, line, file_local) for each name declared in namespace ds (or the global
    namespace) of TEXT, or in an unnamed namespace within them: file_local is True for a name of
    an unnamed namespace or one declared static. Names of other named namespaces are qualified
    where they are used, so they cannot be taken for each other."""
    stream = list(tokens(text))
    # The enclosing namespaces: (plain, file_local), plain when only ds, the global namespace or
    # unnamed namespaces enclose it.
    scopes = [(True, False)]
    statement = []
    i = 0
    while i < len(stream):
        word, line = stream[i]
        plain, local = scopes[-1]
        if word == "}":
            if len(scopes) > 1:
                scopes.pop()
            statement = []
            i += 1
            continue
        if word == ";":
            if statement and plain:
                yield from names_of(statement, local)
            statement = []
            i += 1
            continue
        if word != "{":
            statement.append((word, line))
            i += 1
            continue
        words = [t for t, _ in statement]
        if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
            named = [w for w in words if w not in ("inline", "namespace")]
            if not named:
                scopes.append((plain, True))
            else:
                scopes.append((plain and named == ["ds"], local))
            statement = []
            i += 1
            continue
        if words[:2] == ["extern", '"C"']:
            scopes.append((plain, local))
            statement = []
            i += 1
            continue
        # The body of a declaration (a type's, a function's) or an initialiser: skipped whole.
        depth = 1
        j = i + 1
        while j < len(stream) and depth:
            depth += (stream[j][0] == "{") - (stream[j][0] == "}")
            j += 1
        body = stream[i + 1:j - 1]
        if plain and "enum" in words and "class" not in words and "struct" not in words:
            for name, name_line in enumerators(body):
                yield name, name_line, local or words[:1] == ["static"]
        function_body = "=" not in words and "(" in words and not any(
            w in TYPE_KEYS for w in words[:words.index("(")])
        if function_body:
            if plain:
                yield from names_of(statement, local)
            statement = []
        else:
            statement.append(("{", line))
        i = j


def names_of(statement, local):
    """The name a completed namespace-scope STATEMENT declares, as namespace_scope_names
    yields it."""
    if statement and statement[-1][0] == "{":
        statement = statement[:-1]
    found = declared_name(statement)
    if found is not None:
        yield found[0], found[1], local or statement[0][0] == "static"


def read_manifest(path):
    targets = collections.defaultdict(list)
    for raw in pathlib.Path(path).read_text().splitlines():
        if "\t" not in raw:
            continue
        target, source = raw.split("\t", 1)
        if source.endswith((".cpp", ".cc")) and source not in targets[target]:
            targets[target].append(source)
    return targets


def header_names(folder, cache={}):
    """Namespace-scope names of the headers under FOLDER that are visible outside their file."""
    if folder not in cache:
        names = collections.defaultdict(list)
        for header in sorted(folder.rglob("*.h")):
            text = header.read_text(errors="replace")
            for name, line, local in namespace_scope_names(text):
                if not local:
                    names[name].append(f"{header.relative_to(folder.parent).as_posix()}:{line}")
        cache[folder] = names
    return cache[folder]


def header_folders(root, sources):
    """The folders of our headers that files SOURCES may include: the top folders they lie in,
    and src/ but for the debugger library, which includes nothing of the program's."""
    tops = {pathlib.Path(s).resolve().relative_to(root).parts[0] for s in sources}
    if tops != {"dbglib"}:
        tops.add("src")
    return [root / top for top in sorted(tops)]


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    targets = read_manifest(sys.argv[1])
    root = pathlib.Path(sys.argv[2]).resolve()
    problems = 0
    for target, sources in sorted(targets.items()):
        where = collections.defaultdict(list)
        for source in sources:
            text = pathlib.Path(source).read_text(errors="replace")
            shown = pathlib.Path(source).resolve().relative_to(root).as_posix()
            seen = set()
            for name, line, local in namespace_scope_names(text):
                if local and name not in seen:
                    seen.add(name)
                    where[name].append(f"{shown}:{line}")
        shared = collections.defaultdict(list)
        for folder in header_folders(root, sources):
            for name, places in header_names(folder).items():
                shared[name] += places
        for name, places in sorted(where.items()):
            if len(places) > 1:
                problems += 1
                print(f"{target}: file-local name {name} is defined in more than one file: "
                      f"{', '.join(places)}")
            if name in shared:
                problems += 1
                print(f"{target}: file-local name {name} ({', '.join(places)}) hides the name "
                      f"of a header: {', '.join(shared[name][:3])}")
    print(f"file-local names: {problems} clash(es) in {len(targets)} target(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
