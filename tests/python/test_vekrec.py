"""The Python module vekrec on real record files, against `vekrec dump --json`."""

import ast
import math
import os
import struct
import subprocess

import pytest

import vekrec
from conftest import dump_json

WIDTHS = {"SHORT": "<h", "USHORT": "<H", "INT": "<i", "LONG": "<i", "UNSIGNED": "<I",
          "ULONG": "<I", "FLOAT": "<f", "DOUBLE": "<d"}


def text_bytes(line, key):
    if key + "_hex" in line:
        return bytes.fromhex(line[key + "_hex"])
    return line[key].encode("utf-8")


def dump_item_bytes(item):
    """The payload of a data item of the dump."""
    if "hex" in item:
        return bytes.fromhex(item["hex"])
    value = item["value"]
    if item["type"] == "CHAR":
        return value.encode("utf-8")
    if value == "-0":
        value = -0.0
    return struct.pack(WIDTHS[item["type"]], value)


def expect_item(item, want):
    assert item.num == want["num"]
    assert item.type == want["type"]
    assert item.bytes == dump_item_bytes(want)
    if "code" in want:
        assert item.code == want["code"]
    # The value is of the type the item's kind gives, and the dump's.
    if item.type == "CHAR":
        assert isinstance(item.value, str)
        assert item.value.encode("utf-8", "surrogateescape") == item.bytes
    elif item.type in ("FLOAT", "DOUBLE") and len(item.bytes) == struct.calcsize(WIDTHS[item.type]):
        # Infinities and NaNs too, which the dump gives by their bytes.
        assert isinstance(item.value, float)
        if math.isnan(item.value):
            assert "hex" in want
        else:
            assert struct.pack(WIDTHS[item.type], item.value) == item.bytes
    elif "hex" in want:
        assert item.value == item.bytes
    else:
        assert item.value == want["value"] and type(item.value) is int


def read_with_module(path):
    """The interactions of the record and the damage it raised, or None."""
    got = []
    damage = None
    with vekrec.open(path) as record:
        try:
            for interaction in record:
                got.append(interaction)
        except vekrec.DamagedRecord as e:
            damage = e
    return got, damage


def records(fixture_records, generated_records, tmp_path):
    """Every fixture and generated record, and damaged forms of each."""
    for name, path in list(fixture_records.items()) + [(os.path.basename(p), p)
                                                        for p in generated_records]:
        yield name, path
        data = open(path, "rb").read()
        if len(data) <= 12:
            continue
        flipped = bytearray(data)
        flipped[8 + (len(data) - 8) // 2] ^= 0x20
        for how, hurt in (("cut", data[:len(data) * 2 // 3]), ("flipped", bytes(flipped))):
            hurt_path = tmp_path / f"{name}-{how}.rec"
            hurt_path.write_bytes(hurt)
            yield f"{name}-{how}", str(hurt_path)


def test_reads_every_record_as_the_dump_does(vekrec_program, fixture_records, generated_records,
                                             tmp_path):
    for name, path in records(fixture_records, generated_records, tmp_path):
        lines, dump_damage = dump_json(vekrec_program, path)
        wanted = [line for line in lines if line["kind"] == "interaction"]
        got, damage = read_with_module(path)
        assert len(got) == len(wanted), name
        for interaction, want in zip(got, wanted):
            assert interaction.transaction == want["transaction"], name
            for key in ("ident", "path", "event"):
                text = getattr(interaction, key)
                assert isinstance(text, str)
                assert text.encode("utf-8", "surrogateescape") == text_bytes(want, key), name
            assert len(interaction.data) == len(want["data"]), name
            for item, want_item in zip(interaction.data, want["data"]):
                expect_item(item, want_item)
        if dump_damage is None:
            assert damage is None, name
        else:
            assert damage is not None, name
            assert (damage.block, damage.offset) == dump_damage, name
            assert damage.kind in ("truncated", "corrupt")
        header = lines[0]
        with vekrec.open(path) as record:
            if "vendor" in header:
                h = record.header
                assert (h.vendor, h.tool, h.version, h.date) == (
                    header["vendor"], header["tool"], header["version"], header["date"]), name
            elif header.get("absent"):
                assert record.header.absent
            else:  # another layout, or fields that are not UTF-8
                assert record.header.raw == bytes.fromhex(header["hex"])


def copy(path, target):
    with vekrec.open(path) as record:
        with vekrec.create(target, record.header) as writer:
            try:
                for transaction in record.transactions():
                    writer.add(transaction)
            except vekrec.DamagedRecord as e:
                return e.offset
    return None


def test_write_then_read_gives_the_same_bytes(fixture_records, generated_records, tmp_path):
    for name, path in records(fixture_records, generated_records, tmp_path):
        target = tmp_path / (name + "-copy.rec")
        stop = copy(path, str(target))
        data = open(path, "rb").read()
        assert target.read_bytes() == (data if stop is None else data[:stop]), name


def test_a_record_made_from_values_is_what_the_tools_read(vekrec_program, tmp_path):
    target = tmp_path / "made.rec"
    header = vekrec.Header(date="05/03/2021 14:07:09")
    with vekrec.create(target, header) as w:
        w.add([vekrec.Interaction("B1", "Main/Caf\u00e9/OK", "Activate",
                                  [vekrec.Item("INT", 5), vekrec.Item("CHAR", "yes")])])
        w.add(vekrec.Transaction([
            vekrec.Interaction("S1", "Main/\udce9t\udce9", "Changed",
                               [vekrec.Item("SHORT", -2), vekrec.Item("DOUBLE", 0.1),
                                vekrec.Item("FLOAT", 0.5), vekrec.Item("UCHAR", b"\x00\xff"),
                                vekrec.Item("???", b"\x0a", code=11),
                                vekrec.Item("INT", b"\x01\x02\x03")]),
            vekrec.Interaction("S2", "Main", "Closed")]))
    lines, damage = dump_json(vekrec_program, str(target))
    assert damage is None
    assert lines[0]["date"] == "05/03/2021 14:07:09"
    assert [line["kind"] for line in lines] == ["header", "interaction", "interaction", "interaction"]
    assert lines[1]["path"] == "Main/Caf\u00e9/OK"
    assert lines[1]["data"] == [{"num": 1, "type": "INT", "value": 5},
                                {"num": 2, "type": "CHAR", "value": "yes"}]
    assert lines[2]["transaction"] == 2
    assert lines[2]["path_hex"] == "4D61696E2FE974E9"  # the bytes that are not UTF-8, unchanged
    assert lines[2]["data"] == [
        {"num": 1, "type": "SHORT", "value": -2}, {"num": 2, "type": "DOUBLE", "value": 0.1},
        {"num": 3, "type": "FLOAT", "value": 0.5}, {"num": 4, "type": "UCHAR", "hex": "00FF"},
        {"num": 5, "type": "???", "code": 11, "hex": "0A"},
        {"num": 6, "type": "INT", "hex": "010203"}]
    with vekrec.open(target) as record:
        made = list(record)
    assert made[1].path == "Main/\udce9t\udce9"
    assert [i.value for i in made[1].data] == [-2, 0.1, 0.5, b"\x00\xff", b"\x0a", b"\x01\x02\x03"]


def test_an_exception_inside_create_leaves_no_file(tmp_path):
    target = tmp_path / "never.rec"
    with pytest.raises(RuntimeError):
        with vekrec.create(target) as w:
            w.add([vekrec.Interaction("I", "P", "E")])
            raise RuntimeError("stop")
    assert os.listdir(tmp_path) == []
    # And a writer dropped without its with block leaves nothing either.
    w = vekrec.create(target)
    w.add([vekrec.Interaction("I", "P", "E")])
    del w
    assert os.listdir(tmp_path) == []


def test_create_over_an_existing_file_raises_at_the_call(tmp_path):
    target = tmp_path / "kept.rec"
    target.write_bytes(b"mine")
    with pytest.raises(FileExistsError) as e:
        vekrec.create(target)
    assert e.value.filename == str(target)
    assert target.read_bytes() == b"mine"
    assert os.listdir(tmp_path) == ["kept.rec"]


@pytest.mark.parametrize("what, make, error", [
    ("a number out of range", lambda: vekrec.Item("SHORT", 40000), ValueError),
    ("no minus for unsigned", lambda: vekrec.Item("UNSIGNED", -1), ValueError),
    ("a FLOAT beyond its range", lambda: vekrec.Item("FLOAT", 1e300), ValueError),
    ("a type that is none", lambda: vekrec.Item("INTEGER", 1), ValueError),
    ("an unknown code without its code", lambda: vekrec.Item("???", b"x"), ValueError),
    ("a str for an INT", lambda: vekrec.Item("INT", "5"), TypeError),
    ("a bool for an INT", lambda: vekrec.Item("INT", True), TypeError),
    ("a str for UCHAR", lambda: vekrec.Item("UCHAR", "x"), TypeError),
    ("a vendor too long", lambda: vekrec.create("/nonexistent/x.rec",
                                                vekrec.Header(vendor="V" * 18)), ValueError),
    ("an item that is not one", lambda: vekrec.Interaction("I", "P", "E", [5]), TypeError),
])
def test_values_that_cannot_be_written_are_refused(what, make, error):
    with pytest.raises(error):
        make()


def test_open_says_why_a_record_cannot_be_read(tmp_path):
    (tmp_path / "text.rec").write_bytes(b"not a record")
    with pytest.raises(FileNotFoundError):
        vekrec.open(tmp_path / "missing.rec")
    with pytest.raises(ValueError):
        vekrec.open(tmp_path / "text.rec")


def test_documented_and_typed():
    for text in ("Record", "FileNotFoundError", "DamagedRecord"):
        assert text in vekrec.open.__doc__
    assert "FileExistsError" in vekrec.create.__doc__
    stub = os.path.join(os.path.dirname(vekrec.__file__), "vekrec.pyi")
    tree = ast.parse(open(stub).read())
    declared = {node.name for node in tree.body
                if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    public = {name for name in dir(vekrec) if not name.startswith("_")}
    assert public <= declared, public - declared
