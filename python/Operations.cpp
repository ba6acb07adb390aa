#include "python/Operations.h"

namespace vek::python {

// The commands' work comes to the module here; none is bound yet.
void BindOperations(pybind11::module_&) {}

}  // namespace vek::python
