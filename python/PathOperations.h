// vekrec.paths of the Python module: the distinct command paths of records
// (vek::Paths), as values. The stale check is vekrec.check with known_paths
// and vekrec.grep with stale (Operations.cpp).
#ifndef VEK_PYTHON_PATHOPERATIONS_H_
#define VEK_PYTHON_PATHOPERATIONS_H_

#include <pybind11/pybind11.h>

namespace vek::python {

void BindPathOperations(pybind11::module_& m);

}  // namespace vek::python

#endif  // VEK_PYTHON_PATHOPERATIONS_H_
