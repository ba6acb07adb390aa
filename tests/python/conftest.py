"""What the tests of the Python module share: the programs and the records."""

import json
import os
import re
import subprocess

import pytest

# A sanitized build preloads the sanitizers' runtime into this interpreter
# (tests/CMakeLists.txt); the programs the tests run have their own.
os.environ.pop("LD_PRELOAD", None)


def _program(name):
    path = os.environ.get(name, "")
    if not path:
        pytest.skip(f"{name} is not set (run the tests through ctest)")
    return path


@pytest.fixture(scope="session")
def vekrec_program():
    return _program("VEKREC")


@pytest.fixture(scope="session")
def fixture_records(tmp_path_factory):
    """Every record of the fixture catalogue, as {name: path}."""
    folder = tmp_path_factory.mktemp("fixtures")
    subprocess.run([_program("VEK_WRITE_FIXTURES"), str(folder)], check=True)
    return {p[:-4]: str(folder / p) for p in sorted(os.listdir(folder))}


@pytest.fixture(scope="session")
def generated_records(tmp_path_factory):
    """Records of the benchmarks' generator: many transactions, every type."""
    recgen = os.environ.get("VEK_RECGEN", "")
    if not recgen:
        return []
    folder = tmp_path_factory.mktemp("generated")
    paths = []
    for seed in ("2", "9"):
        path = str(folder / f"gen{seed}.rec")
        subprocess.run([recgen, "record", "--interactions", "3000", "--perturb", "50",
                        "--seed", seed, "--out", path], check=True)
        paths.append(path)
    return paths


def dump_json(vekrec_program, path):
    """The lines of `vekrec dump --json`, and (block, offset) of its damage or None."""
    r = subprocess.run([vekrec_program, "dump", "--json", path], capture_output=True)
    assert r.returncode in (0, 3), r.stderr
    m = re.search(rb"damaged at block ([0-9]+), byte offset ([0-9]+)", r.stderr)
    damage = (int(m.group(1)), int(m.group(2))) if m else None
    return [json.loads(line) for line in r.stdout.splitlines()], damage
