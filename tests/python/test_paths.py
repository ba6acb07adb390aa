"""vekrec.paths on real record files, against `vekrec paths --json`."""

import json
import shutil
import subprocess

import pytest

import vekrec


def text_bytes(line, key):
    if key + "_hex" in line:
        return bytes.fromhex(line[key + "_hex"])
    return line[key].encode("utf-8")


def raw(text):
    return text.encode("utf-8", "surrogateescape")


@pytest.fixture
def suite(tmp_path, fixture_records):
    """The fixture catalogue (damaged records among them), a file that is not a
    record, and a record whose paths are not all UTF-8."""
    folder = tmp_path / "suite"
    folder.mkdir()
    for name, path in fixture_records.items():
        shutil.copy(path, folder / f"{name}.rec")
    (folder / "notes.rec").write_bytes(b"not a record at all")
    with vekrec.create(str(folder / "own.rec")) as w:
        w.add([vekrec.Interaction("I1", b"Main/\xe9l\xe8ve", "Click"),
               vekrec.Interaction("I2", "Main/Dialog/OK", "Click"),
               vekrec.Interaction("I3", "Main/Dialog/OK", "Changed")])
    return folder


@pytest.mark.parametrize("events", [False, True])
def test_paths_gives_what_paths_json_says(vekrec_program, suite, events):
    args = [vekrec_program, "paths", "--json", str(suite)] + (["--events"] if events else [])
    run = subprocess.run(args, capture_output=True)
    assert run.returncode == 1, run.stderr  # notes.rec is not a record
    lines = [json.loads(line) for line in run.stdout.splitlines()]

    r = vekrec.paths(suite, events=events)
    assert [(text_bytes(o, "path"), text_bytes(o, "event") if events else b"",
             o["interactions"], o["records"]) for o in lines[:-1]] == \
        [(raw(p.path), raw(p.event), p.interactions, p.records) for p in r.paths]
    summary = lines[-1]
    assert (summary["records"], summary["interactions"]) == (r.records, r.interactions)
    assert r.failed and r.damaged
    said = [line[len(b"vekrec paths: "):] for line in run.stderr.splitlines()]
    assert said == [raw(m) for m in r.messages]
    assert any(raw(p.path) == b"Main/\xe9l\xe8ve" for p in r.paths)
    # One path, a list of them, bytes: the same answer.
    assert [p.path for p in vekrec.paths([str(suite)], events=events).paths] == \
        [p.path for p in vekrec.paths(bytes(suite), events=events).paths]
