// The work of the vekrec commands in the module: check, grep, diff, salvage,
// stats and apply over api/vek/, their results as objects with the fields of the
// commands' JSON (a field the JSON leaves out for a result is None here).
#include "python/Operations.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "api/vek/Apply.h"
#include "api/vek/Check.h"
#include "api/vek/Diff.h"
#include "api/vek/Grep.h"
#include "api/vek/Salvage.h"
#include "api/vek/Stats.h"
#include "api/Selector.h"
#include "python/PathOperations.h"
#include "python/Texts.h"
#include "vek/Record.h"

namespace py = pybind11;

namespace vek::python {
namespace {

std::string PathText(const py::handle& path) {
  py::object fs = py::module_::import("os").attr("fsencode")(path);
  return fs.cast<std::string>();
}

// A path, or an iterable of paths.
std::vector<std::string> PathList(const py::object& paths) {
  // A single path has to be recognised before anything is iterated, because str and bytes are
  // iterable themselves: "a.rec" would otherwise be taken as the five paths "a", ".", "r", "e" and
  // "c". An os.PathLike is known by its __fspath__ method.
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
      py::hasattr(paths, "__fspath__"))
    return {PathText(paths)};
  std::vector<std::string> list;
  // A value that cannot be iterated raises TypeError here, as does an element that is no path. The
  // order is kept and repeated paths are not removed; an empty iterable gives an empty list.
  for (const py::handle p : paths) list.push_back(PathText(p));
  return list;
}

// Builds a new Python list at each call, so a caller may change what a messages property gave
// without touching the result object.
py::list Texts(const std::vector<std::string>& texts) {
  py::list list;
  for (const std::string& t : texts) list.append(Text(t));
  return list;
}

// Makes diff's own item type into the Item that Python already knows, so a compared item offers
// the same type, value and bytes as one read from a record.
Item ItemOf(const DiffDataItem& d) {
  Item item{d.code, d.bytes};
  // The braces above give only the code and the payload. The number is set separately, or the item
  // would lose its place in the interaction.
  item.num = d.num;
  return item;
}

// Gives None for a field that the JSON leaves out. The value is an ordinary argument and is built
// before the choice is made, so it must be possible to build it in either case; getters for which
// that would be wasted work test first and return early.
py::object Present(bool present, py::object value) { return present ? value : py::none(); }

// What salvage would keep of a damaged record, as check --json gives it.
struct SalvageHint {
  // Has no counterpart in a result of Check: it is put together from two counts of a CheckedRecord
  // when the salvage property is read.
  std::int64_t transactions = 0, interactions = 0;
};

// One result of grep: a record and the interactions selected in it.
struct GrepLine {
  // Holds copies of the record's name and of the match, so a Match stays valid after the
  // GrepResult it came from is gone.
  std::string record;
  GrepMatch match;
};

// Binds the result types first and the function that returns them last, a pattern the other Bind
// functions follow. A std::vector member bound read-only, such as stale, becomes a new Python list
// at each access.
void BindCheck(py::module_& m) {
  using Status = CheckedRecord::Status;
  py::class_<StaleInteraction>(m, "StaleInteraction",
                               "An interaction whose path the known paths do not hold.")
      .def_readonly("transaction", &StaleInteraction::transaction)
      .def_property_readonly("ident", [](const StaleInteraction& s) { return Text(s.ident); })
      .def_property_readonly("path", [](const StaleInteraction& s) { return Text(s.path); })
      .def_property_readonly("nearest", [](const StaleInteraction& s) -> py::object {
        // No near path is told by an empty text, which Python sees as None, so a caller can simply
        // write "if s.nearest".
        return Present(!s.nearest.empty(), Text(s.nearest));
      }, "The closest known path, or None when none is close.");
  py::class_<SalvageHint>(m, "SalvageHint", "What salvage would keep of a damaged record.")
      .def_readonly("transactions", &SalvageHint::transactions)
      .def_readonly("interactions", &SalvageHint::interactions)
      .def("__repr__", [](const SalvageHint& h) {
        return "SalvageHint(transactions=" + std::to_string(h.transactions) +
               ", interactions=" + std::to_string(h.interactions) + ")";
      });
  py::class_<CheckedRecord>(
      m, "CheckResult",
      "What check says of one record: the fields of its line of `vekrec check --json`\n"
      "(None where the line has no such key), its stale interactions and its messages.")
      .def_property_readonly("record", [](const CheckedRecord& r) { return Text(r.record); })
      .def_property_readonly("status", [](const CheckedRecord& r) {
        return std::string(StatusName(r.status));
      }, "\"ok\", \"damaged\", \"defects\", \"not-a-record\", or \"failed\" (cannot be read).")
      .def_property_readonly("transactions", [](const CheckedRecord& r) -> py::object {
        // A file that could not be read, or is no record, has no counts. None keeps that apart
        // from 0, which is the count of a record that was read and holds nothing. Damaged records
        // and those with defects do give their counts.
        return Present(r.status != Status::kNotRecord && r.status != Status::kFailed,
                       py::int_(r.transactions));
      })
      .def_property_readonly("interactions", [](const CheckedRecord& r) -> py::object {
        return Present(r.status != Status::kNotRecord && r.status != Status::kFailed,
                       py::int_(r.interactions));
      })
      .def_property_readonly("block", [](const CheckedRecord& r) -> py::object {
        // block, offset, damage and salvage hang on the same status, so they are either all given
        // or all None, and testing one of them is enough.
        return Present(r.status == Status::kDamaged, py::int_(r.block));
      })
      .def_property_readonly("offset", [](const CheckedRecord& r) -> py::object {
        return Present(r.status == Status::kDamaged, py::int_(r.offset));
      })
      .def_property_readonly("damage", [](const CheckedRecord& r) -> py::object {
        return Present(r.status == Status::kDamaged, Text(r.damage));
      })
      .def_property_readonly("salvage", [](const CheckedRecord& r) -> py::object {
        // Groups two counts of the checked record into one object. It is also built for a record
        // without damage and then discarded, which costs little for two numbers.
        return Present(r.status == Status::kDamaged,
                       py::cast(SalvageHint{r.salvage_transactions, r.salvage_interactions}));
      })
      .def_property_readonly("defect", [](const CheckedRecord& r) -> py::object {
        // A record has one status, so damage and defect are never both given. The texts in
        // messages do not depend on the status.
        return Present(r.status == Status::kDefects, Text(r.defect));
      })
      .def_readonly("stale", &CheckedRecord::stale)
      .def_property_readonly("messages", [](const CheckedRecord& r) { return Texts(r.messages); },
                             "What the reading said (damage, defects, warnings), one a message.")
      .def("__repr__", [](const CheckedRecord& r) {
        return "CheckResult(" + std::string(py::repr(Text(r.record))) + ", " +
               std::string(StatusName(r.status)) + ")";
      });

  m.def(
      "check",
      [](const py::object& paths, const py::object& known_paths) {
        // Without known_paths the option keeps its default. The name is turned into bytes here, so
        // a value that is no path raises TypeError before a record is read.
        CheckOptions options;
        if (!known_paths.is_none()) options.known_paths = PathText(known_paths);
        std::string error;
        // PathList runs first and may raise; Check then gets plain C++ strings and is called with
        // the interpreter's lock held.
        std::vector<CheckedRecord> records = Check(PathList(paths), options, &error);
        // error speaks for the call as a whole, and the records are then not returned. Trouble
        // with a single record is no exception but the status of its own CheckResult.
        if (!error.empty()) throw py::value_error(error);
        return records;
      },
      py::arg("paths"), py::arg("known_paths") = py::none(),
      "check(paths, known_paths=None) -> list[CheckResult]\n\n"
      "Reads every record that paths name (a path or a list of them: record files, and\n"
      "folders searched for records as vekrec does) to its end, and returns one\n"
      "CheckResult a record, in order, with the fields of `vekrec check --json`. With\n"
      "known_paths (a known-paths file), each result lists its stale interactions.\n"
      "A path that cannot be read is a result of status \"failed\"; raises ValueError\n"
      "when known_paths cannot be read.");
}

// Match is a type of this module's own: it joins the record's name to a match, so that one object
// says where it was found, as a line of the JSON does.
void BindGrep(py::module_& m) {
  using Status = GreppedRecord::Status;
  py::class_<GrepLine>(m, "Match",
                       "An interaction selected, as a \"match\" line of `vekrec grep --json`.")
      .def_property_readonly("record", [](const GrepLine& l) { return Text(l.record); })
      .def_property_readonly("transaction", [](const GrepLine& l) { return l.match.transaction; })
      .def_property_readonly("ident", [](const GrepLine& l) { return Text(l.match.ident); })
      .def_property_readonly("path", [](const GrepLine& l) { return Text(l.match.path); })
      .def_property_readonly("event", [](const GrepLine& l) { return Text(l.match.event); })
      .def("__repr__", [](const GrepLine& l) {
        return "Match(" + std::string(py::repr(Text(l.record))) + ", " +
               std::to_string(l.match.transaction) + ", " +
               std::string(py::repr(Text(l.match.ident))) + ")";
      });
  py::class_<GreppedRecord>(m, "GrepResult",
                            "What grep found in one record: its matches, and what it said.")
      .def_property_readonly("record", [](const GreppedRecord& r) { return Text(r.record); })
      .def_property_readonly("status", [](const GreppedRecord& r) {
        // A status that is neither kOk nor kDefects is given as "failed", so a value added to the
        // enumeration would show as that until it is named here.
        return r.status == Status::kOk ? "ok" : r.status == Status::kDefects ? "defects" : "failed";
      }, "\"ok\"; \"defects\" (damage or defects: what was read is searched); \"failed\".")
      .def_readonly("read", &GreppedRecord::read, "True when it was read as a record.")
      .def_property_readonly("matches", [](const GreppedRecord& r) {
        // Put together anew at each access, with a copy of the record's name in every match. For a
        // long result it pays to read the property once and keep the list; len() of the result
        // counts the matches without building it.
        std::vector<GrepLine> lines;
        for (const GrepMatch& g : r.matches) lines.push_back({r.record, g});
        return lines;
      })
      .def_property_readonly("messages", [](const GreppedRecord& r) { return Texts(r.messages); })
      .def("__len__", [](const GreppedRecord& r) { return r.matches.size(); })
      .def("__repr__", [](const GreppedRecord& r) {
        return "GrepResult(" + std::string(py::repr(Text(r.record))) + ", " +
               std::to_string(r.matches.size()) + " matches)";
      });

  m.def(
      "grep",
      [](const py::object& paths, const py::object& stale, bool invert, bool ignore_case,
         const py::kwargs& selector) {
        // The selector words, from the keywords: path_prefix="P" is --path-prefix P.
        std::vector<std::string> words;
        // The keywords come in the order of the call and are passed on in that order. stale,
        // invert and ignore_case are parameters of their own, so they do not turn up among these.
        for (const auto& [key, value] : selector) {
          // path_prefix first becomes "--path_prefix", and the loop below turns that into
          // "--path-prefix", since a Python keyword cannot contain a hyphen.
          std::string word = "--" + py::str(key).cast<std::string>();
          for (char& c : word)
            if (c == '_') c = '-';
          // Tested here so that a misspelt keyword raises TypeError in Python's usual wording,
          // before any record is read. IsSelectorWord decides, so which keywords are accepted
          // depends on the selector itself and is not listed a second time here.
          if (!suite::Selector::IsSelectorWord(word))
            throw py::type_error("grep() got an unexpected keyword argument '" +
                                 py::str(key).cast<std::string>() + "'");
          words.push_back(word);
          // The value goes in as a word of its own directly after its name, so text with blanks or
          // quotes needs no escaping. The keyword is handed over as the name for an error message;
          // its temporary string lives until the end of the statement, long enough for the call.
          words.push_back(BytesOf(value, py::str(key).cast<std::string>().c_str()));
        }
        // Case is the one selector setting given as a flag: it has no value and so adds a single
        // word, not a pair.
        if (ignore_case) words.push_back("-i");
        GrepOptions options;
        options.invert = invert;
        // The Python parameter stale is the option known_paths: naming the file is what asks for
        // the stale interactions.
        if (!stale.is_none()) options.known_paths = PathText(stale);
        std::string error;
        std::vector<GreppedRecord> records = Grep(PathList(paths), words, options, &error);
        // A fault in the selector or the options concerns all the records, so it raises. A record
        // that cannot be read is told by the status of its own GrepResult.
        if (!error.empty()) throw py::value_error(error);
        return records;
      },
      py::arg("paths"), py::kw_only(), py::arg("stale") = py::none(), py::arg("invert") = false,
      py::arg("ignore_case") = false,
      "grep(paths, *, stale=None, invert=False, ignore_case=False, **selector)\n"
      "    -> list[GrepResult]\n\n"
      "The interactions a selector selects in every record that paths name, one\n"
      "GrepResult a record, each with its matches (the \"match\" lines of `vekrec grep\n"
      "--json`). The selector's words are keywords: path, path_prefix, path_contains,\n"
      "path_glob, path_regex, event, ident, data (\"N=TEXT\"), data_contains; every one\n"
      "given must select an interaction, and they select exactly what an edit with\n"
      "the same selector touches. stale: a known-paths file, only the interactions\n"
      "whose path it does not hold. Raises ValueError for a malformed selector.");
}

// The types go from the inside out: fields, then changes made of fields, then the result holding
// the changes. The fields with a and b switch their Python type by what is compared: str for
// texts, Item for data.
void BindDiff(py::module_& m) {
  py::class_<DiffHeaderField>(m, "DiffHeaderField", "A header field that differs.")
      .def_readonly("field", &DiffHeaderField::field)
      .def_property_readonly("a", [](const DiffHeaderField& h) { return Text(h.a); })
      .def_property_readonly("b", [](const DiffHeaderField& h) { return Text(h.b); });
  py::class_<DiffField>(m, "DiffField",
                        "A field of two aligned interactions that differs: path, event, data\n"
                        "(a and b Items, or None on the side without one) or transaction\n"
                        "(\"begins\" or \"continues\").")
      .def_readonly("field", &DiffField::field)
      .def_property_readonly("num", [](const DiffField& f) -> py::object {
        // Only a data field belongs to a numbered item. For path, event and transaction there is
        // no such number, and None says so.
        return Present(f.field == "data", py::int_(f.num));
      })
      .def_property_readonly("a", [](const DiffField& f) -> py::object {
        // For data the item is given, or None on the side that has none, which tells an added or
        // removed item from a changed one. Every other field is a text on both sides, so None does
        // not occur there.
        if (f.field == "data") return Present(f.a_present, py::cast(ItemOf(f.item_a)));
        return Text(f.a);
      })
      .def_property_readonly("b", [](const DiffField& f) -> py::object {
        if (f.field == "data") return Present(f.b_present, py::cast(ItemOf(f.item_b)));
        return Text(f.b);
      });
  py::class_<DiffChange>(m, "DiffChange",
                         "An interaction only in A (\"removed\"), only in B (\"added\"), or in\n"
                         "both with fields that differ (\"changed\").")
      .def_property_readonly("kind", [](const DiffChange& c) { return KindName(c.kind); })
      .def_property_readonly("transaction", [](const DiffChange& c) -> py::object {
        // A removed or added interaction is in one record and has one transaction number, together
        // with path, event and data. A changed one has transaction_a, transaction_b and fields in
        // their place. Only kind and ident are given for both.
        return Present(c.kind != DiffChange::Kind::kChanged, py::int_(c.transaction));
      })
      .def_property_readonly("ident", [](const DiffChange& c) { return Text(c.ident); })
      .def_property_readonly("path", [](const DiffChange& c) -> py::object {
        return Present(c.kind != DiffChange::Kind::kChanged, Text(c.path));
      })
      .def_property_readonly("event", [](const DiffChange& c) -> py::object {
        return Present(c.kind != DiffChange::Kind::kChanged, Text(c.event));
      })
      .def_property_readonly("data", [](const DiffChange& c) -> py::object {
        // Returns before the list is built instead of using Present, which would convert all the
        // items just to drop them. An added interaction without data gives an empty list, so None
        // always means "changed".
        if (c.kind == DiffChange::Kind::kChanged) return py::none();
        py::list items;
        for (const DiffDataItem& d : c.data) items.append(py::cast(ItemOf(d)));
        return items;
      })
      .def_property_readonly("transaction_a", [](const DiffChange& c) -> py::object {
        return Present(c.kind == DiffChange::Kind::kChanged, py::int_(c.transaction_a));
      })
      .def_property_readonly("transaction_b", [](const DiffChange& c) -> py::object {
        return Present(c.kind == DiffChange::Kind::kChanged, py::int_(c.transaction_b));
      })
      .def_property_readonly("fields", [](const DiffChange& c) -> py::object {
        // The differing fields are the only ones listed; a path that is the same on both sides is
        // not to be found in a changed interaction at all.
        return Present(c.kind == DiffChange::Kind::kChanged, py::cast(c.fields));
      });
  py::class_<DiffMessage>(m, "DiffMessage", "What was said of one side (damage).")
      .def_property_readonly("side", [](const DiffMessage& d) { return std::string(1, d.side); })
      .def_property_readonly("record", [](const DiffMessage& d) { return Text(d.record); })
      .def_property_readonly("message", [](const DiffMessage& d) { return Text(d.message); });
  py::class_<DiffResult>(m, "DiffResult",
                         "The difference of two records, with the members of `vekrec diff\n"
                         "--json`: record_a, record_b, by, header, changes, summary, messages,\n"
                         "exit_status.")
      .def_property_readonly("record_a", [](const DiffResult& d) { return Text(d.record_a); })
      .def_property_readonly("record_b", [](const DiffResult& d) { return Text(d.record_b); })
      .def_readonly("by", &DiffResult::by)
      .def_readonly("header", &DiffResult::header)
      .def_readonly("changes", &DiffResult::changes)
      .def_property_readonly("summary", [](const DiffResult& d) {
        // A new dict for each access, with the five counts under the names the JSON uses. Changing
        // it leaves the result alone.
        py::dict s;
        s["same"] = d.same;
        s["changed"] = d.changed;
        s["removed"] = d.removed;
        s["added"] = d.added;
        s["header_fields"] = d.header_fields;
        return s;
      }, "The counts: same, changed, removed, added, header_fields.")
      .def_readonly("messages", &DiffResult::messages)
      .def_readonly("exit_status", &DiffResult::exit_status,
                    "0 the same; 4 they differ; 3 a record is damaged (the readable part is\n"
                    "compared).");

  m.def(
      "diff",
      [](const py::object& a, const py::object& b, const std::string& by, bool date) {
        // The options hold only a yes or no for the path, so the word has to be checked here:
        // by="paths" would otherwise pass silently as alignment by ident.
        if (by != "ident" && by != "path") throw py::value_error("by is \"ident\" or \"path\"");
        DiffOptions options;
        options.by_path = by == "path";
        options.compare_date = date;
        DiffResult d = Diff(PathText(a), PathText(b), options);
        // error is set when there is nothing to return. Damage is not that case: a result with
        // exit_status 3 and its messages is returned, so a caller who must know whether all was
        // compared has to look at exit_status.
        if (!d.error.empty()) {
          const std::string message = d.error_record + ": " + d.error;
          // Status 2 means the arguments did not name one record, which is a ValueError. Any other
          // error is about reading a record and becomes the OSError below.
          if (d.exit_status == 2) throw py::value_error(message);
          // pybind11 has no ready C++ exception for OSError, so it is set by hand and then thrown.
          // Made from a message alone, its errno and filename are None; the record is named in the
          // message.
          PyErr_SetString(PyExc_OSError, message.c_str());
          throw py::error_already_set();
        }
        return d;
      },
      py::arg("a"), py::arg("b"), py::kw_only(), py::arg("by") = "ident", py::arg("date") = false,
      "diff(a, b, *, by=\"ident\", date=False) -> DiffResult\n\n"
      "The difference of two records (files, or folders of one record each) as\n"
      "`vekrec diff --json` gives it: aligned by ident, or by path and event with\n"
      "by=\"path\"; the headers' dates compared with date=True. Raises OSError when a\n"
      "record cannot be read or is not a record, ValueError when a folder holds no\n"
      "record or more than one.");
}

// One note type serves losses and repairs, told apart by kind; the numbers belong to losses alone.
void BindSalvage(py::module_& m) {
  py::class_<SalvageNote>(m, "SalvageNote",
                          "A loss (\"lost\": offset, length_bytes, damage) or a repair\n"
                          "(\"repair\"), as the lines of `vekrec salvage --json`.")
      .def_readonly("kind", &SalvageNote::kind)
      .def_property_readonly("offset", [](const SalvageNote& n) -> py::object {
        // Hangs on the kind and not on the number, since 0 is a possible offset and must not turn
        // into None.
        return Present(n.kind == "lost", py::int_(n.offset));
      })
      .def_property_readonly("length_bytes", [](const SalvageNote& n) -> py::object {
        return Present(n.kind == "lost", py::int_(n.length_bytes));
      })
      .def_property_readonly("damage", [](const SalvageNote& n) -> py::object {
        return Present(n.kind == "lost", Text(n.damage));
      })
      .def_property_readonly("message", [](const SalvageNote& n) { return Text(n.message); });
  py::class_<SalvageReport>(m, "SalvageResult",
                            "What salvage did, with the fields of the \"result\" line of\n"
                            "`vekrec salvage --json`, and its losses and repairs (notes).")
      .def_property_readonly("record", [](const SalvageReport& r) { return Text(r.record); })
      .def_property_readonly("out", [](const SalvageReport& r) { return Text(r.out); })
      .def_readonly("status", &SalvageReport::status,
                    "\"clean\", \"repaired\", \"refused\" (out exists) or \"failed\".")
      .def_readonly("exit_status", &SalvageReport::exit_status)
      .def_readonly("blocks", &SalvageReport::blocks)
      .def_readonly("transactions", &SalvageReport::transactions)
      .def_readonly("interactions", &SalvageReport::interactions)
      .def_readonly("lost_ranges", &SalvageReport::lost_ranges)
      .def_readonly("lost_bytes", &SalvageReport::lost_bytes)
      .def_property_readonly("unverified", [](const SalvageReport& r) -> py::object {
        // Here the number itself decides: 0 is given as None, so the property is either None or a
        // positive count, and testing its truth is enough.
        return Present(r.unverified != 0, py::int_(r.unverified));
      })
      .def_property_readonly("message", [](const SalvageReport& r) -> py::object {
        // An empty message is given as None. This is the result's own message; what was said along
        // the way is in notes and messages.
        return Present(!r.message.empty(), Text(r.message));
      })
      .def_readonly("notes", &SalvageReport::notes)
      .def_property_readonly("messages", [](const SalvageReport& r) { return Texts(r.messages); });

  m.def(
      "salvage",
      [](const py::object& src, const py::object& dst, bool keep_unverified) {
        // Refusal and failure are not turned into exceptions here: the report comes back with
        // status "refused" or "failed". A caller has to look at status or exit_status before
        // relying on dst.
        SalvageOptions options;
        options.keep_unverified = keep_unverified;
        return Salvage(PathText(src), PathText(dst), options);
      },
      py::arg("src"), py::arg("dst"), py::kw_only(), py::arg("keep_unverified") = false,
      "salvage(src, dst, *, keep_unverified=False) -> SalvageResult\n\n"
      "Writes dst, a new valid record of all that can still be read of src (after a\n"
      "damaged block the reading goes on at the next block that holds), never over an\n"
      "existing file (status \"refused\"). Returns what `vekrec salvage --json` says.");
}

void BindStats(py::module_& m) {
  // The three largest_ properties share this function and name the shape they want. "record" gives
  // record and size_bytes; "interaction" adds ident to these; "transaction" gives record,
  // transaction and interactions. The getters capture it by value, because they are called long
  // after BindStats has returned, when a reference would dangle.
  auto largest = [](const std::optional<StatsLargest>& l, const char* what) -> py::object {
    // Without a largest one, as when nothing was counted, the property is None and not a dict of
    // zeros.
    if (!l) return py::none();
    py::dict d;
    d["record"] = Text(l->record);
    // The comparison goes through string_view because what is a char pointer: == between two
    // pointers would compare addresses and not letters.
    if (std::string_view(what) == "transaction") {
      d["transaction"] = l->transaction;
      d["interactions"] = l->interactions;
    } else {
      if (std::string_view(what) == "interaction") d["ident"] = Text(l->ident);
      d["size_bytes"] = l->size_bytes;
    }
    return d;
  };
  // Makes one dict per entry and keeps the order in which Stats ranked them. The name becomes the
  // key of the text, so an entry of events reads {"event": ..., "interactions": 12} and one of
  // paths has "path" in its place.
  auto ranked = [](const std::vector<StatsRank>& list, const char* name) {
    py::list out;
    for (const StatsRank& e : list) {
      py::dict d;
      d[name] = Text(e.text);
      d["interactions"] = e.interactions;
      out.append(d);
    }
    return out;
  };
  py::class_<StatsResult>(m, "StatsResult",
                          "What records hold, counted, with the members of `vekrec stats\n"
                          "--json` (largest_*, data_by_type, events and paths as dicts).")
      .def_readonly("records", &StatsResult::records)
      .def_readonly("damaged", &StatsResult::damaged)
      .def_readonly("defects", &StatsResult::defects)
      .def_readonly("transactions", &StatsResult::transactions)
      .def_readonly("interactions", &StatsResult::interactions)
      .def_readonly("data_items", &StatsResult::data_items)
      .def_property_readonly("data_by_type", [](const StatsResult& r) {
        // Plain dicts with the keys of the JSON, so the list can be passed to json.dumps as it is.
        py::list out;
        for (const StatsType& t : r.data_by_type) {
          py::dict d;
          d["type"] = t.type;
          d["code"] = t.code;
          d["data_items"] = t.data_items;
          out.append(d);
        }
        return out;
      })
      .def_readonly("size_bytes", &StatsResult::size_bytes)
      .def_property_readonly("largest_record", [largest](const StatsResult& r) {
        return largest(r.largest_record, "record");
      })
      .def_property_readonly("largest_transaction", [largest](const StatsResult& r) {
        return largest(r.largest_transaction, "transaction");
      })
      .def_property_readonly("largest_interaction", [largest](const StatsResult& r) {
        return largest(r.largest_interaction, "interaction");
      })
      .def_property_readonly("depth", [](const StatsResult& r) -> py::object {
        // Depth 0 means that paths were not cut to their first components. It is given as None, as
        // the JSON leaves the key out.
        return Present(r.depth != 0, py::int_(r.depth));
      })
      .def_property_readonly("events", [ranked](const StatsResult& r) {
        return ranked(r.events, "event");
      })
      .def_property_readonly("paths", [ranked](const StatsResult& r) {
        return ranked(r.paths, "path");
      })
      .def_readonly("exit_status", &StatsResult::exit_status)
      .def_property_readonly("messages", [](const StatsResult& r) {
        // Each message is paired with the record it concerns, because one result covers all the
        // records and a message alone would not say where it came from.
        py::list out;
        for (const StatsMessage& msg : r.messages)
          out.append(py::make_tuple(Text(msg.record), Text(msg.message)));
        return out;
      }, "What was said, as (record, message) pairs.");

  m.def(
      "stats",
      [](const py::object& paths, std::size_t depth, std::size_t top) {
        // A negative depth or top does not get this far: pybind11 refuses it for std::size_t with
        // a TypeError. Records with damage or defects raise nothing here either; they show in the
        // counts, in messages and in exit_status.
        StatsOptions options;
        options.depth = depth;
        options.top = top;
        return Stats(PathList(paths), options);
      },
      py::arg("paths"), py::kw_only(), py::arg("depth") = 0, py::arg("top") = 20,
      "stats(paths, *, depth=0, top=20) -> StatsResult\n\n"
      "What the records that paths name hold, counted as `vekrec stats --json` counts\n"
      "it: with depth, paths counted by their first components; the top most\n"
      "frequent events and paths.");
}

// Binds the types of both ways of applying, out or dry run and in place, and one function that
// chooses between them. The order matters for the results: InPlaceResult names ApplyResult as its
// base, and the base has to be registered first or the import fails.
void BindApply(py::module_& m) {
  // A change keeps its texts in old_text and new_text, and field says what they mean. For path,
  // event and data they are the old and new value; for "deleted" old_text is the path; for
  // "inserted" new_text is the path and old_text the anchor. The getters undo this sharing, so
  // Python sees each text under one fitting name.
  py::class_<ApplyChange>(m, "ApplyChange",
                          "A change, as a \"change\" line of `vekrec apply --json`: field\n"
                          "\"path\" or \"event\" (old, new texts), \"data\" (num, old and new\n"
                          "values as shown, of type), \"deleted\" (path), \"inserted\" (where,\n"
                          "anchor, path).")
      .def_readonly("transaction", &ApplyChange::transaction)
      .def_property_readonly("ident", [](const ApplyChange& c) { return Text(c.ident); })
      .def_readonly("field", &ApplyChange::field)
      .def_property_readonly("old", [](const ApplyChange& c) -> py::object {
        // For "deleted" and "inserted" this is None although old_text is in use, since there it
        // holds a path or an anchor and not a former value.
        return Present(c.field == "path" || c.field == "event" || c.field == "data",
                       Text(c.old_text));
      })
      .def_property_readonly("new", [](const ApplyChange& c) -> py::object {
        return Present(c.field == "path" || c.field == "event" || c.field == "data",
                       Text(c.new_text));
      })
      .def_property_readonly("num", [](const ApplyChange& c) -> py::object {
        // An item's number and type make sense for a change of data only. The two have the same
        // condition, so they come together or not at all.
        return Present(c.field == "data", py::int_(c.num));
      })
      .def_property_readonly("type", [](const ApplyChange& c) -> py::object {
        return Present(c.field == "data", py::str(c.type));
      })
      .def_property_readonly("path", [](const ApplyChange& c) -> py::object {
        // The path of a deleted interaction is the one it had, that of an inserted one is the one
        // it now has, so they are taken from different members. A changed path is not given here
        // but in old and new.
        if (c.field == "deleted") return Text(c.old_text);
        if (c.field == "inserted") return Text(c.new_text);
        return py::none();
      })
      .def_property_readonly("anchor", [](const ApplyChange& c) -> py::object {
        // The anchor and where belong together: the interaction next to which the new one was put,
        // and on which side of it.
        return Present(c.field == "inserted", Text(c.old_text));
      })
      .def_property_readonly("where", [](const ApplyChange& c) -> py::object {
        return Present(c.field == "inserted", py::str(c.where));
      });
  py::class_<AppliedRecord>(m, "AppliedRecord", "What the edits did to one record.")
      .def_property_readonly("record", [](const AppliedRecord& r) { return Text(r.record); })
      .def_property_readonly("target", [](const AppliedRecord& r) -> py::object {
        // An empty target means that the record was written nowhere, and a caller sees None.
        return Present(!r.target.empty(), Text(r.target));
      }, "Where it was written (with out), or None.")
      .def_readonly("status", &AppliedRecord::status,
                    "\"changed\", \"unchanged\" or \"failed\".")
      .def_readonly("defects", &AppliedRecord::defects,
                    "True for damage or defects: the readable part was edited.")
      .def_readonly("changes", &AppliedRecord::changes)
      .def_property_readonly("messages", [](const AppliedRecord& r) { return Texts(r.messages); });
  // The base of both kinds of result. Code that looks at records, edit_changes and exit_status
  // works for a dry run, for out and for in place alike.
  py::class_<ApplyResult>(m, "ApplyResult", "What a list of edits did, record by record.")
      .def_readonly("records", &ApplyResult::records)
      .def_readonly("edit_changes", &ApplyResult::edit_changes, "The changes of each edit.")
      .def_readonly("exit_status", &ApplyResult::exit_status,
                    "0 something changed; 4 nothing changed; 3 damage or defects; 1 a record\n"
                    "failed.");
  py::class_<ApplyBackups>(m, "ApplyBackups",
                           "What became of the old records replaced in place: the \"backups\"\n"
                           "of the summary of `vekrec apply --in-place --json`.")
      .def_readonly("made", &ApplyBackups::made, "Kept under a backup name that was free.")
      .def_readonly("replaced", &ApplyBackups::replaced,
                    "Kept in place of an older backup of that name.")
      .def_readonly("kept", &ApplyBackups::kept,
                    "Not kept: a backup from an earlier run is left as it is.")
      .def_readonly("none", &ApplyBackups::none, "Not kept: no backup asked for.")
      .def("__repr__", [](const ApplyBackups& b) {
        return "ApplyBackups(made=" + std::to_string(b.made) + ", replaced=" +
               std::to_string(b.replaced) + ", kept=" + std::to_string(b.kept) +
               ", none=" + std::to_string(b.none) + ")";
      });
  py::class_<ApplySummary>(m, "ApplySummary",
                           "The \"summary\" line of `vekrec apply --in-place --json`: records\n"
                           "read, changed, unchanged, failed, and the backups.")
      .def_readonly("records", &ApplySummary::records)
      .def_readonly("changed", &ApplySummary::changed)
      .def_readonly("unchanged", &ApplySummary::unchanged)
      .def_readonly("failed", &ApplySummary::failed)
      .def_readonly("backups", &ApplySummary::backups);
  // Naming the base here makes isinstance(r, ApplyResult) true in Python and hands down its
  // properties, so only the summary and its backups are added.
  py::class_<InPlaceResult, ApplyResult>(
      m, "InPlaceResult",
      "What a list of edits did in place: an ApplyResult (a record replaced has its\n"
      "own path as its target) with the summary and its backups.")
      .def_readonly("summary", &InPlaceResult::summary)
      .def_property_readonly("backups", [](const InPlaceResult& r) { return r.summary.backups; },
                             "The summary's backups.");

  m.def(
      "apply",
      [](const py::object& paths, const std::vector<std::string>& edits, const py::object& out,
         bool in_place, bool dry_run, const py::object& backup, const py::object& suffix,
         bool break_links) -> py::object {
        // Counts the ways that were asked for and insists on exactly one. apply(p, e) counts 0 and
        // apply(p, e, "new", dry_run=True) counts 2; both are refused before a file is touched, so
        // forgetting the way never writes anything.
        if ((out.is_none() ? 0 : 1) + (in_place ? 1 : 0) + (dry_run ? 1 : 0) != 1)
          throw py::value_error(in_place ? "give one of out=FOLDER, in_place=True and dry_run=True"
                                         : "give out=FOLDER or dry_run=True");
        if (!in_place) {
          // These options would have no effect without in_place. They are refused instead of
          // ignored, so that nobody believes a backup was made when none was.
          if (!backup.is_none()) throw py::value_error("backup goes with in_place=True");
          if (!suffix.is_none()) throw py::value_error("suffix goes with in_place=True");
          if (break_links) throw py::value_error("break_links goes with in_place=True");
          ApplyOptions options;
          // A dry run is told to Apply by leaving options.out unset. After the count above, a
          // missing out can mean nothing else in this branch.
          if (!out.is_none()) options.out = PathText(out);
          // Must be done before the lock is let go, because it walks through Python objects. From
          // here on list, edits and options are plain C++ values.
          const std::vector<std::string> list = PathList(paths);
          ApplyResult r;
          {
            // Lets other Python threads run while the records are edited. Within this block
            // nothing may touch Python; the result is declared outside it so that it outlives the
            // block.
            py::gil_scoped_release unlocked;
            r = Apply(list, edits, options);
          }
          // Status 2 is a refusal of the whole call and raises. The other statuses come back in
          // the result: a record that failed gives exit_status 1 and no exception, so callers have
          // to look at it.
          if (r.exit_status == 2) throw py::value_error(r.error);
          // Converted to py::object because the two ways return different classes from one
          // function. It needs the interpreter's lock, which the end of the block above has taken
          // back.
          return py::cast(std::move(r));
        }
        InPlaceOptions options;
        // True is --backup without a CONTROL; False and None no --backup.
        if (py::isinstance<py::bool_>(backup)) {
          // False sets nothing and so leaves the option as None does. The test is for a real bool:
          // the number 1 is neither bool nor str and ends in the TypeError below.
          if (backup.cast<bool>()) options.backup = std::string();
        } else if (py::isinstance<py::str>(backup)) {
          // The word is passed on unchecked; one that Apply refuses comes back as status 2 and is
          // raised as ValueError further down.
          options.backup = backup.cast<std::string>();
        } else if (!backup.is_none()) {
          throw py::type_error("backup takes a control word (str), True or None");
        }
        if (!suffix.is_none()) {
          // Tested by hand so that a wrong type gives a TypeError naming the parameter. Unlike a
          // path, a suffix may not be bytes.
          if (!py::isinstance<py::str>(suffix)) throw py::type_error("suffix takes a str");
          options.suffix = suffix.cast<std::string>();
        }
        options.break_links = break_links;
        // As in the other branch, all Python arguments are turned into C++ values before the lock
        // is released.
        const std::vector<std::string> list = PathList(paths);
        InPlaceResult r;
        {
          py::gil_scoped_release unlocked;
          // The type of options selects the overload that edits in place; the call otherwise looks
          // like the one above. Because the lock is free, other Python threads may run while
          // records are being replaced.
          r = Apply(list, edits, options);
        }
        // Tested with the lock held again, as above. The InPlaceResult carries the same
        // exit_status and error as its base, so a refusal is told in the same way for both.
        if (r.exit_status == 2) throw py::value_error(r.error);
        return py::cast(std::move(r));
      },
      py::arg("paths"), py::arg("edits"), py::arg("out") = py::none(),
      py::arg("in_place") = false, py::arg("dry_run") = false, py::arg("backup") = py::none(),
      py::kw_only(), py::arg("suffix") = py::none(), py::arg("break_links") = false,
      "apply(paths, edits, out=None, in_place=False, dry_run=False, backup=None, *,\n"
      "      suffix=None, break_links=False) -> ApplyResult | InPlaceResult\n\n"
      "Applies edits (a list of edit-list lines, as -e takes them) to every record\n"
      "that paths name, in one of three ways:\n\n"
      "  dry_run=True   writes nothing;\n"
      "  out=FOLDER     writes each record under FOLDER (never over a file);\n"
      "  in_place=True  replaces each record an edit changed, as `vekrec apply\n"
      "                 --in-place` does: locked while it is edited, the new record\n"
      "                 put in its place in one step, the old one kept as its\n"
      "                 backup says. Returns an InPlaceResult, whose summary has\n"
      "                 the counts of the command's summary and its backups.\n\n"
      "backup (with in_place) is --backup's CONTROL: None or False, no --backup\n"
      "(NAME~ is made the first time and then kept as it is); \"none\"/\"off\" no backup;\n"
      "\"simple\"/\"never\" NAME~, replacing an older one; \"numbered\"/\"t\" NAME.~N~;\n"
      "\"existing\"/\"nil\" numbered where there are numbered ones, else simple; True,\n"
      "--backup without CONTROL (VERSION_CONTROL, else existing, with the suffix\n"
      "SIMPLE_BACKUP_SUFFIX). suffix is --suffix; break_links replaces a record\n"
      "that has other names (hard links), this name only.\n\n"
      "The changes are those of `vekrec apply --json`, a record's status and\n"
      "exit_status those of the command. Raises ValueError where the command refuses\n"
      "(status 2, nothing written): an edit that does not parse, a target that\n"
      "exists, a backup word that is no control, a record that is a symbolic link\n"
      "(in place), or options that do not go together; TypeError for a backup or\n"
      "suffix of another type.");
}

}  // namespace

// The one entry point of this code, called while the module is being imported. The binders share
// no state; each registers the types its own functions return, so a new command needs its own
// binder and a line here.
void BindOperations(py::module_& m) {
  BindCheck(m);
  BindGrep(m);
  BindDiff(m);
  BindSalvage(m);
  BindStats(m);
  BindApply(m);
  BindPathOperations(m);
}

}  // namespace vek::python
