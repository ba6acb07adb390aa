/*
 * Both directions call the CPython API directly and turn its failures into C++ exceptions, so the
 * caller must hold the GIL.
 */
#include "python/Texts.h"

namespace py = pybind11;

namespace vek::python {

py::str Text(std::string_view bytes) {
  PyObject* o = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                     "surrogateescape");
  if (o == nullptr) throw py::error_already_set();
  // The decode returned a new reference, which the str takes over; borrowing it here would leak
  // the object.
  return py::reinterpret_steal<py::str>(o);
}

std::string BytesOf(py::handle value, const char* what) {
  if (PyUnicode_Check(value.ptr())) {
    PyObject* b = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
    // A lone surrogate outside U+DC80 to U+DCFF cannot be encoded, and Python's own error goes up.
    if (b == nullptr) throw py::error_already_set();
    py::bytes owned = py::reinterpret_steal<py::bytes>(b);
    char* data = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(owned.ptr(), &data, &size);
    // The size is passed along, so NUL bytes inside the value are kept.
    return std::string(data, static_cast<std::size_t>(size));
  }
  if (PyBytes_Check(value.ptr())) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(value.ptr(), &data, &size);
    return std::string(data, static_cast<std::size_t>(size));
  }
  throw py::type_error(std::string(what) + " must be str or bytes, not " +
                       std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

}  // namespace vek::python
