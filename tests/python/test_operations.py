"""The commands' work in the module (check, grep, diff, salvage): on the same
records, each gives what the command's JSON says."""

import json
import os
import shutil
import subprocess

import pytest

import vekrec
from test_vekrec import expect_item, text_bytes


def run_json(vekrec_program, *args):
    r = subprocess.run([vekrec_program, *args], capture_output=True)
    return r.returncode, [json.loads(line) for line in r.stdout.splitlines()]


def same_text(value, line, key):
    """A text of the module is the bytes of the JSON's KEY (or KEY_hex)."""
    assert isinstance(value, str), key
    assert value.encode("utf-8", "surrogateescape") == text_bytes(line, key), key


def suite_folder(fixture_records, tmp_path):
    """The catalogue's records, damaged copies, and a file that is not a record."""
    folder = tmp_path / "suite"
    folder.mkdir()
    for name, path in fixture_records.items():
        shutil.copy(path, folder / (name + ".rec"))
        data = open(path, "rb").read()
        if len(data) > 40:
            (folder / (name + "-cut.rec")).write_bytes(data[:len(data) * 2 // 3])
            flipped = bytearray(data)
            flipped[8 + (len(data) - 8) // 2] ^= 0x20
            (folder / (name + "-flipped.rec")).write_bytes(bytes(flipped))
    (folder / "notes.rec").write_bytes(b"not a record at all")
    return str(folder)


def expect_fields(result, line, texts, numbers):
    for key in texts:
        if key in line or key + "_hex" in line:
            same_text(getattr(result, key), line, key)
        else:
            assert getattr(result, key) is None, key
    for key in numbers:
        assert getattr(result, key) == line.get(key), key


@pytest.mark.parametrize("known", [False, True])
def test_check_gives_what_check_json_says(vekrec_program, fixture_records, tmp_path, known):
    folder = suite_folder(fixture_records, tmp_path)
    args = ["check", "--json", folder]
    kwargs = {}
    if known:
        known_file = tmp_path / "known.txt"
        known_file.write_text("Main/Dialog/OK\nWin/OK\n")
        args += ["--known-paths", str(known_file)]
        kwargs["known_paths"] = known_file
    status, lines = run_json(vekrec_program, *args)
    assert status == 1  # notes.rec is not a record
    records = [line for line in lines if line["kind"] == "record"]
    stale = [line for line in lines if line["kind"] == "stale"]
    results = vekrec.check(folder, **kwargs)
    assert [r.status for r in results] == [line["status"] for line in records]
    assert {r.status for r in results} >= {"ok", "damaged", "defects", "not-a-record"}
    for result, line in zip(results, records):
        expect_fields(result, line, ("record", "damage", "defect"),
                      ("status", "transactions", "interactions", "block", "offset"))
        if "salvage" in line:
            assert (result.salvage.transactions, result.salvage.interactions) == (
                line["salvage"]["transactions"], line["salvage"]["interactions"])
        else:
            assert result.salvage is None
    got_stale = [(r, s) for r in results for s in r.stale]
    assert len(got_stale) == len(stale)
    assert bool(stale) == known
    for (result, s), line in zip(got_stale, stale):
        same_text(result.record, line, "record")
        assert s.transaction == line["transaction"]
        same_text(s.ident, line, "ident")
        same_text(s.path, line, "path")
        if "nearest" in line:
            assert s.nearest == line["nearest"]
        else:
            assert s.nearest is None


@pytest.mark.parametrize("selector,words", [
    ({"path_contains": "OK"}, ["--path-contains", "OK"]),
    ({"path_prefix": "Dialog", "event": "Push"}, ["--path-prefix", "Dialog", "--event", "Push"]),
    ({"path_glob": "*/ok", "ignore_case": True}, ["--path-glob", "*/ok", "-i"]),
    ({"path": "P", "stale": "KNOWN"}, ["--path", "P", "--stale", "KNOWN"]),
    ({"path_regex": "(Main|Win)/.*", "invert": True}, ["--path-regex", "(Main|Win)/.*", "-v"]),
])
def test_grep_gives_what_grep_json_says(vekrec_program, fixture_records, tmp_path, selector,
                                        words):
    folder = suite_folder(fixture_records, tmp_path)
    known = tmp_path / "known.txt"
    known.write_text("Dialog/OK\n")
    selector = {k: str(known) if v == "KNOWN" else v for k, v in selector.items()}
    words = [str(known) if w == "KNOWN" else w for w in words]
    status, lines = run_json(vekrec_program, "grep", "--json", *words, folder)
    assert status == 1
    matches = [line for line in lines if line["kind"] == "match"]
    assert matches
    results = vekrec.grep(folder, **selector)
    got = [m for r in results for m in r.matches]
    assert len(got) == len(matches)
    for match, line in zip(got, matches):
        for key in ("record", "ident", "path", "event"):
            same_text(getattr(match, key), line, key)
        assert match.transaction == line["transaction"]
    summary = lines[-1]
    assert sum(r.read for r in results) == summary["records"]
    assert sum(1 for r in results if r.matches) == summary["with_matches"]


def test_grep_refuses_what_is_not_a_selector(fixture_records):
    folder = os.path.dirname(next(iter(fixture_records.values())))
    with pytest.raises(TypeError):
        vekrec.grep(folder, paths_contain="x")
    with pytest.raises(ValueError):
        vekrec.grep(folder, path_regex="Main/(")


def diff_json(d):
    """What `vekrec diff --json` would print, from the module's result (items
    compared apart, by expect_item)."""
    def change(c):
        if c.kind == "changed":
            fields = []
            for f in c.fields:
                if f.field == "data":
                    fields.append({"field": "data", "num": f.num, "a": f.a, "b": f.b})
                else:
                    fields.append({"field": f.field, "a": f.a, "b": f.b})
            return {"kind": c.kind, "transaction_a": c.transaction_a,
                    "transaction_b": c.transaction_b, "ident": c.ident, "fields": fields}
        return {"kind": c.kind, "transaction": c.transaction, "ident": c.ident, "path": c.path,
                "event": c.event, "data": c.data}
    return {"kind": "diff", "record_a": d.record_a, "record_b": d.record_b, "by": d.by,
            "header": [{"field": h.field, "a": h.a, "b": h.b} for h in d.header],
            "changes": [change(c) for c in d.changes], "summary": d.summary,
            "messages": [{"side": m.side, "record": m.record, "message": m.message}
                         for m in d.messages],
            "exit_status": d.exit_status}


def expect_same(got, want, where="diff"):
    """got (with Items) against the JSON want (with the dump's items)."""
    if isinstance(got, vekrec.Item):
        expect_item(got, want)
    elif isinstance(got, dict):
        keys = {k[:-4] if k.endswith("_hex") else k for k in want}
        assert set(got) == keys, where
        for key, value in got.items():
            if key + "_hex" in want:
                same_text(value, want, key)
            else:
                expect_same(value, want[key], f"{where}.{key}")
    elif isinstance(got, list):
        assert len(got) == len(want), where
        for n, (g, w) in enumerate(zip(got, want)):
            expect_same(g, w, f"{where}[{n}]")
    else:
        assert got == want, where


def test_diff_gives_what_diff_json_says(vekrec_program, fixture_records, tmp_path):
    paths = list(fixture_records.values())
    data = open(fixture_records["Transactions"], "rb").read()
    cut = tmp_path / "cut.rec"
    cut.write_bytes(data[:len(data) * 2 // 3])
    pairs = list(zip(paths, paths[1:])) + [(paths[0], paths[0]),
                                           (fixture_records["Transactions"], str(cut))]
    statuses = set()
    for a, b in pairs:
        for by, date in (("ident", False), ("path", True)):
            args = ["diff", "--json", "--by", by] + (["--date"] if date else []) + [a, b]
            r = subprocess.run([vekrec_program, *args], capture_output=True)
            status = r.returncode
            if status not in (0, 3, 4):
                with pytest.raises((OSError, ValueError)):
                    vekrec.diff(a, b, by=by, date=date)
                continue
            d = vekrec.diff(a, b, by=by, date=date)
            assert d.exit_status == status
            expect_same(diff_json(d), json.loads(r.stdout), f"{a} {b} {by}")
            statuses.add(status)
    assert statuses == {0, 3, 4}
    with pytest.raises(OSError):
        vekrec.diff(paths[0], tmp_path / "missing.rec")


def test_salvage_gives_what_salvage_json_says(vekrec_program, fixture_records, tmp_path):
    data = open(fixture_records["Transactions"], "rb").read()
    flipped = bytearray(data)
    flipped[8 + (len(data) - 8) // 2] ^= 0x20
    damaged = tmp_path / "damaged.rec"
    damaged.write_bytes(bytes(flipped))
    taken = tmp_path / "taken.rec"
    taken.write_bytes(b"")
    for source, status in ((damaged, 3), (fixture_records["EveryType"], 0),
                           (tmp_path / "missing.rec", 1)):
        cli_out, api_out = tmp_path / "cli.rec", tmp_path / "api.rec"
        for out in (cli_out, api_out):
            if out.exists():
                out.unlink()
        got_status, lines = run_json(vekrec_program, "salvage", "--json", str(source),
                                     str(cli_out))
        assert got_status == status
        r = vekrec.salvage(source, api_out)
        assert r.exit_status == status
        result = lines[-1]
        assert result["kind"] == "result"
        expect_fields(r, result, ("record", "message"),
                      ("status", "blocks", "transactions", "interactions", "lost_ranges",
                       "lost_bytes", "unverified"))
        assert r.out == str(api_out)
        notes = lines[:-1]
        assert [n.kind for n in r.notes] == [n["kind"] for n in notes]
        for n, line in zip(r.notes, notes):
            expect_fields(n, line, ("message", "damage"), ("offset", "length_bytes"))
        if status == 1:
            assert not api_out.exists()
        else:
            assert api_out.read_bytes() == cli_out.read_bytes()
    r = vekrec.salvage(damaged, taken)
    assert (r.status, r.exit_status) == ("refused", 2)
    assert taken.read_bytes() == b""


@pytest.mark.parametrize("depth", [0, 1])
def test_stats_gives_what_stats_json_says(vekrec_program, fixture_records, tmp_path, depth):
    folder = suite_folder(fixture_records, tmp_path)
    r = subprocess.run([vekrec_program, "stats", "--json", "--top", "7", "--depth", str(depth),
                        folder], capture_output=True)
    want = json.loads(r.stdout)
    got = vekrec.stats(folder, depth=depth, top=7)
    assert got.exit_status == r.returncode
    for key, value in want.items():
        if key == "kind":
            continue
        if key in ("events", "paths", "largest_record", "largest_transaction",
                   "largest_interaction"):
            expect_same(getattr(got, key), value, key)
        else:
            assert getattr(got, key) == value, key


def apply_change_json(record, c):
    """A "change" line of apply --json, from the module's change (data values
    compared as the JSON's items, by type)."""
    line = {"kind": "change", "record": record, "transaction": c.transaction, "ident": c.ident,
            "field": c.field}
    if c.field in ("path", "event"):
        line.update(old=c.old, new=c.new)
    elif c.field == "data":
        line["num"] = c.num
        line["old"] = {"num": c.num, "type": c.type, "value": c.old}
        line["new"] = {"num": c.num, "type": c.type, "value": c.new}
    elif c.field == "deleted":
        line["path"] = c.path
    else:
        line.update(where=c.where, anchor=c.anchor, path=c.path)
    return line


def same_change(got, want):
    """A change of the module against a "change" line; a data value is the
    text the console shows, the line's item its typed value."""
    if got["field"] == "data":
        for key in ("old", "new"):
            item, shown = want[key], got[key]["value"]
            assert got[key]["type"] == item["type"], key
            if "hex" in item:
                assert shown.encode("utf-8", "surrogateescape") == bytes.fromhex(item["hex"])
            elif isinstance(item["value"], str):
                assert shown == item["value"], key
            else:
                assert json.loads(shown) == item["value"], key
        got = dict(got, old=want["old"], new=want["new"])
    expect_same(got, want, "change")


@pytest.mark.parametrize("mode", ["dry-run", "out"])
def test_apply_gives_what_apply_json_says(vekrec_program, fixture_records, tmp_path, mode):
    folder = tmp_path / "in"
    folder.mkdir()
    for name in ("EveryType", "Transactions", "ThreeTransactions"):
        if name in fixture_records:
            shutil.copy(fixture_records[name], folder / (name + ".rec"))
    edits = ["--path-prefix Dialog set-event Pressed", "--path P delete",
             "-ChangePath Dialog/Name Dialog/Nom", "-ChangeData I1 1 xyz"]
    args = ["apply", "--json"]
    for e in edits:
        args += ["-e", e]
    kwargs = {}
    if mode == "dry-run":
        args.append("--dry-run")
        kwargs["dry_run"] = True
    else:
        args += ["--out", str(tmp_path / "cli")]
        kwargs["out"] = tmp_path / "api"
    status, lines = run_json(vekrec_program, *args, str(folder))
    r = vekrec.apply(str(folder), edits, **kwargs)
    assert r.exit_status == status
    changes = [line for line in lines if line["kind"] == "change"]
    assert {c["field"] for c in changes} >= {"event", "deleted", "path", "data"}
    got = [apply_change_json(rec.record, c) for rec in r.records for c in rec.changes]
    assert len(got) == len(changes)
    for g, w in zip(got, changes):
        same_change(g, w)
    summary = lines[-1]
    assert [e["changes"] for e in summary["edits"]] == r.edit_changes
    assert sum(rec.status == "changed" for rec in r.records) == summary["changed"]
    if mode == "out":
        for rec in r.records:
            rel = os.path.relpath(rec.target, tmp_path / "api")
            assert open(rec.target, "rb").read() == open(tmp_path / "cli" / rel, "rb").read()
        with pytest.raises(ValueError):
            vekrec.apply(str(folder), edits, out=tmp_path / "api")  # never over a file
    with pytest.raises(ValueError):
        vekrec.apply(str(folder), ["-NoSuchTool x"], dry_run=True)


def tree(folder):
    """Every file below folder, by its path below it, with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            files[os.path.relpath(path, folder)] = open(path, "rb").read()
    return files


@pytest.mark.parametrize("backup, words, env", [
    (None, [], {}),
    ("numbered", ["--backup=numbered"], {}),
    ("simple", ["--backup=simple"], {}),
    ("existing", ["--backup=existing"], {}),
    ("off", ["--backup=off"], {}),
    (True, ["--backup"], {"SIMPLE_BACKUP_SUFFIX": ".orig"}),
    (True, ["--backup"], {"VERSION_CONTROL": "numbered"}),
])
def test_apply_in_place_gives_what_apply_in_place_gives(vekrec_program, fixture_records, tmp_path,
                                                         monkeypatch, backup, words, env):
    for name, value in env.items():
        monkeypatch.setenv(name, value)
    cli, api = tmp_path / "cli", tmp_path / "api"
    for folder in (cli, api):
        folder.mkdir()
        for name in ("EveryType", "Transactions", "Texts", "UnknownCodes"):
            shutil.copy(fixture_records[name], folder / (name + ".rec"))
    rounds = [["--path-prefix Dialog set-event Pressed", "-ChangeData I1 1 xyz"],
              ["--path-prefix Dialog set-event Tapped", "-ChangePath Dialog/OK Dialog/Yes"]]
    for edits in rounds:
        args = ["apply", "--json", "--in-place", *words]
        for e in edits:
            args += ["-e", e]
        status, lines = run_json(vekrec_program, *args, str(cli))
        r = vekrec.apply(str(api), edits, in_place=True, backup=backup)
        assert isinstance(r, vekrec.InPlaceResult)
        assert r.exit_status == status
        changes = [line for line in lines if line["kind"] == "change"]
        got = [apply_change_json(rec.record.replace(str(api), str(cli)), c)
               for rec in r.records for c in rec.changes]
        assert len(got) == len(changes)
        for g, w in zip(got, changes):
            same_change(g, w)
        summary = lines[-1]
        assert summary["kind"] == "summary"
        s = r.summary
        assert (s.records, s.changed, s.unchanged, s.failed) == (
            summary["records"], summary["changed"], summary["unchanged"], summary["failed"])
        assert s.changed > 0
        assert [e["changes"] for e in summary["edits"]] == r.edit_changes
        b = r.backups
        assert {"made": b.made, "replaced": b.replaced, "kept": b.kept,
                "none": b.none} == summary["backups"]
        for rec in r.records:
            assert rec.target == (rec.record if rec.status == "changed" else None)
        # The records and their backups: the same names, the same bytes.
        assert tree(api) == tree(cli)
    names = set(tree(api))
    if backup in (None, "simple", "existing") or env.get("SIMPLE_BACKUP_SUFFIX"):
        suffix = env.get("SIMPLE_BACKUP_SUFFIX", "~")
        assert "EveryType.rec" + suffix in names
    elif backup == "numbered" or env.get("VERSION_CONTROL"):
        assert {"EveryType.rec.~1~", "EveryType.rec.~2~"} <= names
    else:
        assert names == {name + ".rec" for name in
                         ("EveryType", "Transactions", "Texts", "UnknownCodes")}


def test_apply_in_place_refusals_leave_the_record(tmp_path, fixture_records):
    record = tmp_path / "a.rec"
    shutil.copy(fixture_records["EveryType"], record)
    before = tree(tmp_path)
    # A change refused in the record: it fails, left as it was, no backup.
    r = vekrec.apply(record, ["-ChangeData I1 3 xyz"], in_place=True, backup="numbered")
    assert r.exit_status == 1
    assert [rec.status for rec in r.records] == ["failed"]
    assert r.records[0].messages[-1] == "left as it was"
    assert r.backups.made == r.backups.none == 0
    assert tree(tmp_path) == before
    # Refused before any record is read, as the command refuses (status 2).
    (tmp_path / "link.rec").symlink_to("a.rec")
    for kwargs in (dict(in_place=True, edits=["-NoSuchEdit x"]),
                   dict(in_place=True, backup="sometimes"),
                   dict(in_place=True, backup="simple", suffix=""),
                   dict(in_place=True, out=tmp_path / "new"),
                   dict(in_place=True, dry_run=True),
                   dict(dry_run=True, backup="numbered"),
                   dict(out=tmp_path / "new", suffix=".old")):
        edits = kwargs.pop("edits", ["-ChangeData I1 3 5"])
        with pytest.raises(ValueError):
            vekrec.apply(record, edits, **kwargs)
    with pytest.raises(ValueError, match="symbolic link"):
        vekrec.apply(tmp_path / "link.rec", ["-ChangeData I1 3 5"], in_place=True)
    with pytest.raises(TypeError):
        vekrec.apply(record, ["-ChangeData I1 3 5"], in_place=True, backup=2)
    assert sorted(os.listdir(tmp_path)) == ["a.rec", "link.rec"]
    assert open(record, "rb").read() == before["a.rec"]
    for text in ("in_place", "backup", "InPlaceResult", "ValueError", "numbered"):
        assert text in vekrec.apply.__doc__
