#!/usr/bin/env python3
"""The configuration keys of opencl-zemyx/utils/ConfigKeys.def.

    config_keys.py table <source tree>    prints the README's table of keys
    config_keys.py write <source tree>    writes that table into README.md
    config_keys.py check <source tree>    fails (status 1) when a source reads a
                                          key the list lacks, the list names a
                                          key no source reads, or README.md's
                                          table is not the list's
    config_keys.py self-test              runs the check over small trees made
                                          for the purpose

A key is read where a source of the library names it as a string literal:
"CL_CONFIG_...", "CL_TVQ_CONFIG_..." and the environment-only names of the list.
"""

import os
import re
import sys

LIST = "opencl-zemyx/utils/ConfigKeys.def"
README = "README.md"
BEGIN = "<!-- The keys below are made by scripts/config_keys.py from " + LIST + ". -->"
END = "<!-- End of the keys. -->"
SOURCE_ROOTS = ["opencl-zemyx", "compiler"]
KEY_LITERAL = re.compile(r'"((?:CL_CONFIG|CL_TVQ_CONFIG)_[A-Z0-9_]+)"')
ROW = re.compile(r'CONFIG_KEY\(\s*(\w+),\s*"([^"]*)",\s*"([^"]*)",\s*(CFG_OR_ENV|ENV),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)')


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as error:
        raise SystemExit(f"config_keys: cannot read {path}: {error.strerror}")


def keys(root):
    text = read(os.path.join(root, LIST))
    body = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//"))
    rows = []
    for m in ROW.finditer(body):
        effect = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(5))).replace('\\"', '"')
        rows.append((m.group(1), m.group(2), m.group(3), m.group(4), effect))
    if body.count("CONFIG_KEY(") - 1 != len(rows):  # the #define is one
        raise SystemExit(f"config_keys: {LIST} holds a row this script cannot read")
    if not rows:
        raise SystemExit(f"config_keys: {LIST} names no key")
    return rows


def table(rows):
    lines = ["| Key | Type | Default | Read from | Effect |", "|---|---|---|---|---|"]
    for name, kind, default, source, effect in rows:
        where = "environment, then cl.cfg" if source == "CFG_OR_ENV" else "environment only"
        shown = f"`{default}`" if default and not default.startswith(("the ", "all ")) else default or "none"
        lines.append(f"| `{name}` | {kind} | {shown} | {where} | {effect.replace('|', '/')} |")
    return "\n".join(lines)


def readme_parts(root):
    text = read(os.path.join(root, README))
    if BEGIN not in text or END not in text:
        raise SystemExit(f"config_keys: {README} lacks the marks around the keys' table")
    head, rest = text.split(BEGIN, 1)
    current, tail = rest.split(END, 1)
    return head, current, tail


def read_in_sources(root, names):
    """Every key literal of the sources, and the list's names they mention."""
    found, mentioned = {}, set()
    environment_only = [n for n in names if not KEY_LITERAL.fullmatch('"' + n + '"')]
    for top in SOURCE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".c")):
                    continue
                path = os.path.join(folder, name)
                text = read(path)
                for m in KEY_LITERAL.finditer(text):
                    found.setdefault(m.group(1), os.path.relpath(path, root))
                for n in environment_only:
                    if f'"{n}"' in text:
                        mentioned.add(n)
    return found, mentioned


def check(root):
    rows = keys(root)
    names = [r[0] for r in rows]
    problems = []
    duplicates = {n for n in names if names.count(n) > 1}
    problems += [f"{LIST}: {n} is listed twice" for n in sorted(duplicates)]
    found, mentioned = read_in_sources(root, names)
    problems += [f"{path}: reads {key}, which {LIST} lacks" for key, path in sorted(found.items())
                 if key not in names]
    problems += [f"{LIST}: no source reads {n}" for n in names
                 if n not in found and n not in mentioned]
    _, current, _ = readme_parts(root)
    if current.strip() != table(rows):
        problems.append(f"{README}: the keys' table is not the list's; run scripts/config_keys.py write .")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def self_test():
    import contextlib
    import io
    import subprocess
    import tempfile

    listed = ('CONFIG_KEY(CL_CONFIG_A, "bool", "false", CFG_OR_ENV, "Turns A on.")\n'
              'CONFIG_KEY(SOME_ENV, "text", "", ENV,\n           "Names " "B.")\n')
    source = 'Read<bool>("CL_CONFIG_A", false); getEnvVar(v, "SOME_ENV");\n'

    def make(root, list_text, source_text, readme=None):
        os.makedirs(os.path.join(root, "opencl-zemyx/utils"))
        with open(os.path.join(root, LIST), "w") as f:
            f.write("#define CONFIG_KEY(A, B, C, D, E)\n" + list_text)
        with open(os.path.join(root, "opencl-zemyx/utils/Reader.cpp"), "w") as f:
            f.write(source_text)
        with open(os.path.join(root, README), "w") as f:
            f.write("# x\n" + BEGIN + "\n" + END + "\n")
        if readme is None:
            subprocess.run([sys.executable, __file__, "write", root], check=True)
        else:
            with open(os.path.join(root, README), "w") as f:
                f.write(readme)

    cases = [
        ("the list, the sources and the table agree", listed, source, None, 0, []),
        ("a source reads a key the list lacks", listed, source + '"CL_CONFIG_NEW"\n', None, 1,
         ["opencl-zemyx/utils/Reader.cpp: reads CL_CONFIG_NEW"]),
        ("the list names a key no source reads", listed, 'Read<bool>("CL_CONFIG_A", false);\n', None,
         1, ["no source reads SOME_ENV"]),
        ("the table is stale", listed, source, "# x\n" + BEGIN + "\n| old |\n" + END + "\n", 1,
         ["README.md: the keys' table is not the list's"]),
    ]
    failures = []
    for name, list_text, source_text, readme, expected, texts in cases:
        with tempfile.TemporaryDirectory() as root:
            make(root, list_text, source_text, readme)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check(root)
            if status != expected or any(t not in out.getvalue() for t in texts):
                failures.append(f"{name}: status {status}, output:\n{out.getvalue()}")
    with tempfile.TemporaryDirectory() as root:
        try:
            check(root)
            failures.append("a tree without the list passed")
        except SystemExit as exit:
            if "cannot read" not in str(exit):
                failures.append(f"a tree without the list: {exit}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "self-test":
        return self_test()
    if len(sys.argv) != 3 or sys.argv[1] not in ("table", "write", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    command, root = sys.argv[1], sys.argv[2]
    if command == "table":
        print(table(keys(root)))
        return 0
    if command == "write":
        head, _, tail = readme_parts(root)
        with open(os.path.join(root, README), "w", encoding="utf-8") as f:
            f.write(head + BEGIN + "\n" + table(keys(root)) + "\n" + END + tail)
        return 0
    return check(root)


if __name__ == "__main__":
    sys.exit(main())
