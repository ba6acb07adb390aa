// The work of the vekrec commands as functions of the Python module
// (apply, check, grep, diff, salvage): bound by Operations.cpp and added to
// the module when it is first imported.
#ifndef VEK_PYTHON_OPERATIONS_H_
#define VEK_PYTHON_OPERATIONS_H_

#include <pybind11/pybind11.h>

namespace vek::python {

void BindOperations(pybind11::module_& m);

}  // namespace vek::python

#endif  // VEK_PYTHON_OPERATIONS_H_
