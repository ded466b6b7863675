/*
 * Fits batches of corresponding point sets for Python. AlignSets checks the shapes, converts the
 * weights and allocates the result while it holds the GIL, then releases it and walks the sets,
 * and AlignRigid writes one matrix per set straight into the result's buffer. DefineAlignment adds
 * the function to the module it is given.
 */
#include "python/PythonAlignment.h"

#include <pybind11/numpy.h>

#include <vector>

#include "geometry/R3PointSet.h"

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The rotation and translation (no scale) that map moving[i] onto target[i], as a 4 x 4
// row-major matrix written to out.
void AlignRigid(int count, const double* target, const double* moving, const double* weights,
                double* out) {
  std::vector<R3Point> a(count), b(count);
  for (int i = 0; i < count; i++) {
    a[i] = R3Point(target[3 * i], target[3 * i + 1], target[3 * i + 2]);
    b[i] = R3Point(moving[3 * i], moving[3 * i + 1], moving[3 * i + 2]);
  }
  // The target goes first and the moving set second; swapping them would give the inverse motion.
  const R4Matrix matrix = R3AlignPoints(count, a.data(), b.data(), weights, 1, 1, 0);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) out[4 * r + c] = matrix[r][c];
  }
}

// (H, n, 3) target and moving sets (checked by the caller) to (H, 4, 4) matrices.
Doubles AlignSets(const Doubles& targets, const Doubles& movings, py::object weights_value) {
  if ((targets.ndim() != 3) || (targets.shape(2) != 3) || (movings.ndim() != 3) ||
      (movings.shape(0) != targets.shape(0)) || (movings.shape(1) != targets.shape(1)) ||
      (movings.shape(2) != 3)) {
    throw py::value_error("align_sets needs two arrays of the same shape (H, n, 3)");
  }
  const py::ssize_t sets = targets.shape(0);
  const int count = (int)targets.shape(1);
  Doubles weights;
  if (!weights_value.is_none()) {
    weights = Doubles(weights_value);
    if ((weights.ndim() != 2) || (weights.shape(0) != sets) || (weights.shape(1) != count))
      throw py::value_error("align_sets needs weights of shape (H, n)");
  }
  Doubles result({sets, (py::ssize_t)4, (py::ssize_t)4});
  const double* t = targets.data();
  const double* m = movings.data();
  // Null stands for no weights given, and the loop below passes it on as null instead of adding an
  // offset to it.
  const double* w = weights_value.is_none() ? nullptr : weights.data();
  double* out = result.mutable_data();
  {
    // From here on only the raw pointers taken above are used, since numpy objects may not be
    // changed without the GIL.
    py::gil_scoped_release release;
    for (py::ssize_t h = 0; h < sets; h++) {
      // With 5 points a set, set 2 starts at double 30 of the points, 10 of the weights and 32 of
      // the result.
      AlignRigid(count, t + 3 * count * h, m + 3 * count * h, w ? w + count * h : nullptr,
                 out + 16 * h);
    }
  }
  return result;
}

}  // namespace

void DefineAlignment(py::module_& m) {
  m.def("align_sets", &AlignSets, py::arg("targets"), py::arg("movings"),
        py::arg("weights") = py::none(),
        "align_sets(targets, movings, weights=None)\n--\n\n"
        "For every h, the rigid motion (4 x 4) that best maps movings[h][i] onto\n"
        "targets[h][i] in the least-squares sense: (H, n, 3) arrays to (H, 4, 4).\n"
        "sigmesh.align_points checks its arguments and calls this; use that.");
}
