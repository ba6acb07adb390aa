#!/usr/bin/env python3
"""The layers of the source tree, checked over its files.

    check_layers.py ROOT includes   every include points down the layers
    check_layers.py ROOT os-calls   files, folders and the OS reached only in platform/
    check_layers.py ROOT build-trees BUILD
                                    the include tree of each layer's targets in BUILD
                                    (BUILD/layers/LAYER) holds the folders of the layers
                                    below it and its own, and nothing else

Each top folder is one layer. A file may include a file of its own folder or
of a lower layer; two folders of one rank are siblings and include neither
the other. Each fault is printed as FILE:LINE: what; the status is 1 when
there is one.
"""

import os
import re
import sys

# Lowest first. Folders of one rank are siblings.
RANKS = {
    "platform": 0,
    "run": 1,
    "xml": 2,
    "record": 3,
    "engine": 4,
    "textform": 4,
    "api": 5,
    "adapter": 6,
    "suite": 6,
    "python": 7,
    "tools": 8,
}

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# What reaches files, folders or the OS behind the platform layer's back.
OS_CALLS = [
    (re.compile(r"\bstd::(i|o)?fstream\b"), "std::fstream"),
    (re.compile(r"\bstd::filesystem\b"), "std::filesystem"),
    (re.compile(r"^\s*#\s*include\s*<(fstream|filesystem)>"), "<fstream>/<filesystem>"),
    (re.compile(r"^\s*#\s*include\s*<(unistd|fcntl|dirent|sys/[a-z_]+)\.h>"), "a POSIX header"),
    (re.compile(r"(?<![\w.>])(std::|::)?(fopen|freopen|fdopen|tmpfile|remove|rename)\s*\("),
     "a C file call"),
    (re.compile(r"(?<![\w.>])::(open|openat|close|read|write|pread|pwrite|lseek|unlink|"
                r"unlinkat|stat|fstat|lstat|mkdir|rmdir|opendir|readdir|closedir|fsync|"
                r"ftruncate|link|symlink|readlink|chmod|chown|access|mkstemp)\s*\("),
     "a POSIX file call"),
]


def sources(root):
    for layer in sorted(RANKS):
        top = os.path.join(root, layer)
        for folder, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.join(folder, name)
                    yield layer, os.path.relpath(path, root).replace(os.sep, "/"), path


def layer_of_include(root, includer, target, by_name):
    """The layer that holds an include's file, or None outside the tree."""
    first = target.split("/", 1)[0]
    if first in RANKS and os.path.isfile(os.path.join(root, target)):
        return first
    if os.path.isfile(os.path.join(os.path.dirname(includer), target)):
        return None  # next to the includer: its own layer
    # A path below a layer's folder, reached through that folder as an
    # include folder ("vek/Record.h" of api/).
    if "/" in target:
        for layer in sorted(RANKS):
            if os.path.isfile(os.path.join(root, layer, target)):
                return layer
    return by_name.get(target)


def check_includes(root):
    # A bare name ("VEKRecordToolsAdapter.h", reached through an include
    # folder) belongs to the layer that holds a file of that name.
    by_name = {}
    for layer, rel, _ in sources(root):
        by_name.setdefault(os.path.basename(rel), layer)
    faults = []
    for layer, rel, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                to = layer_of_include(root, path, m.group(2), by_name)
                if to is None or to == layer:
                    continue
                if RANKS[to] > RANKS[layer]:
                    faults.append(f"{rel}:{number}: includes {m.group(2)}: {to}/ is above {layer}/")
                elif RANKS[to] == RANKS[layer]:
                    faults.append(f"{rel}:{number}: includes {m.group(2)}: {to}/ is beside {layer}/")
    return faults


def code_of(line):
    """The line without its // comment and the text of its string literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def check_os_calls(root):
    faults = []
    for layer, rel, path in sources(root):
        if layer == "platform":
            continue
        in_comment = False
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if in_comment:
                    if "*/" not in line:
                        continue
                    line = line.split("*/", 1)[1]
                    in_comment = False
                code = code_of(line)
                if "/*" in code:
                    code, rest = code.split("/*", 1)
                    in_comment = "*/" not in rest
                for pattern, what in OS_CALLS:
                    # Includes keep their <...>; the rest is looked at as code.
                    if pattern.search(line if pattern.pattern.startswith("^") else code):
                        faults.append(f"{rel}:{number}: {what} outside platform/: {line.strip()}")
    return faults


def check_build_trees(root, build):
    top = os.path.join(build, "layers")
    if not os.path.isdir(top):
        return [f"{top}: no include trees of the layers"]
    faults = []
    for layer in sorted(os.listdir(top)):
        if layer not in RANKS:
            faults.append(f"layers/{layer}: a tree for a folder that is no layer")
            continue
        tree = os.path.join(top, layer)
        seen = set(os.listdir(tree))
        wanted = {other for other in RANKS
                  if (RANKS[other] < RANKS[layer] or other == layer)
                  and os.path.isdir(os.path.join(root, other))}
        for extra in sorted(seen - wanted):
            faults.append(f"layers/{layer}: sees {extra}/, which is not below it")
        for missing in sorted(wanted - seen):
            faults.append(f"layers/{layer}: does not see {missing}/")
        for name in sorted(seen & wanted):
            if os.path.realpath(os.path.join(tree, name)) != os.path.realpath(
                    os.path.join(root, name)):
                faults.append(f"layers/{layer}/{name}: not the source tree's {name}/")
    return faults


def main():
    modes = ("includes", "os-calls", "build-trees")
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in modes or \
            (len(sys.argv) == 4) != (sys.argv[2] == "build-trees"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, what = sys.argv[1], sys.argv[2]
    if not os.path.isdir(os.path.join(root, "platform")):
        print(f"{root}: no platform/ folder: not the source tree", file=sys.stderr)
        return 2
    if what == "build-trees":
        faults = check_build_trees(root, sys.argv[3])
    else:
        faults = check_includes(root) if what == "includes" else check_os_calls(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
