#include "python/Operations.h"

#include "python/PathOperations.h"

namespace vek::python {

// The commands' work comes to the module here.
void BindOperations(pybind11::module_& m) { BindPathOperations(m); }

}  // namespace vek::python
