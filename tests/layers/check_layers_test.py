#!/usr/bin/env python3
"""check_layers.py over small trees of its own: each case one file that must
or must not be found."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# (what, check, files as {path: text}, faulty files expected)
CASES = [
    ("record up to engine", "includes",
     {"record/A.cpp": '#include "engine/B.h"\n', "engine/B.h": ""}, ["record/A.cpp:1"]),
    ("engine beside textform", "includes",
     {"engine/A.cpp": '#include "textform/B.h"\n', "textform/B.h": ""}, ["engine/A.cpp:1"]),
    ("suite beside adapter", "includes",
     {"suite/A.cpp": '#include <string>\n#include "adapter/B.h"\n', "adapter/B.h": ""},
     ["suite/A.cpp:2"]),
    ("platform up to run", "includes",
     {"platform/A.h": '#include "run/B.h"\n', "run/B.h": ""}, ["platform/A.h:1"]),
    ("a path below a higher layer's folder", "includes",
     {"record/A.cpp": '#include "vek/Api.h"\n', "api/vek/Api.h": ""}, ["record/A.cpp:1"]),
    ("bare name of a higher layer", "includes",
     {"record/A.cpp": '#include "Front.h"\n', "adapter/Front.h": ""}, ["record/A.cpp:1"]),
    ("down, own folder, bare name below", "includes",
     {"tools/x/main.cpp": '#include "Front.h"\n#include "tools/x/T.h"\n#include "T.h"\n',
      "tools/x/T.h": "", "adapter/Front.h": '#include "platform/P.h"\n', "platform/P.h": "",
      "api/R.h": '#include "engine/E.h"\n#include "textform/F.h"\n', "engine/E.h": "",
      "textform/F.h": ""}, []),
    ("streams and folders outside platform", "os-calls",
     {"suite/A.cpp": "#include <fstream>\nstd::ifstream in(name);\n",
      "engine/B.cpp": "auto n = std::filesystem::file_size(p);\n",
      "record/C.cpp": 'FILE* f = fopen(name, "rb");\n',
      "run/D.cpp": "#include <unistd.h>\nint fd = ::open(name, 0);\n"},
     ["engine/B.cpp:1", "record/C.cpp:1", "run/D.cpp:1", "run/D.cpp:2", "suite/A.cpp:1",
      "suite/A.cpp:2"]),
    ("the OS in platform, words in comments and text", "os-calls",
     {"platform/A.cpp": "#include <fstream>\nint fd = ::open(name, 0);\n",
      "suite/B.cpp": '// std::ifstream would do\nconst char* s = "fopen(";\nin.read(buf, n);\n'
                     "/* std::filesystem\n ::open( */\n"},
     []),
]


def run_case(check, files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "platform"), exist_ok=True)
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root, check], capture_output=True,
                              text=True)
        found = sorted(":".join(l.split(":", 2)[:2]) for l in done.stdout.splitlines())
        return done.returncode, found


def main():
    failed = 0
    for what, check, files, expected in CASES:
        status, found = run_case(check, files)
        want_status = 1 if expected else 0
        if status != want_status or found != sorted(expected):
            failed += 1
            print(f"FAIL {what}: status {status} (want {want_status}), found {found}, "
                  f"want {sorted(expected)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
