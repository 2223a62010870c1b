#!/usr/bin/env python3
"""Runs scripts/check_file_local_names.py on small trees of two files of one target (and a
header) and checks which names it reports.

Usage: check_file_local_names_rules.py <scripts/check_file_local_names.py>
"""
import pathlib
import subprocess
import sys
import tempfile

# The unity-build fault this check exists for: a constant of the CPU bean's file and a constant
# of the solver's header, one spelling, two values.
SOLVER_HEADER = ("#pragma once\nnamespace ds {\ninline constexpr std::uint8_t ModeFreeRun = 4;\n"
                 "enum class TKind { Alpha, Beta };\nnamespace Flags {\n"
                 "inline constexpr int Hidden = 1;\n}\nstd::string Trim(std::string_view s);\n"
                 "class TCounter {\npublic:\n    static constexpr int Limit = 3;\n};\n}\n")

# Each row: name, first file, second file, the names the check must report (empty: it passes).
ROWS = [
    ("constant_hides_a_header_constant",
     "namespace ds {\nnamespace {\nconstexpr std::uint8_t ModeFreeRun = 5;\n}\n}\n",
     "namespace ds {\nint F() { return 1; }\n}\n", {"ModeFreeRun"}),
    ("same_helper_in_two_files",
     "namespace ds {\nnamespace {\nbool StartsWith(std::string_view a) {\n    return true;\n}\n"
     "}\n}\n",
     "namespace ds {\nstatic bool StartsWith(std::string_view a) { return false; }\n}\n",
     {"StartsWith"}),
    ("types_and_aliases",
     "namespace {\nstruct TRow {\n    int a;\n};\nusing TList = std::vector<int>;\n}\n",
     "namespace {\nclass TRow final : public TBase {\n};\nusing TList = std::list<int>;\n}\n",
     {"TRow", "TList"}),
    ("enumerators_of_an_unnamed_enum",
     "namespace {\nenum { First, Second };\n}\n",
     "namespace {\nenum TOrder { Second = 2, Third };\n}\n", {"Second"}),
    ("variables_with_templates_and_initialisers",
     "namespace {\nconstexpr std::array<std::pair<int, int>, 2> Table = {{{1, 2}, {3, 4}}};\n"
     "const auto Lambda = [](int x) { return x; };\n}\n",
     "namespace {\nstd::map<int, std::function<void(int)>> Table;\nint Lambda(int y);\n}\n",
     {"Table", "Lambda"}),
    ("a_function_named_like_a_header_function",
     "namespace ds {\nnamespace {\nstd::string Trim(std::string_view s) { return {}; }\n}\n}\n",
     "", {"Trim"}),
    # What is not file-local, or lives in a scope of its own, never clashes.
    ("names_of_other_scopes_pass",
     "namespace ds {\nnamespace {\nnamespace Flags {\nconstexpr int Hidden = 2;\n}\n"
     "enum class TKind { Alpha };\nconstexpr int Limit = 4;\nvoid G() {\n    int Alpha = 1;\n"
     "    static int Count = 0;\n}\n}\n"
     "int TCounterUser::Total() const { return 1; }\nint Shared = 1;\n}\n",
     "namespace ds {\nint Shared2 = 2;\nstruct TLocal {\n    static int Count;\n};\n"
     "TEST(Suite, Case) {\n    EXPECT_EQ(1, 1);\n}\n"
     "INSTANTIATE_TEST_SUITE_P(All, TSuite, ::testing::ValuesIn(Rows));\n}\n",
     {"TKind"}),
    ("comments_strings_and_directives_pass",
     "// namespace { int Hidden = 1; }\n#define X(a) namespace { int Hidden = a; }\n"
     "namespace {\nconstexpr const char* Text = \"namespace { int Hidden; }\";\n}\n",
     "namespace {\nconstexpr const char* Other = R\"(int Text = 1;)\";\n}\n", set()),
]


def run(script: str, first: str, second: str) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory(prefix="File Local ") as work:
        root = pathlib.Path(work)
        (root / "src" / "devices").mkdir(parents=True)
        (root / "src" / "devices" / "solver_internal.h").write_text(SOLVER_HEADER)
        files = []
        for index, text in enumerate((first, second)):
            path = root / "src" / "devices" / f"unit {index}.cpp"
            path.write_text(text)
            files.append(path)
        manifest = root / "unity_targets.txt"
        manifest.write_text("".join(f"ds_model\t{path}\n" for path in files))
        return subprocess.run([sys.executable, script, str(manifest), str(root)],
                              capture_output=True, text=True)


def reported(output: str) -> set:
    names = set()
    for line in output.splitlines():
        if "file-local name " in line:
            names.add(line.split("file-local name ", 1)[1].split()[0])
    return names


def main() -> int:
    script = sys.argv[1]
    failures = []
    for name, first, second, expected in ROWS:
        result = run(script, first, second)
        got = reported(result.stdout)
        if got != expected or (result.returncode != 0) != bool(expected):
            failures.append(f"{name}: expected {sorted(expected)}, reported {sorted(got)} "
                            f"(exit {result.returncode})\n{result.stdout}{result.stderr}")
    for failure in failures:
        print(failure)
    print(f"file-local names rules: {len(ROWS) - len(failures)} of {len(ROWS)} rows pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
