// The texts of records in Python: str decoded as UTF-8, bytes that are not
// UTF-8 carried by the "surrogateescape" error handler, so that a text read
// and written again gives its bytes back unchanged.
#ifndef VEK_PYTHON_TEXTS_H_
#define VEK_PYTHON_TEXTS_H_

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace vek::python {

// The str of bytes.
pybind11::str Text(std::string_view bytes);
// The bytes of a str (or of bytes, taken as they are); TypeError for
// anything else. what names the value in the message.
std::string BytesOf(pybind11::handle value, const char* what);

}  // namespace vek::python

#endif  // VEK_PYTHON_TEXTS_H_
