#!/usr/bin/env python3
"""Checks that every source file includes only headers of layers it may use.

    check_layers.py <source tree>      checks the tree; exit status 1 names
                                       every offending include
    check_layers.py --self-test        runs the checker over small trees made
                                       for the purpose

The runtime is layered top down (API, framework, device agent, back end,
compiler passes, utilities). A layer reaches the layers below it only through
the folders LAYERS gives it; the shared pieces, the utilities and the public
headers are open to every layer above them. A quoted or angled include is
resolved as the compiler would find it in this tree: beside the including file
first, then the tree's file whose path ends in the include's text (the nearest
one when several do). Includes that name no file of the tree (system and
library headers, generated files) are not checked.

A folder below a checked root that LAYERS does not know fails the check, so a
new folder has to be given its layer before it can hold code.
"""

import os
import re
import sys
import tempfile

# (layer, folders, required, may use). Folders are relative to the tree and
# matched by their longest prefix; `required` folders must exist, the others
# are the folders of subsystems still to come. Every layer may also use
# BASE_LAYERS below it.
LAYERS = [
    ("API", [("opencl-zemyx/framework/api", True)], ["framework"]),
    ("framework", [("opencl-zemyx/framework", True)], ["front-end libraries", "device agent"]),
    ("front-end libraries", [("opencl-zemyx/krestfe", True), ("opencl-zemyx/spirv_translator", True)],
     ["compiler passes"]),
    ("device agent", [("opencl-zemyx/cpu_device", True)], ["back end"]),
    ("back end", [("opencl-zemyx/backend", True)], ["compiler passes"]),
    ("compiler passes", [
        ("compiler/kernel_transforms", True),
        ("compiler/vpo", False),
        ("compiler/loopopt", False),
        ("compiler/ipo", False),
        ("compiler/dtrans", False),
        ("compiler/scalar", False),
        ("compiler/x86", False),
        ("compiler/traceback", False),
        ("lib/Analysis/Zemyx_OptReport", False),
    ], []),
    ("shared", [("opencl-zemyx/common", True)], ["utilities"]),
    ("utilities", [("opencl-zemyx/utils", True)], []),
    ("public headers", [("include", True)], []),
]
BASE_LAYERS = ["shared", "utilities", "public headers"]

# Includes that cross the layers on purpose: (including file, included file,
# why).
EXCEPTIONS = [
    ("opencl-zemyx/framework/platform/DispatchTables.cpp", "opencl-zemyx/framework/api/ApiFunctions.def",
     "the ICD dispatch tables are made from the API layer's function table, whose entry points "
     "they reference weakly"),
]

# Folders whose every file is checked. Files directly in them (build files)
# hold no code of a layer.
CHECKED_ROOTS = ["opencl-zemyx", "compiler", "lib", "include"]
SOURCE_SUFFIXES = (".h", ".hpp", ".inc", ".def", ".c", ".cpp", ".cl")
INCLUDE = re.compile(rb'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class TreeError(Exception):
    """The tree cannot be checked: a problem of the tree, not a violation."""


def layer_of_folder():
    table = {}
    for name, folders, _ in LAYERS:
        for folder, _required in folders:
            table[folder] = name
    return table


def allowed_layers():
    order = [name for name, _, _ in LAYERS]
    allowed = {}
    for name, _, uses in LAYERS:
        below = order[order.index(name) + 1:]
        allowed[name] = {name} | set(uses) | {b for b in BASE_LAYERS if b in below}
    return allowed


def classify(path, table):
    """The layer of a tree-relative path, or None outside every layer."""
    best = None
    for folder, name in table.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, name)
    return best[1] if best else None


def collect(root):
    """Every source file below the checked roots, relative to `root`."""
    if not os.path.isdir(root):
        raise TreeError(f"{root}: not a folder")
    for name, folders, _ in LAYERS:
        for folder, required in folders:
            if required and not os.path.isdir(os.path.join(root, folder)):
                raise TreeError(f"{root}: the {name} folder {folder} is missing")
    files = []
    for top in CHECKED_ROOTS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue

        def fail(error):
            raise TreeError(f"cannot read {error.filename}: {error.strerror}")

        for folder, subfolders, names in os.walk(base, onerror=fail):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(folder, name), root))
    if not files:
        raise TreeError(f"{root}: no source files below {', '.join(CHECKED_ROOTS)}")
    return files


def resolve(includer, text, known, by_name):
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), text))
    if beside in known:
        return beside
    text = os.path.normpath(text)
    candidates = [f for f in by_name.get(os.path.basename(text), ()) if f.endswith("/" + text) or f == text]
    if not candidates:
        return None
    return max(candidates, key=lambda f: (len(os.path.commonpath([f, includer])), f))


def check(root):
    """Returns the list of violation messages; raises TreeError."""
    table = layer_of_folder()
    allowed = allowed_layers()
    exceptions = {(a, b) for a, b, _ in EXCEPTIONS}
    files = collect(root)
    known = set(files)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)

    problems = []
    for f in files:
        layer = classify(f, table)
        if layer is None:
            if os.path.dirname(f) in CHECKED_ROOTS:
                continue
            problems.append(f"{f}: its folder has no layer; add it to LAYERS in {os.path.basename(__file__)}")
            continue
        try:
            with open(os.path.join(root, f), "rb") as source:
                lines = source.read().splitlines()
        except OSError as error:
            raise TreeError(f"cannot read {f}: {error.strerror}")
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            text = match.group(2).decode("utf-8", "replace")
            target = resolve(f, text, known, by_name)
            if target is None or (f, target) in exceptions:
                continue
            target_layer = classify(target, table)
            if target_layer is not None and target_layer not in allowed[layer]:
                problems.append(f'{f}:{number}: includes "{text}" ({target}): the {layer} layer '
                                f'may not use the {target_layer} layer')
    return problems


def run(root):
    try:
        problems = check(root)
    except TreeError as error:
        print(f"layer check failed: {error}", file=sys.stderr)
        return 1
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) cross the layers", file=sys.stderr)
        return 1
    return 0


def self_test():
    """Small trees, each showing one way the check must answer."""
    clean = {
        "opencl-zemyx/framework/api/Api.cpp": '#include "Framework.h"\n',
        "opencl-zemyx/framework/platform/Framework.h": '#include "cl_device_api.h"\n#include <vector>\n',
        "opencl-zemyx/framework/platform/DispatchTables.cpp": '#include "../api/ApiFunctions.def"\n',
        "opencl-zemyx/framework/api/ApiFunctions.def": "",
        "opencl-zemyx/krestfe/Krestfe.cpp": '#include "Pass.h"\n',
        "opencl-zemyx/spirv_translator/Translator.cpp": "",
        "opencl-zemyx/cpu_device/Agent.cpp": '#include "cl_dev_backend_api.h"\n#include "Logger.h"\n',
        "opencl-zemyx/backend/kernel/Kernel.h": '#include "Pass.h"\n#include "elf/Reader.h"\n',
        "opencl-zemyx/backend/Backend.cpp": '#include "kernel/Kernel.h"\n#include "Generated.inc"\n',
        "opencl-zemyx/common/elf/Reader.h": '#include "Logger.h"\n',
        "opencl-zemyx/utils/Logger.h": "",
        "compiler/kernel_transforms/Pass.h": '#include "KernelArgument.h"\n',
        "compiler/vpo/Vectorizer.cpp": '#include "Pass.h"\n',
        "opencl-zemyx/common/kernel_abi/KernelArgument.h": "",
        "include/cl_device_api.h": '#include "cl_dev_backend_api.h"\n',
        "include/cl_dev_backend_api.h": "",
        # Two headers of one name: the framework's own is the nearer one.
        "opencl-zemyx/framework/program/Kernel.h": "",
        "opencl-zemyx/framework/execution/Enqueue.cpp": '#include "Kernel.h"\n',
    }
    cases = [
        # (name, changes to the clean tree, expected status, texts the output must hold)
        ("a clean tree passes", {}, 0, []),
        ("framework reaches the back end", {
            "opencl-zemyx/framework/program/Build.cpp": '// text\n#include "elf/../kernel/Kernel.h"\n'},
         1, ['opencl-zemyx/framework/program/Build.cpp:2: includes "elf/../kernel/Kernel.h"', "back end"]),
        ("framework reaches the compiler through angle brackets", {
            "opencl-zemyx/framework/program/Args.h": "#include <Pass.h>\n"},
         1, ["opencl-zemyx/framework/program/Args.h:1", "compiler passes"]),
        ("device agent reaches the compiler", {
            "opencl-zemyx/cpu_device/NDRange.cpp": '#include "Pass.h"\n'},
         1, ["opencl-zemyx/cpu_device/NDRange.cpp:1", "device agent layer may not use the compiler passes"]),
        ("back end reaches the framework", {
            "opencl-zemyx/backend/services/Service.h": '#include "platform/Framework.h"\n'},
         1, ["opencl-zemyx/backend/services/Service.h:1", "back end layer may not use the framework"]),
        ("a coming compiler folder reaches the back end", {
            "compiler/loopopt/HIR.cpp": '#include "kernel/Kernel.h"\n'},
         1, ["compiler/loopopt/HIR.cpp:1"]),
        ("the optimisation reports reach the framework", {
            "lib/Analysis/Zemyx_OptReport/Report.cpp": '#include "Framework.h"\n'},
         1, ["lib/Analysis/Zemyx_OptReport/Report.cpp:1", "framework"]),
        ("utilities reach the shared pieces", {
            "opencl-zemyx/utils/Config.cpp": '#include "elf/Reader.h"\n'},
         1, ["opencl-zemyx/utils/Config.cpp:1", "utilities layer may not use the shared"]),
        ("a folder with no layer", {"opencl-zemyx/newthing/New.cpp": ""},
         1, ["opencl-zemyx/newthing/New.cpp: its folder has no layer"]),
        ("a missing layer folder", {"opencl-zemyx/cpu_device/Agent.cpp": None}, 1,
         ["the device agent folder opencl-zemyx/cpu_device is missing"]),
    ]

    def make(root, files):
        for path, text in files.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)

    failures = []
    for name, changes, expected, texts in cases:
        with tempfile.TemporaryDirectory() as root:
            files = dict(clean)
            files.update(changes)
            make(root, files)
            status, output = capture(root)
            if status != expected or any(t not in output for t in texts):
                failures.append(f"{name}: status {status}, output:\n{output}")

    # Trees that cannot be read never pass.
    with tempfile.TemporaryDirectory() as root:
        status, output = capture(os.path.join(root, "absent"))
        if status == 0 or "not a folder" not in output:
            failures.append(f"an absent tree: status {status}, output:\n{output}")
    with tempfile.TemporaryDirectory() as root:
        for _, folders, _ in LAYERS:
            for folder, required in folders:
                if required:
                    os.makedirs(os.path.join(root, folder), exist_ok=True)
        status, output = capture(root)
        if status == 0 or "no source files" not in output:
            failures.append(f"a tree without sources: status {status}, output:\n{output}")
    with tempfile.TemporaryDirectory() as root:
        make(root, clean)
        os.symlink(os.path.join(root, "nowhere"), os.path.join(root, "opencl-zemyx/backend/Lost.h"))
        status, output = capture(root)
        if status == 0 or "cannot read opencl-zemyx/backend/Lost.h" not in output:
            failures.append(f"an unreadable file: status {status}, output:\n{output}")

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


def capture(root):
    import contextlib
    import io
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        status = run(root)
    return status, out.getvalue()


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[1]))
