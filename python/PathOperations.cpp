#include "python/PathOperations.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/vek/Check.h"
#include "api/vek/Paths.h"
#include "python/Texts.h"

namespace py = pybind11;

namespace vek::python {
namespace {

// One path (str, bytes or os.PathLike) or an iterable of them, as bytes.
std::vector<std::string> PathsOf(const py::object& paths) {
  const py::module_ os = py::module_::import("os");
  std::vector<std::string> out;
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
      py::hasattr(paths, "__fspath__")) {
    out.push_back(os.attr("fsencode")(paths).cast<std::string>());
    return out;
  }
  for (const py::handle p : paths) out.push_back(os.attr("fsencode")(p).cast<std::string>());
  return out;
}

struct StaleEntry {
  std::string record;
  StaleInteraction interaction;
};

struct StaleResult {
  std::vector<StaleEntry> interactions;
  std::int64_t records = 0;
  bool failed = false, damaged = false;
  std::vector<std::string> messages;
};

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
        const std::vector<std::string> names = PathsOf(paths);
        py::gil_scoped_release unlocked;
        return Paths(names, {events});
      },
      py::arg("paths"), py::arg("events") = false,
      "The distinct command paths that the records under paths use (with events=True,\n"
      "their paths and events), each with the interactions and records that use it:\n"
      "what 'vekrec paths' lists.");

  py::class_<StaleEntry>(m, "StaleInteraction",
                         "An interaction whose path the known paths do not hold.")
      .def_property_readonly("record", [](const StaleEntry& s) { return Text(s.record); })
      .def_property_readonly("transaction",
                             [](const StaleEntry& s) { return s.interaction.transaction; })
      .def_property_readonly("ident", [](const StaleEntry& s) { return Text(s.interaction.ident); })
      .def_property_readonly("path", [](const StaleEntry& s) { return Text(s.interaction.path); })
      .def_property_readonly(
          "nearest", [](const StaleEntry& s) { return Text(s.interaction.nearest); },
          "The closest known path, or empty when none is close.");
  py::class_<StaleResult>(m, "StaleResult", "What vekrec.stale found.")
      .def_readonly("interactions", &StaleResult::interactions, "In the order of the records.")
      .def_readonly("records", &StaleResult::records, "Records read.")
      .def_readonly("failed", &StaleResult::failed,
                    "A path could not be read, or a file named is not a record.")
      .def_readonly("damaged", &StaleResult::damaged,
                    "A record is damaged or has defects: read up to there.")
      .def_property_readonly("messages", [](const StaleResult& r) { return Texts(r.messages); });
  m.def(
      "stale",
      [](const py::object& paths, const py::object& known_paths) {
        const std::vector<std::string> names = PathsOf(paths);
        CheckOptions options;
        options.known_paths =
            py::module_::import("os").attr("fsencode")(known_paths).cast<std::string>();
        std::string error;
        std::vector<CheckedRecord> checked;
        {
          py::gil_scoped_release unlocked;
          checked = Check(names, options, &error);
        }
        if (!error.empty()) {
          PyErr_SetString(PyExc_OSError, error.c_str());
          throw py::error_already_set();
        }
        StaleResult r;
        for (CheckedRecord& c : checked) {
          using Status = CheckedRecord::Status;
          if (c.status == Status::kFailed || c.status == Status::kNotRecord)
            r.failed = true;
          else
            ++r.records;
          if (c.status == Status::kDamaged || c.status == Status::kDefects) r.damaged = true;
          for (const std::string& msg : c.messages) r.messages.push_back(c.record + ": " + msg);
          for (StaleInteraction& s : c.stale) r.interactions.push_back({c.record, std::move(s)});
        }
        return r;
      },
      py::arg("paths"), py::arg("known_paths"),
      "The interactions of the records under paths whose path the known-paths file\n"
      "known_paths does not hold, each with the nearest known path where one is\n"
      "close: what 'vekrec check --known-paths' lists as stale. OSError when the\n"
      "file cannot be read.");
}

}  // namespace vek::python
