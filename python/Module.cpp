// The Python module vekrec: records read and written through the record
// API (vek/RecordReader.h, vek/RecordWriter.h).
#include <pybind11/pybind11.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/Operations.h"
#include "python/Texts.h"
#include "vek/RecordReader.h"
#include "vek/RecordWriter.h"

namespace py = pybind11;

namespace vek::python {
namespace {

// vekrec.DamagedRecord, made at import.
py::object g_damaged_record;

// Calls the Python class kept in g_damaged_record to build the exception, so a caller finds block,
// offset, kind and what as attributes and need not parse the message. PyRecord::Next calls it,
// with the interpreter's lock held again, once the reader has stopped at damage.
[[noreturn]] void RaiseDamage(const Damage& d) {
  const std::string message = "damaged at block " + std::to_string(d.block) + ", byte offset " +
                              std::to_string(d.offset) + ": " + d.what;
  // The order of the arguments must match __init__ of the class text in the module's init below:
  // message, block, offset, kind, what. A damage kind other than kTruncated is given as "corrupt".
  py::object e = g_damaged_record(message, d.block, d.offset,
                                  d.kind == Damage::Kind::kTruncated ? "truncated" : "corrupt",
                                  d.what);
  // The error has to be set in the interpreter before the throw: error_already_set takes over
  // whatever error is pending when it is constructed.
  PyErr_SetObject(g_damaged_record.ptr(), e.ptr());
  throw py::error_already_set();
}

// The Python error of a Status that is not ok.
[[noreturn]] void RaiseStatus(const Status& s, const std::string& path) {
  // A code the switch does not name stays a plain OSError with errno EIO, so a new Status code
  // still raises something sensible until it gets a case of its own.
  PyObject* type = PyExc_OSError;
  int err = EIO;
  switch (s.code()) {
    case Status::Code::kNotFound:
      type = PyExc_FileNotFoundError;
      err = ENOENT;
      break;
    case Status::Code::kExists:
      type = PyExc_FileExistsError;
      err = EEXIST;
      break;
    case Status::Code::kNotARecord:
    case Status::Code::kInvalid:
      // Wrong content or wrong arguments are no failure of the system, so these two codes leave
      // here as ValueError, with the message alone and neither errno nor file name.
      throw py::value_error(s.message());
    default:
      break;
  }
  // Called with three arguments, OSError and its subclasses fill errno, strerror and filename from
  // them. With err ENOENT the caller can test e.errno as after a failed open() of Python's own.
  py::object e = py::reinterpret_borrow<py::object>(type)(err, s.message(), path);
  PyErr_SetObject(type, e.ptr());
  throw py::error_already_set();
}

// os.fsencode takes str, bytes and os.PathLike and raises TypeError for the rest. It uses the file
// system's encoding and error handler, so a name that Python got from os.listdir turns back into
// the same bytes.
std::string PathOf(const py::object& path) {
  py::object fs = py::module_::import("os").attr("fsencode")(path);
  return fs.cast<std::string>();
}

// Item(type, value, code=None)
Item MakeItem(const std::string& type_name, const py::object& value, std::optional<int> code) {
  if (type_name == "???") {
    if (!code || *code < 0 || *code > 255)
      throw py::value_error("an item of type \"???\" needs its code, 0 to 255");
    return Item::Bytes(static_cast<std::uint8_t>(*code), BytesOf(value, "the value"));
  }
  // A name that gives no code is refused with the list of the names that do, so a misspelt type
  // shows at the constructor and not when the record is written.
  const std::optional<std::uint8_t> c = Item::CodeOf(type_name);
  if (!c) throw py::value_error("\"" + type_name + "\" is no type: a type is CHAR, SHORT, INT, "
                                "LONG, UNSIGNED, FLOAT, DOUBLE, UCHAR, USHORT, ULONG or ???");
  // For a named type the code is redundant. It may be given, but only as the very code of that
  // name; a contradiction is an error instead of one of the two winning.
  if (code && *code != *c)
    throw py::value_error("type " + type_name + " has code " + std::to_string(*c));
  // Bytes are the item's payload as it is, for any type.
  if (PyBytes_Check(value.ptr())) return Item::Bytes(*c, BytesOf(value, "the value"));
  // Only values that are not bytes get this far. Each type now asks for the Python type that fits
  // it: TypeError for a value of the wrong type, ValueError for a number the type cannot hold.
  switch (*c) {
    case kChar:
      return Item::Text(BytesOf(value, "a CHAR value"));
    case kUChar:
      // Bytes have returned above, so whatever arrives here for a UCHAR is of the wrong type and
      // there is nothing left to convert.
      throw py::type_error("a UCHAR value is bytes");
    case kFloat:
    case kDouble: {
      // An int is accepted as well as a float, so that Item("DOUBLE", 3) works; it becomes 3.0 in
      // the cast below.
      if (!PyFloat_Check(value.ptr()) && !PyLong_Check(value.ptr()))
        throw py::type_error("a " + type_name + " value is a float");
      // Item::Real answers with an empty optional for a number it does not take as this type. That
      // becomes a ValueError showing the number as Python prints it.
      std::optional<Item> item = Item::Real(*c, value.cast<double>());
      if (!item) throw py::value_error(py::str(value).cast<std::string>() + " is not a " + type_name);
      return *item;
    }
    default: {
      // bool is a subclass of int in Python and passes PyLong_Check, so it has to be excluded by
      // name; otherwise True would be stored as the number 1.
      if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error("a " + type_name + " value is an int");
      int overflow = 0;
      // This call reports a number too large for long long through overflow and sets no Python
      // error. For 2**63 overflow is 1, Item::Integer is not called, item stays empty, and the
      // caller gets the same ValueError as for a number Item::Integer itself refuses.
      const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
      std::optional<Item> item;
      if (overflow == 0) item = Item::Integer(*c, v);
      if (!item)
        throw py::value_error(py::str(value).cast<std::string>() + " is not a " + type_name +
                              " (out of its range)");
      return *item;
    }
  }
}

// The reverse of MakeItem, chosen by the item's kind and not by its code: a payload that cannot be
// shown as a text or number of its type comes out as bytes. MakeItem takes bytes for any type, so
// such a value can be given back to it with the same type and code.
py::object ValueOf(const Item& item) {
  switch (item.kind()) {
    case Item::Kind::kText:
      return Text(item.bytes);
    case Item::Kind::kInteger:
      return py::int_(item.Integer());
    case Item::Kind::kReal:
      return py::float_(item.Real());
    case Item::Kind::kBytes:
      break;
  }
  // Reached for kBytes through the break above. Standing after the switch, it also gives every
  // path through the function a return value.
  return py::bytes(item.bytes);
}

// Tests the type before casting, because a failed pybind11 cast would reach Python as a
// RuntimeError about C++ types. Here the caller gets a TypeError that names what was expected and
// the class that came.
template <typename T>
T Take(py::handle h, const char* what) {
  if (!py::isinstance<T>(h))
    throw py::type_error(std::string("expected ") + what + ", not " +
                         py::str(py::type::handle_of(h).attr("__name__")).cast<std::string>());
  // Returns a copy, so the vectors built from it share nothing with the caller's Python object,
  // and changing that object later does not reach them.
  return h.cast<T>();
}

// Takes any iterable, a generator included, and keeps its order. The first element that is not an
// Item raises, and the items gathered so far are dropped, so no caller ever stores half a list.
std::vector<Item> ItemsOf(const py::iterable& data) {
  std::vector<Item> items;
  for (py::handle h : data) items.push_back(Take<Item>(h, "a vekrec.Item"));
  return items;
}

// Works as ItemsOf does, for interactions. Constructor, setter and TransactionOf all go through
// it, so they refuse a wrong element in the same words.
std::vector<Interaction> InteractionsOf(const py::iterable& list) {
  std::vector<Interaction> out;
  for (py::handle h : list) out.push_back(Take<Interaction>(h, "a vekrec.Interaction"));
  return out;
}

// A Transaction from a Transaction or an iterable of interactions.
Transaction TransactionOf(const py::object& value) {
  // A Transaction is copied whole, with its form and whatever else it carries from the record it
  // was read from. A bare list of interactions can carry none of that and becomes a default
  // Transaction holding just the list.
  if (py::isinstance<Transaction>(value)) return value.cast<Transaction>();
  if (!py::isinstance<py::iterable>(value))
    throw py::type_error("a transaction is a vekrec.Transaction or a list of vekrec.Interaction");
  Transaction t;
  t.interactions = InteractionsOf(value);
  return t;
}

// An open record: its reader, shared by the iterators made of it.
class PyRecord {
 public:
  // Opens the file at once and raises if that fails, so Python never holds a Record whose opening
  // failed. The throw leaves the constructor, and the members already made, the reader among them,
  // are destroyed on the way out.
  explicit PyRecord(const py::object& path) : path_(PathOf(path)) {
    reader_ = std::make_unique<RecordReader>(RecordReader::Open(path_));
    if (!reader_->ok()) RaiseStatus(reader_->status(), path_);
  }

  // Works from opening until Close and does not depend on how far the iteration has come.
  // Afterwards there is no reader to ask, hence the test.
  const Header& header() const {
    if (!reader_) throw py::value_error("the record is closed");
    return reader_->header();
  }
  void Close() {
    // Another thread may be reading a block without the interpreter's lock.
    if (busy_) throw py::value_error("the record is being read in another thread");
    // Having no reader is what "closed" means in this class. Closing again does nothing, and an
    // iterator that has not finished gets the ValueError of Next on its next step.
    reader_.reset();
  }

  // The next transaction into *t; false at the end; DamagedRecord at damage.
  bool Next(Transaction* t) {
    // Both tests run while the interpreter's lock is held, so no other thread can close the record
    // or begin a read between them and the setting of busy_.
    if (!reader_) throw py::value_error("the record is closed");
    if (busy_) throw py::value_error("the record is being read in another thread");
    bool got;
    {
      // busy_ is raised before the lock is let go and lowered after it is taken back. The inner
      // block matters: its end destroys the gil_scoped_release, which regains the lock before
      // busy_ is touched again.
      busy_ = true;
      // Other Python threads run while the block is read. Nothing between here and the closing
      // brace may touch a Python object; the reader fills a plain C++ Transaction.
      py::gil_scoped_release free;
      got = reader_->Next(t);
    }
    busy_ = false;
    if (got) return true;
    // The reader returns false both at the end of the record and at damage, so damage() has to be
    // asked before false is passed on as the end.
    if (reader_->damage()) RaiseDamage(*reader_->damage());
    return false;
  }

 private:
  std::string path_;
  std::unique_ptr<RecordReader> reader_;
  bool busy_ = false;  // changed under the interpreter's lock only
};

// Iterates the interactions of a record, transaction after transaction.
class InteractionIterator {
 public:
  // Holds a share of the record, so the reader lives as long as the iterator does, even where the
  // Python variable for the Record is gone, as in a loop directly over vekrec.open(path).
  explicit InteractionIterator(std::shared_ptr<PyRecord> record) : record_(std::move(record)) {}
  py::object Next() {
    // A loop and not a single test, because a transaction may hold no interaction. With
    // transactions of 2, 0 and 1 interactions, the third call reads the empty one, finds 0 >= 0,
    // reads on, and returns the interaction of the last.
    while (at_ >= current_.interactions.size()) {
      at_ = 0;
      // done_ is tested first so that an iterator that has ended stays ended, as Python's iterator
      // protocol asks: further calls give StopIteration and no longer touch the record, even when
      // it has been closed since.
      if (done_ || !record_->Next(&current_)) {
        done_ = true;
        throw py::stop_iteration();
      }
    }
    // Moved out instead of copied, since at_ only goes forward within a transaction and each place
    // is given once. The emptied shell stays in current_ until the next read.
    return py::cast(std::move(current_.interactions[at_++]));
  }

 private:
  std::shared_ptr<PyRecord> record_;
  // The transaction being handed out, read whole. If iteration stops in the middle of transaction
  // 3, its rest stays here in this iterator, and another iterator of the same record goes on with
  // transaction 4.
  Transaction current_;
  std::size_t at_ = 0;
  bool done_ = false;
};

// Gives whole transactions from the reader that InteractionIterator also uses, so each step of
// either moves both on. Empty transactions are given here, not passed over.
class TransactionIterator {
 public:
  explicit TransactionIterator(std::shared_ptr<PyRecord> record) : record_(std::move(record)) {}
  py::object Next() {
    // A fresh object for each step, since it is moved into the Python object below and nothing
    // needs to be kept between calls.
    Transaction t;
    if (done_ || !record_->Next(&t)) {
      done_ = true;
      throw py::stop_iteration();
    }
    return py::cast(std::move(t));
  }

 private:
  std::shared_ptr<PyRecord> record_;
  bool done_ = false;
};

// A record being written: published by commit() or at the end of a with
// block without exception, dropped otherwise.
class PyWriter {
 public:
  // Creates the file at once, so that an existing path or a header that does not fit raises at
  // vekrec.create and not after the work is done. Without a header, Header::Default() is taken at
  // this moment.
  PyWriter(const py::object& path, const std::optional<Header>& header) : path_(PathOf(path)) {
    writer_ = std::make_unique<RecordWriter>(
        RecordWriter::Create(path_, header ? *header : Header::Default()));
    if (!writer_->ok()) RaiseStatus(writer_->status(), path_);
  }
  void Add(const py::object& value) {
    if (!writer_) throw py::value_error("the record is closed");
    // The conversion comes before the writer is touched: a value of the wrong type raises
    // TypeError and adds nothing, and the writer can go on with the next one.
    const Transaction t = TransactionOf(value);
    const Status s = writer_->Add(t);
    // A failed Add raises but leaves writer_ in place. Inside a with block the exception then
    // reaches Exit, which drops the record.
    if (!s.ok()) RaiseStatus(s, path_);
  }
  void Commit() {
    if (!writer_) throw py::value_error("the record is closed");
    const Status s = writer_->Commit();
    // Released before the status is looked at, so the writer is closed whether the commit worked
    // or not. After a failure a second commit() says that the record is closed and does not try
    // again.
    writer_.reset();
    if (!s.ok()) RaiseStatus(s, path_);
  }
  // Destroying a RecordWriter that was not committed is what drops the record. Calling this twice,
  // or after Commit, does nothing.
  void Abandon() { writer_.reset(); }
  bool Exit(const py::object& type) {
    if (type.is_none())
      Commit();
    else
      Abandon();
    // False tells Python not to swallow the exception that ended the with block, so the caller
    // still sees it after the record is dropped.
    return false;
  }

 private:
  std::string path_;
  std::unique_ptr<RecordWriter> writer_;
};

const char* FormName(Transaction::Form f) {
  switch (f) {
    case Transaction::Form::kPlain:
      return "plain";
    case Transaction::Form::kListed:
      return "listed";
    case Transaction::Form::kBlock:
      return "block";
  }
  // Reached only by a value that is none of the enumerators; it also gives the function a return
  // on every path.
  return "plain";
}

}  // namespace
}  // namespace vek::python

using namespace vek;
using namespace vek::python;

// Runs once, at import. The classes are bound before the functions that take or return them, so
// that the signatures pybind11 writes into the docstrings show the Python names of the types.
PYBIND11_MODULE(vekrec, m) {
  m.doc() =
      "Record files of captured user interactions, read and written.\n\n"
      "    with vekrec.open('session.rec') as record:\n"
      "        for interaction in record:\n"
      "            print(interaction.path, interaction.event)\n\n"
      "Texts (idents, paths, events, CHAR values) are str decoded as UTF-8; bytes that\n"
      "are not UTF-8 are carried by 'surrogateescape' and written back unchanged.";

  // The class is written in Python and run in the module's own dictionary, which makes it an
  // attribute of the module, fetched just below. RaiseDamage calls its constructor by position, so
  // the two have to be changed together.
  py::exec(R"(
class DamagedRecord(Exception):
    """A record file is damaged where reading stopped.

    Raised by iteration after every interaction before the damage was given.
    block: the damaged block (the header block is 1); offset: the byte offset
    of its start in the file; kind: "truncated" or "corrupt"; what: in words.
    """
    def __init__(self, message, block, offset, kind, what):
        super().__init__(message)
        self.block = block
        self.offset = offset
        self.kind = kind
        self.what = what
)",
           m.attr("__dict__"));
  // Has to be set before any record can be read, since RaiseDamage calls this object without
  // testing it.
  g_damaged_record = m.attr("DamagedRecord");
  g_damaged_record.attr("__module__") = "vekrec";

  py::class_<Header>(m, "Header",
                     "The header block of a record: vendor, tool, version and date, texts as the\n"
                     "header holds them (vendor 17 bytes and tool 6, padded with NUL bytes).\n"
                     "A first block of another layout has standard False and its bytes in raw.")
      .def(py::init([](std::optional<py::object> vendor, std::optional<py::object> tool,
                       const std::string& version, std::optional<py::object> date) {
             // Starts from the tools' own header and overwrites only what the caller gave, so
             // Header(tool=...) still has the default vendor and the current time.
             Header h = Header::Default();
             if (vendor) h.vendor = BytesOf(*vendor, "vendor");
             if (tool) h.tool = BytesOf(*tool, "tool");
             h.version = version;
             // A version 1 header has no date, so the default one is removed. This stands before
             // the date argument is applied: Header(version="1") has an empty date, while a date
             // given along with it is kept.
             if (version == "1") h.date.clear();
             if (date) h.date = BytesOf(*date, "date");
             return h;
           }),
           py::arg("vendor") = py::none(), py::arg("tool") = py::none(),
           py::arg("version") = "2", py::arg("date") = py::none(),
           "Header(vendor=None, tool=None, version='2', date=None): the tools' own vendor\n"
           "and tool and the current local time where left out.")
      .def_property("vendor", [](const Header& h) { return Text(h.vendor); },
                    [](Header& h, py::object v) { h.vendor = BytesOf(v, "vendor"); })
      .def_property("tool", [](const Header& h) { return Text(h.tool); },
                    [](Header& h, py::object v) { h.tool = BytesOf(v, "tool"); })
      .def_property("version", [](const Header& h) { return Text(h.version); },
                    [](Header& h, py::object v) { h.version = BytesOf(v, "version"); })
      .def_property("date", [](const Header& h) { return Text(h.date); },
                    [](Header& h, py::object v) { h.date = BytesOf(v, "date"); },
                    "The header's own text, as \"05/03/2021 14:07:09\"; empty for version 1.")
      .def_readonly("standard", &Header::standard)
      .def_readonly("absent", &Header::absent, "True for a record with no block at all.")
      .def_property_readonly("raw", [](const Header& h) { return py::bytes(h.raw); },
                             "The header block's bytes as read.")
      .def("__repr__", [](const Header& h) {
        // The texts go through Python's repr, which escapes what cannot be printed: the NUL
        // padding shows as \x00, and a byte carried by surrogateescape shows as an escape, so the
        // result can be cast to a UTF-8 string.
        return "vekrec.Header(vendor=" + py::repr(Text(h.vendor)).cast<std::string>() +
               ", tool=" + py::repr(Text(h.tool)).cast<std::string>() +
               ", version=" + py::repr(Text(h.version)).cast<std::string>() +
               ", date=" + py::repr(Text(h.date)).cast<std::string>() + ")";
      });

  // An Item cannot be changed from Python; to alter one, a new Item goes into a list assigned to
  // data. Equality compares code and payload and leaves num out, so an item read from third place
  // equals the same item freshly made.
  py::class_<Item>(m, "Item",
                   "One data item: its number, type and value.\n\n"
                   "Item(type, value, code=None): type is \"CHAR\" (value str), \"SHORT\", \"INT\",\n"
                   "\"LONG\", \"UNSIGNED\", \"USHORT\", \"ULONG\" (int), \"FLOAT\", \"DOUBLE\" (float),\n"
                   "\"UCHAR\" (bytes) or \"???\" (bytes, with its code); bytes give any type's\n"
                   "payload as it is.")
      .def(py::init(&MakeItem), py::arg("type"), py::arg("value"), py::arg("code") = py::none())
      .def_readonly("num", &Item::num, "Its place in the interaction: 1, 2, ...")
      .def_property_readonly("type", [](const Item& i) { return std::string(i.TypeName()); },
                             "The type's name, \"INT\", \"CHAR\", ...; \"???\" for another code.")
      .def_readonly("code", &Item::code)
      .def_property_readonly("value", &ValueOf,
                             "str for CHAR, int for the whole-number types, float for FLOAT and\n"
                             "DOUBLE, bytes for UCHAR, other codes and numbers not of their width.")
      .def_property_readonly("bytes", [](const Item& i) { return py::bytes(i.bytes); },
                             "The payload as stored (numbers little-endian).")
      .def("__eq__", [](const Item& a, const Item& b) { return a.code == b.code && a.bytes == b.bytes; })
      .def("__repr__", [](const Item& i) {
        std::string r = "vekrec.Item(" + py::repr(py::str(std::string(i.TypeName()))).cast<std::string>() +
                        ", " + py::repr(ValueOf(i)).cast<std::string>();
        // The code is shown just where the constructor demands it, so the text has the form of a
        // call of the constructor.
        if (i.TypeName() == "???") r += ", code=" + std::to_string(i.code);
        return r + ")";
      });

  py::class_<Interaction>(m, "Interaction",
                          "One interaction: ident, path, event and its data items.\n\n"
                          "Interaction(ident, path, event, data=[]) makes one to write.")
      .def(py::init([](py::object ident, py::object path, py::object event, py::iterable data) {
             // Only the texts and items are set. The transaction number keeps its initial value,
             // as it says where an interaction was read and cannot be assigned from Python. The
             // default for data is one list shared by all calls, which is harmless because ItemsOf
             // only reads it.
             Interaction i;
             i.ident = BytesOf(ident, "ident");
             i.path = BytesOf(path, "path");
             i.event = BytesOf(event, "event");
             i.data = ItemsOf(data);
             return i;
           }),
           py::arg("ident"), py::arg("path"), py::arg("event"), py::arg("data") = py::list())
      .def_readonly("transaction", &Interaction::transaction,
                    "The number of its transaction: the blocks after the header count from 1.")
      .def_property("ident", [](const Interaction& i) { return Text(i.ident); },
                    [](Interaction& i, py::object v) { i.ident = BytesOf(v, "ident"); })
      .def_property("path", [](const Interaction& i) { return Text(i.path); },
                    [](Interaction& i, py::object v) { i.path = BytesOf(v, "path"); })
      .def_property("event", [](const Interaction& i) { return Text(i.event); },
                    [](Interaction& i, py::object v) { i.event = BytesOf(v, "event"); })
      .def_property("data", [](const Interaction& i) { return i.data; },
                    [](Interaction& i, py::iterable v) { i.data = ItemsOf(v); },
                    "The data items, a list of Item (a copy: assign a list to change them).")
      .def("__repr__", [](const Interaction& i) {
        return "vekrec.Interaction(" + py::repr(Text(i.ident)).cast<std::string>() + ", " +
               py::repr(Text(i.path)).cast<std::string>() + ", " +
               py::repr(Text(i.event)).cast<std::string>() + ", " +
               py::repr(py::cast(i.data)).cast<std::string>() + ")";
      });

  py::class_<Transaction>(m, "Transaction",
                          "One transaction: its number and its interactions (iterable).\n\n"
                          "Transaction(interactions=[]) makes one to write. What a record holds\n"
                          "beyond its interactions (another end bloc, raw blocs, a block that is\n"
                          "not a transaction) is kept by the transactions read, so that writing\n"
                          "them again gives the same bytes; form says which: \"plain\", \"listed\"\n"
                          "or \"block\".")
      .def(py::init([](py::iterable interactions) {
             Transaction t;
             t.interactions = InteractionsOf(interactions);
             return t;
           }),
           py::arg("interactions") = py::list())
      .def_readonly("number", &Transaction::number)
      .def_property_readonly("form", [](const Transaction& t) { return FormName(t.form); })
      .def_property("interactions", [](const Transaction& t) { return t.interactions; },
                    [](Transaction& t, py::iterable v) {
                      // The whole list is converted first and the two tests follow; t is changed
                      // in the last step alone. A refused assignment therefore leaves the
                      // transaction as it was.
                      std::vector<Interaction> list = InteractionsOf(v);
                      // A listed transaction read with 3 interactions accepts a list of exactly 3,
                      // so they can be altered or swapped but not added or removed.
                      if (t.form == Transaction::Form::kListed && list.size() != t.interactions.size())
                        throw py::value_error(
                            "a listed transaction keeps its number of interactions");
                      if (t.form == Transaction::Form::kBlock && !list.empty())
                        throw py::value_error("a raw block holds no interaction");
                      // Only the interactions are replaced; the number, the form and what else was
                      // read with the transaction stay, which is what lets it be written back in
                      // its own form.
                      t.interactions = std::move(list);
                    },
                    "A list of Interaction (a copy: assign a list to change them).")
      .def("__len__", [](const Transaction& t) { return t.interactions.size(); })
      .def("__iter__", [](const Transaction& t) {
             // Iterates over a new list of copies, which the iterator keeps alive. Changing an
             // interaction inside the loop does not change the transaction; the changed ones have
             // to be assigned to interactions.
             return py::iter(py::cast(t.interactions));
           })
      .def("__repr__", [](const Transaction& t) {
        return "<vekrec.Transaction " + std::to_string(t.number) + " (" + FormName(t.form) + ", " +
               std::to_string(t.interactions.size()) + " interactions)>";
      });

  // The iterator types have no constructor for Python and are made by a Record only. Returning
  // self from __iter__ lets them stand in a for loop, and pybind11 turns the stop_iteration thrown
  // by Next into StopIteration.
  py::class_<InteractionIterator>(m, "_Interactions")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &InteractionIterator::Next);
  py::class_<TransactionIterator>(m, "_Transactions")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &TransactionIterator::Next);

  // The shared_ptr holder is needed: __iter__ and transactions() take the record as a shared_ptr
  // and store it in the iterator, which then keeps the record alive.
  py::class_<PyRecord, std::shared_ptr<PyRecord>>(
      m, "Record",
      "An open record file (from vekrec.open): its header, and its interactions in\n"
      "order when iterated. Read a block at a time: memory stays small whatever the\n"
      "size of the record. Iteration raises DamagedRecord where the record is damaged,\n"
      "after every interaction before the damage.")
      .def_property_readonly("header", &PyRecord::header)
      .def("__iter__",
           [](std::shared_ptr<PyRecord> r) { return InteractionIterator(std::move(r)); })
      .def("transactions",
           [](std::shared_ptr<PyRecord> r) { return TransactionIterator(std::move(r)); },
           "The transactions in order (the same reading as iterating the record: the two\n"
           "go on from where either stopped).")
      .def("close", &PyRecord::Close)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyRecord& r, py::args) {
        // Closes whether or not the block raised, and lets an exception go on. Close itself raises
        // ValueError if another thread is still in Next.
        r.Close();
        return false;
      });

  py::class_<PyWriter>(m, "Writer",
                       "A record being written (from vekrec.create): add() transactions; the\n"
                       "record is published when the with block ends without an exception (or\n"
                       "by commit()), and nothing is left when it ends with one.")
      .def("add", &PyWriter::Add, py::arg("transaction"),
           "Appends a transaction: a Transaction, or a list of Interaction.")
      .def("commit", &PyWriter::Commit, "Publishes the record under its name.")
      .def("abandon", &PyWriter::Abandon, "Drops the record: nothing is left.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PyWriter& w, py::object type, py::object, py::object) {
        // The type of the exception is enough to decide: it is None exactly when the block ended
        // normally, and then the record is published.
        return w.Exit(type);
      });

  m.def("open", [](py::object path) { return std::make_shared<PyRecord>(path); }, py::arg("path"),
        "open(path) -> Record\n\n"
        "Opens a record file and reads its header. Returns a Record (also a context\n"
        "manager), iterable over its interactions. Raises FileNotFoundError when there\n"
        "is no such file, ValueError when it is not a record file, OSError when it\n"
        "cannot be read; iterating it raises DamagedRecord where it is damaged.");
  m.def("create",
        [](py::object path, std::optional<Header> header) {
          // A unique_ptr fits Writer's default holder. Nothing else shares a writer, so unlike a
          // Record it needs no shared ownership.
          return std::make_unique<PyWriter>(path, header);
        },
        py::arg("path"), py::arg("header") = py::none(),
        "create(path, header=None) -> Writer\n\n"
        "Starts a record file; header None is the tools' own with the current date.\n"
        "Use it as a context manager: the record is published when the block ends\n"
        "without an exception, and nothing is left when it ends with one. Never writes\n"
        "over a file: raises FileExistsError at the call when path exists, ValueError\n"
        "when the header's fields do not fit, OSError when nothing can be created.");

  // Adds the functions of the commands and their result types to the same module. Item is bound by
  // now, and the results of diff give their data as Item objects.
  BindOperations(m);
}
