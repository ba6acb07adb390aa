"""Record files of captured user interactions, read and written."""

import os
from types import TracebackType
from typing import Iterable, Iterator, Literal, Optional, Type, Union, overload

_Path = Union[str, bytes, os.PathLike]
_Value = Union[str, bytes, int, float]

class DamagedRecord(Exception):
    block: int
    offset: int
    kind: Literal["truncated", "corrupt"]
    what: str
    def __init__(self, message: str, block: int, offset: int, kind: str, what: str) -> None: ...

class Header:
    vendor: str
    tool: str
    version: str
    date: str
    @property
    def standard(self) -> bool: ...
    @property
    def absent(self) -> bool: ...
    @property
    def raw(self) -> bytes: ...
    def __init__(self, vendor: Optional[Union[str, bytes]] = None,
                 tool: Optional[Union[str, bytes]] = None, version: str = "2",
                 date: Optional[Union[str, bytes]] = None) -> None: ...

class Item:
    def __init__(self, type: str, value: _Value, code: Optional[int] = None) -> None: ...
    @property
    def num(self) -> int: ...
    @property
    def type(self) -> str: ...
    @property
    def code(self) -> int: ...
    @property
    def value(self) -> _Value: ...
    @property
    def bytes(self) -> bytes: ...

class Interaction:
    ident: str
    path: str
    event: str
    data: list[Item]
    @property
    def transaction(self) -> int: ...
    def __init__(self, ident: Union[str, bytes], path: Union[str, bytes],
                 event: Union[str, bytes], data: Iterable[Item] = ...) -> None: ...

class Transaction:
    interactions: list[Interaction]
    @property
    def number(self) -> int: ...
    @property
    def form(self) -> Literal["plain", "listed", "block"]: ...
    def __init__(self, interactions: Iterable[Interaction] = ...) -> None: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Interaction]: ...

class Record:
    @property
    def header(self) -> Header: ...
    def __iter__(self) -> Iterator[Interaction]: ...
    def transactions(self) -> Iterator[Transaction]: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Record": ...
    def __exit__(self, t: Optional[Type[BaseException]], v: Optional[BaseException],
                 tb: Optional[TracebackType]) -> bool: ...

class Writer:
    def add(self, transaction: Union[Transaction, Iterable[Interaction]]) -> None: ...
    def commit(self) -> None: ...
    def abandon(self) -> None: ...
    def __enter__(self) -> "Writer": ...
    def __exit__(self, t: Optional[Type[BaseException]], v: Optional[BaseException],
                 tb: Optional[TracebackType]) -> bool: ...

def open(path: _Path) -> Record: ...
def create(path: _Path, header: Optional[Header] = None) -> Writer: ...

# The commands' work: results with the fields of the commands' JSON (None
# where the JSON leaves a key out).
_Paths = Union[_Path, Iterable[_Path]]

class StaleInteraction:
    transaction: int
    ident: str
    path: str
    nearest: Optional[str]

class SalvageHint:
    transactions: int
    interactions: int

class CheckResult:
    record: str
    status: Literal["ok", "damaged", "defects", "not-a-record", "failed"]
    transactions: Optional[int]
    interactions: Optional[int]
    block: Optional[int]
    offset: Optional[int]
    damage: Optional[str]
    salvage: Optional[SalvageHint]
    defect: Optional[str]
    stale: list[StaleInteraction]
    messages: list[str]

class Match:
    record: str
    transaction: int
    ident: str
    path: str
    event: str

class GrepResult:
    record: str
    status: Literal["ok", "defects", "failed"]
    read: bool
    matches: list[Match]
    messages: list[str]
    def __len__(self) -> int: ...

class DiffHeaderField:
    field: Literal["vendor", "tool", "version", "date"]
    a: str
    b: str

class DiffField:
    field: Literal["path", "event", "data", "transaction"]
    num: Optional[int]
    a: Union[str, Item, None]
    b: Union[str, Item, None]

class DiffChange:
    kind: Literal["removed", "added", "changed"]
    transaction: Optional[int]
    ident: str
    path: Optional[str]
    event: Optional[str]
    data: Optional[list[Item]]
    transaction_a: Optional[int]
    transaction_b: Optional[int]
    fields: Optional[list[DiffField]]

class DiffMessage:
    side: Literal["a", "b"]
    record: str
    message: str

class DiffResult:
    record_a: str
    record_b: str
    by: Literal["ident", "path"]
    header: list[DiffHeaderField]
    changes: list[DiffChange]
    summary: dict[str, int]
    messages: list[DiffMessage]
    exit_status: int

class SalvageNote:
    kind: Literal["lost", "repair"]
    offset: Optional[int]
    length_bytes: Optional[int]
    damage: Optional[str]
    message: str

class SalvageResult:
    record: str
    out: str
    status: Literal["clean", "repaired", "refused", "failed"]
    exit_status: int
    blocks: int
    transactions: int
    interactions: int
    lost_ranges: int
    lost_bytes: int
    unverified: Optional[int]
    message: Optional[str]
    notes: list[SalvageNote]
    messages: list[str]

class StatsResult:
    records: int
    damaged: int
    defects: int
    transactions: int
    interactions: int
    data_items: int
    data_by_type: list[dict]
    size_bytes: int
    largest_record: Optional[dict]
    largest_transaction: Optional[dict]
    largest_interaction: Optional[dict]
    depth: Optional[int]
    events: list[dict]
    paths: list[dict]
    exit_status: int
    messages: list[tuple[str, str]]

class ApplyChange:
    transaction: int
    ident: str
    field: Literal["path", "event", "data", "deleted", "inserted"]
    old: Optional[str]
    new: Optional[str]
    num: Optional[int]
    type: Optional[str]
    path: Optional[str]
    anchor: Optional[str]
    where: Optional[Literal["before", "after"]]

class AppliedRecord:
    record: str
    target: Optional[str]
    status: Literal["changed", "unchanged", "failed"]
    defects: bool
    changes: list[ApplyChange]
    messages: list[str]

class ApplyResult:
    records: list[AppliedRecord]
    edit_changes: list[int]
    exit_status: int

class ApplyBackups:
    made: int
    replaced: int
    kept: int
    none: int

class ApplySummary:
    records: int
    changed: int
    unchanged: int
    failed: int
    backups: ApplyBackups

class InPlaceResult(ApplyResult):
    summary: ApplySummary
    @property
    def backups(self) -> ApplyBackups: ...

_BackupControl = Literal["none", "off", "simple", "never", "numbered", "t", "existing", "nil"]

@overload
def apply(paths: _Paths, edits: list[str], *, in_place: Literal[True],
          dry_run: Literal[False] = False, backup: Union[_BackupControl, bool, None] = None,
          suffix: Optional[str] = None, break_links: bool = False) -> InPlaceResult: ...
@overload
def apply(paths: _Paths, edits: list[str], out: None, in_place: Literal[True],
          dry_run: Literal[False] = False, backup: Union[_BackupControl, bool, None] = None, *,
          suffix: Optional[str] = None, break_links: bool = False) -> InPlaceResult: ...
@overload
def apply(paths: _Paths, edits: list[str], out: Optional[_Path] = None,
          in_place: Literal[False] = False, dry_run: bool = False, backup: None = None, *,
          suffix: None = None, break_links: Literal[False] = False) -> ApplyResult: ...
def check(paths: _Paths, known_paths: Optional[_Path] = None) -> list[CheckResult]: ...
def grep(paths: _Paths, *, stale: Optional[_Path] = None, invert: bool = False,
         ignore_case: bool = False, path: str = ..., path_prefix: str = ...,
         path_contains: str = ..., path_glob: str = ..., path_regex: str = ...,
         event: str = ..., ident: str = ..., data: str = ...,
         data_contains: str = ...) -> list[GrepResult]: ...
def diff(a: _Path, b: _Path, *, by: Literal["ident", "path"] = "ident",
         date: bool = False) -> DiffResult: ...
def salvage(src: _Path, dst: _Path, *, keep_unverified: bool = False) -> SalvageResult: ...
def stats(paths: _Paths, *, depth: int = 0, top: int = 20) -> StatsResult: ...

class PathCount:
    @property
    def path(self) -> str: ...
    @property
    def event(self) -> str: ...
    @property
    def interactions(self) -> int: ...
    @property
    def records(self) -> int: ...

class PathsResult:
    @property
    def paths(self) -> list[PathCount]: ...
    @property
    def records(self) -> int: ...
    @property
    def interactions(self) -> int: ...
    @property
    def failed(self) -> bool: ...
    @property
    def damaged(self) -> bool: ...
    @property
    def messages(self) -> list[str]: ...

def paths(paths: _Paths, events: bool = False) -> PathsResult: ...
