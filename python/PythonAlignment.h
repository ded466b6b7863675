// sigmesh._core's point-set alignment: the library's rigid fit of corresponding points,
// for registration in Python.
#ifndef SIGMESH_PYTHON_PYTHONALIGNMENT_H
#define SIGMESH_PYTHON_PYTHONALIGNMENT_H

#include <pybind11/pybind11.h>

void DefineAlignment(pybind11::module_& m);

#endif
