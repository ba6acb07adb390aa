// vekrec.paths and vekrec.stale of the Python module: the distinct command
// paths of records (vek::Paths), and the interactions whose path a
// known-paths file does not hold (vek::Check with known_paths), as values.
#ifndef VEK_PYTHON_PATHOPERATIONS_H_
#define VEK_PYTHON_PATHOPERATIONS_H_

#include <pybind11/pybind11.h>

namespace vek::python {

void BindPathOperations(pybind11::module_& m);

}  // namespace vek::python

#endif  // VEK_PYTHON_PATHOPERATIONS_H_
