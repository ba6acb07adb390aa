#!/usr/bin/python3
"""Runs every vekrec command that prints JSON over a small suite of records
(sound, damaged, with defects, a record folder, a file that is not a record,
standard input) and validates each object it prints against the schema of
its kind (docs/schemas/COMMAND-KIND.schema.json, docs/json-form.schema.json
for dump) with jsonschema, a real validator.

    validate_outputs.py VEKREC EXAMPLES_DIR SCHEMA_DIR... 

Every object must have a kind with a schema, every schema must be met at
least once, and every schema must itself be a valid 2020-12 schema.
To cover a new command or kind: add a case to CASES and its schema file.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import jsonschema

# (name, argv after vekrec, what is printed, schema prefix, standard input file)
# "lines": JSON Lines; "object": one JSON object (it may span lines).
CASES = [
    ("check", ["check", "--json", "suite", "notes.txt", "-"], "lines", "check", "session.rec"),
    ("check folder", ["check", "--json", "suite/folder.rec"], "lines", "check", None),
    ("check broken starts", ["check", "--json", "broken"], "lines", "check", None),
    ("grep", ["grep", "--json", "", "suite"], "lines", "grep", None),
    ("grep -l", ["grep", "-l", "--json", "Dialog", "suite"], "lines", "grep", None),
    ("grep -c", ["grep", "-c", "--json", "--path-glob", "**/CustomerDialog/**", "suite"], "lines", "grep",
     None),
    ("grep stdin", ["grep", "--json", "Dialog", "-"], "lines", "grep", "session.rec"),
    ("check stale", ["check", "--json", "--known-paths", "known.txt", "suite"], "lines", "check", None),
    ("paths", ["paths", "--json", "suite"], "lines", "paths", None),
    ("paths events", ["paths", "--json", "--events", "suite", "-"], "lines", "paths", "session.rec"),
    ("stats", ["stats", "--json", "suite"], "object", "stats", None),
    ("stats, texts not UTF-8", ["stats", "--json", "latin"], "object", "stats", None),
    ("salvage, texts not UTF-8", ["salvage", "--json", "latin/a.rec", b"latin-\xe9.rec"], "lines", "salvage", None),
    ("stats none", ["stats", "--json", "notes.txt"], "object", "stats", None),
    ("diff", ["diff", "--json", "suite/session.rec", "edited/suite/session.rec"], "object", "diff", None),
    ("diff by path", ["diff", "--json", "--by", "path", "--date", "suite/session.rec", "suite/search.rec"],
     "object", "diff", None),
    ("diff, texts not UTF-8", ["diff", "--json", "latin/a.rec", "suite/search.rec"], "object", "diff", None),
    ("diff by path, texts not UTF-8", ["diff", "--json", "--by", "path", "latin/a.rec", "suite/search.rec"],
     "object", "diff", None),
    ("grep, texts not UTF-8", ["grep", "--json", "", "latin"], "lines", "grep", None),
    ("apply, texts not UTF-8", ["apply", "--json", "--dry-run", "-e", "-ChangeSubPath Text Words",
                                "-e", "-ChangeEvent S3 Tap", "-e", "-DeleteSubPath Find", "latin/a.rec"],
     "lines", "apply", None),
    ("diff damaged", ["diff", "--json", "suite/cut.rec", "suite/session.rec"], "object", "diff", None),
    ("diff trees", ["diff", "--json", "--details", "suite", "edited/suite"], "lines", "diff-tree", None),
    ("apply in place", ["apply", "--json", "--in-place", "-e", "-ChangeEvent B1 Tap", "inplace"], "lines",
     "apply", None),
    ("diff against backups", ["diff", "--json", "--against-backups", "inplace"], "lines", "diff-tree", None),
    ("dump", ["dump", "--json", "suite/session.rec"], "lines", "dump", None),
    ("dump odd", ["dump", "--json", "suite/exact-forms.rec"], "lines", "dump", None),
    ("apply", ["apply", "--json", "--dry-run", "-e", "-ChangeData F3 1 43", "-e", "-ChangeEvent B1 Tap",
               "-e", "-ChangePath MainWindow/CustomerDialog MainWindow/Dialog", "-e", "-Delete F1", "suite"],
     "lines", "apply", None),
    ("apply selectors", ["apply", "--json", "--dry-run", "-e", "--path-prefix MainWindow insert-after insert.jsonl",
                         "-e", "--event Activate set-event Click", "suite/session.rec"], "lines", "apply", None),
    ("salvage", ["salvage", "--json", "suite/cut.rec", "saved.rec"], "lines", "salvage", None),
    ("salvage unverified", ["salvage", "--json", "--keep-unverified", "cut-tail.rec", "saved5.rec"], "lines",
     "salvage", None),
    ("salvage defects", ["salvage", "--json", "suite/exact-forms.rec", "saved4.rec"], "lines", "salvage", None),
    ("salvage clean", ["salvage", "--json", "suite/session.rec", "saved2.rec"], "lines", "salvage", None),
    ("salvage refused", ["salvage", "--json", "suite/session.rec", "saved2.rec"], "lines", "salvage", None),
    ("salvage not a record", ["salvage", "--json", "notes.txt", "saved3.rec"], "lines", "salvage", None),
]


def load_schemas(dirs):
    store, by_name = {}, {}
    for d in dirs:
        for path in sorted(pathlib.Path(d).glob("*.schema.json")):
            schema = json.loads(path.read_text())
            jsonschema.Draft202012Validator.check_schema(schema)
            store[schema["$id"]] = schema
            by_name[path.name[: -len(".schema.json")]] = schema
    return store, by_name


def schema_name(prefix, obj):
    if prefix == "dump":
        return "json-form"
    if prefix in ("diff", "stats"):
        return prefix
    return prefix + "-" + str(obj.get("kind"))


def make_suite(work, examples):
    suite = work / "suite"
    suite.mkdir()
    for name in ("session.rec", "search.rec", "exact-forms.rec"):
        shutil.copy(examples / name, suite / name)
    data = (examples / "session.rec").read_bytes()
    (suite / "cut.rec").write_bytes(data[:300])
    # Cut inside a block that seems to hold a whole interaction.
    (work / "cut-tail.rec").write_bytes(data[:1300])
    (suite / "folder.rec").mkdir()
    shutil.copy(examples / "search.rec", suite / "folder.rec" / "capture.rec")
    (work / "notes.txt").write_text("not a record\n")
    (work / "known.txt").write_text("# known paths\nMainWindow/CustomerDialog/OK\n")
    # .rec files that do not begin as records: empty, and one whose start
    # was overwritten.
    (work / "broken").mkdir()
    (work / "broken" / "empty.rec").write_bytes(b"")
    (work / "broken" / "start.rec").write_bytes(bytes(20) + data[20:])
    (work / "inplace").mkdir()
    for name in ("session.rec", "search.rec"):
        shutil.copy(examples / name, work / "inplace" / name)
    (work / "insert.jsonl").write_text(
        '{"kind":"interaction","ident":"C1","path":"MainWindow/Confirm","event":"Open","data":[]}\n')


def make_latin(vekrec, work):
    """latin/a.rec: search.rec with an ident, a path and an event whose bytes
    are not UTF-8 (Latin-1), made through the JSON form."""
    (work / "latin").mkdir()
    dump = subprocess.run([vekrec, "dump", "--json", "suite/search.rec"], cwd=work,
                          capture_output=True, check=True).stdout.decode()
    lines = [json.loads(line) for line in dump.splitlines()]
    changed = 0
    for o in lines:
        if o.get("kind") != "interaction":
            continue
        key = ("ident", "path", "event")[changed]
        o[key + "_hex"] = (o.pop(key) + "\xe9").encode("latin-1").hex().upper()
        changed += 1
        if changed == 3:
            break
    text = "".join(json.dumps(o) + "\n" for o in lines)
    subprocess.run([vekrec, "build", "--json", "-", "latin/a.rec"], cwd=work, input=text.encode(),
                   capture_output=True, check=True)


def main():
    vekrec, examples, schema_dirs = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    store, by_name = load_schemas(schema_dirs)
    met = set()
    failures = 0
    passed = 0
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        make_suite(work, examples)
        subprocess.run([vekrec, "apply", "-e", "-ChangeData F3 1 43", "-e", "-ChangeEvent B1 Tap",
                        "--out", "edited", "suite/session.rec"], cwd=work, capture_output=True)
        make_latin(vekrec, work)
        for name, argv, form, prefix, stdin_file in CASES:
            stdin = (work / "suite" / stdin_file).open("rb") if stdin_file else subprocess.DEVNULL
            run = subprocess.run([vekrec] + argv, cwd=work, stdin=stdin, capture_output=True)
            if stdin_file:
                stdin.close()
            errors = []
            try:
                text = run.stdout.decode("utf-8")
                if form == "lines":
                    if text and not text.endswith("\n"):
                        errors.append("the last line has no line end")
                    objects = [json.loads(line) for line in text.splitlines()]
                else:
                    objects = [json.loads(text)]
                if not objects:
                    errors.append("no JSON printed")
                for obj in objects:
                    key = schema_name(prefix, obj)
                    schema = by_name.get(key)
                    if schema is None:
                        errors.append("no schema %s.schema.json for %s" % (key, json.dumps(obj)))
                        continue
                    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
                    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
                    for e in validator.iter_errors(obj):
                        errors.append("%s: %s at %s in %s" % (key, e.message, list(e.absolute_path),
                                                              json.dumps(obj)))
                    met.add(key)
            except (UnicodeDecodeError, json.JSONDecodeError) as e:
                errors.append("not JSON: %s\n%s" % (e, run.stdout[:2000]))
            if errors:
                failures += 1
                print("FAIL %s: vekrec %s (status %d)\n  %s\n  stderr: %s" %
                      (name, " ".join(os.fsdecode(a) for a in argv), run.returncode, "\n  ".join(errors),
                       run.stderr.decode("utf-8", "replace")))
            else:
                passed += 1
                print("ok   %s" % name)
    unmet = sorted(set(by_name) - met - {"vocabulary"})
    for key in unmet:
        failures += 1
        print("FAIL no output met the schema %s.schema.json: add a case" % key)
    print("%d passed, %d failed" % (passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
