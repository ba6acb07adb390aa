/*
 * Exposes path listing to Python: a `paths` function and the two read-only result types it
 * returns. Python arguments become byte strings first, the scan then runs on plain C++ data
 * without the interpreter lock, and its result is wrapped for Python. Strings in that result stay
 * C++ strings until a property or repr is read, when Text converts them.
 */
#include "python/PathOperations.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/vek/Paths.h"
#include "python/Texts.h"

namespace py = pybind11;

namespace vek::python {
namespace {

// One path (str, bytes or os.PathLike) or an iterable of them, as bytes.
std::vector<std::string> PathsOf(const py::object& paths) {
  const py::module_ os = py::module_::import("os");
  std::vector<std::string> out;
  // These types must be tested before iterating: a str is itself iterable, so "ab" would otherwise
  // be taken as the two paths "a" and "b".
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
      py::hasattr(paths, "__fspath__")) {
    out.push_back(os.attr("fsencode")(paths).cast<std::string>());
    return out;
  }
  // An empty iterable gives an empty list; an object that is not iterable, such as None, raises
  // TypeError here.
  for (const py::handle p : paths) out.push_back(os.attr("fsencode")(p).cast<std::string>());
  return out;
}

// Creates Python objects, so the caller must hold the GIL.
std::vector<py::str> Texts(const std::vector<std::string>& texts) {
  std::vector<py::str> out;
  for (const std::string& t : texts) out.push_back(Text(t));
  return out;
}

}  // namespace

void BindPathOperations(py::module_& m) {
  py::class_<PathCount>(m, "PathCount",
                        "A distinct path, with the interactions and records that use it.")
      .def_property_readonly("path", [](const PathCount& p) { return Text(p.path); })
      .def_property_readonly(
          "event", [](const PathCount& p) { return Text(p.event); },
          "With events=True; else empty.")
      .def_readonly("interactions", &PathCount::interactions)
      .def_readonly("records", &PathCount::records)
      .def("__repr__", [](const PathCount& p) {
        // The event appears only when set: PathCount('a/b', interactions=2, records=1), or
        // PathCount('a/b', 'e', interactions=2, records=1).
        return "PathCount(" + py::repr(Text(p.path)).cast<std::string>() +
               (p.event.empty() ? "" : ", " + py::repr(Text(p.event)).cast<std::string>()) +
               ", interactions=" + std::to_string(p.interactions) +
               ", records=" + std::to_string(p.records) + ")";
      });
  py::class_<PathsResult>(m, "PathsResult", "What vekrec.paths found.")
      .def_readonly("paths", &PathsResult::paths, "Sorted byte-wise by path, then event.")
      .def_readonly("records", &PathsResult::records)
      .def_readonly("interactions", &PathsResult::interactions)
      .def_readonly("failed", &PathsResult::failed,
                    "A path could not be read, or a file named is not a record.")
      .def_readonly("damaged", &PathsResult::damaged,
                    "A record is damaged (counted up to its damage) or has defects.")
      .def_property_readonly("messages", [](const PathsResult& r) { return Texts(r.messages); });
  m.def(
      "paths",
      [](const py::object& paths, bool events) {
        // Has to finish before the GIL is released, since it imports, iterates and calls Python
        // objects.
        const std::vector<std::string> names = PathsOf(paths);
        // Lets other Python threads run during the scan; the destructor takes the GIL back on
        // return or exception, before pybind11 converts the outcome.
        py::gil_scoped_release unlocked;
        return Paths(names, {events});
      },
      py::arg("paths"), py::arg("events") = false,
      "The distinct command paths that the records under paths use (with events=True,\n"
      "their paths and events), each with the interactions and records that use it:\n"
      "what 'vekrec paths' lists.");

}

}  // namespace vek::python
